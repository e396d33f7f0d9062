import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Thread

// The answer of "Check for updates…": checking, up to date, a newer version with its release notes
// and Download, or why the check failed.
Item {
    id: root

    // The UpdateChecker whose answer is shown.
    required property var checker

    readonly property string stateName: root.checker.stateName

    objectName: "updateDialogView"
    implicitWidth: 460
    implicitHeight: content.implicitHeight + 40

    Rectangle {
        anchors.fill: parent
        color: ThreadStyle.isDark ? "#1e1e20" : "#ececee"
    }

    RowLayout {
        id: content

        x: 20
        y: 20
        width: root.width - 40
        spacing: 16

        Image {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            source: "qrc:/corvane/icons/app.corvane.Corvane.svg"
            sourceSize.width: 128
            sourceSize.height: 128
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10

            Label {
                objectName: "updateTitle"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: ThreadStyle.primaryTextColor
                text: {
                    switch (root.stateName) {
                    case "upToDate":
                        return qsTr("Corvane is up to date");
                    case "updateAvailable":
                        return qsTr("A newer version of Corvane is available");
                    case "failed":
                        return qsTr("Corvane could not check for updates");
                    default:
                        return qsTr("Checking for updates…");
                    }
                }
            }
            Label {
                objectName: "updateMessage"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                color: ThreadStyle.primaryTextColor
                visible: text.length > 0
                text: {
                    switch (root.stateName) {
                    case "upToDate":
                        return qsTr("Version %1 is the newest version.").arg(root.checker.currentVersion);
                    case "updateAvailable":
                        return qsTr("Version %1 is available; you have %2.").arg(root.checker.newVersion).arg(root.checker.currentVersion);
                    case "failed":
                        return root.checker.errorText;
                    default:
                        return "";
                    }
                }
            }
            BusyIndicator {
                visible: root.stateName === "checking"
                running: visible
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                visible: root.stateName === "updateAvailable" && root.checker.releaseNotes.length > 0
                text: qsTr("Release notes:")
                font.weight: Font.DemiBold
                color: ThreadStyle.primaryTextColor
            }
            ScrollView {
                visible: root.stateName === "updateAvailable" && root.checker.releaseNotes.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: 140
                contentWidth: availableWidth

                TextArea {
                    objectName: "releaseNotes"
                    readOnly: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: root.checker.releaseNotes
                    color: ThreadStyle.primaryTextColor
                    background: Rectangle {
                        color: ThreadStyle.isDark ? Qt.rgba(1, 1, 1, 0.06) : "white"
                        border.color: ThreadStyle.gray(0.3)
                        radius: 4
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8

                Button {
                    objectName: "notNowButton"
                    visible: root.stateName === "updateAvailable"
                    text: qsTr("Not Now")
                    onClicked: root.checker.closeDialog()
                }
                Button {
                    id: downloadButton

                    objectName: "downloadButton"
                    visible: root.stateName === "updateAvailable"
                    text: qsTr("Download")
                    onClicked: root.checker.openDownload()

                    contentItem: Label {
                        text: downloadButton.text
                        horizontalAlignment: Text.AlignHCenter
                        color: "white"
                    }
                    background: Rectangle {
                        implicitWidth: 80
                        implicitHeight: 26
                        radius: 5
                        color: downloadButton.down ? Qt.darker(ThreadStyle.accentColor, 1.15) : ThreadStyle.accentColor
                    }
                }
                Button {
                    objectName: "okButton"
                    visible: root.stateName !== "updateAvailable"
                    text: root.stateName === "checking" ? qsTr("Cancel") : qsTr("OK")
                    onClicked: root.checker.closeDialog()
                }
            }
        }
    }
}

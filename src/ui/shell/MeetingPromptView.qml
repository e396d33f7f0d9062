import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Thread

// The consent prompt for a detected meeting: 340 wide, Cancel and Capture sharing their row.
ColumnLayout {
    id: root

    signal cancelClicked
    signal captureClicked

    objectName: "meetingPrompt"
    spacing: 0
    Layout.preferredWidth: 340
    Layout.maximumWidth: 340

    ColumnLayout {
        Layout.fillWidth: true
        Layout.margins: 8
        spacing: 8

        SymbolIcon {
            implicitWidth: 28
            implicitHeight: 28
            name: "rectangle.dashed.badge.record"
            color: "#af52de"
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Do you want to capture this meeting?")
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: ThreadStyle.primaryTextColor
            wrapMode: Text.WordWrap
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Corvane will record and transcribe this meeting. Before recording this meeting, please request consent from all meeting participants.")
            color: ThreadStyle.primaryTextColor
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4

            Button {
                id: cancelButton

                objectName: "cancelMeetingButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                padding: 4
                text: qsTr("Cancel")
                onClicked: root.cancelClicked()

                contentItem: Label {
                    text: cancelButton.text
                    horizontalAlignment: Text.AlignHCenter
                    color: ThreadStyle.primaryTextColor
                }
                background: Rectangle {
                    radius: 5
                    color: ThreadStyle.isDark ? Qt.rgba(1, 1, 1, cancelButton.down ? 0.3 : 0.2) : (cancelButton.down ? "#e0e0e0" : "#ffffff")
                    border.color: ThreadStyle.isDark ? "transparent" : Qt.rgba(0, 0, 0, 0.15)
                }
            }
            Button {
                id: captureButton

                objectName: "captureMeetingButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                padding: 4
                text: qsTr("Capture")
                onClicked: root.captureClicked()

                contentItem: Label {
                    text: captureButton.text
                    horizontalAlignment: Text.AlignHCenter
                    font.weight: Font.Medium
                    color: "white"
                }
                background: Rectangle {
                    radius: 5
                    color: captureButton.down ? Qt.darker(ThreadStyle.accentColor, 1.15) : ThreadStyle.accentColor
                }
            }
        }
    }
    MenuDivider {}
}

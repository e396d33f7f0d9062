import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Thread
import Corvane.Shell

// The onboarding window's content: the four privacy permissions, each with Allow or Enabled. The
// window closes itself once all four are granted.
Item {
    id: root

    // The QQuickWindow the view is shown in (made in C++, so not of QML's Window type).
    required property QtObject window

    readonly property string loggerCategory: "PermissionsView"

    objectName: "permissionsView"
    implicitWidth: 800
    implicitHeight: 460

    PermissionsController {
        id: controller

        objectName: "permissionsController"
        window: root.window
    }

    Rectangle {
        anchors.fill: parent
        color: ThreadStyle.isDark ? "#1e1e20" : "#ececee"

        // The window has no title bar: its background moves it.
        MouseArea {
            objectName: "permissionsBackground"
            anchors.fill: parent
            onPressed: controller.moveWindow()
        }
    }
    AbstractButton {
        objectName: "permissionsCloseButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        implicitWidth: 16
        implicitHeight: 16
        focusPolicy: Qt.NoFocus
        Accessible.name: qsTr("Close")
        onClicked: controller.closeWindow()

        contentItem: SymbolIcon {
            name: "xmark.circle.fill"
            color: ThreadStyle.corvaneGray
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: 720
        spacing: 36

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 380
            Layout.maximumWidth: 380
            spacing: 8

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                source: "qrc:/corvane/icons/app.corvane.Corvane.svg"
                sourceSize.width: 128
                sourceSize.height: 128
            }
            Label {
                objectName: "permissionsTitle"
                Layout.fillWidth: true
                text: qsTr("Corvane requires your\npermission to continue")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pixelSize: 26
                font.weight: Font.Medium
                color: ThreadStyle.primaryTextColor
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("The following permissions are required to take screenshots and identify active applications. You have full control over when and what gets recorded.")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pixelSize: 15
                color: ThreadStyle.corvaneGray
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter | Qt.AlignTop
            spacing: 8

            PermissionColumn {
                objectName: "screenColumn"
                symbol: "macwindow"
                title: qsTr("Screen")
                subtitle: qsTr("Take screenshots")
                granted: controller.hasScreenCaptureAccess
                allowColor: ThreadStyle.accentColor
                onAllowClicked: controller.requestScreenCaptureAccess()
            }
            PermissionColumn {
                objectName: "accessibilityColumn"
                symbol: "accessibility"
                title: qsTr("Accessibility")
                subtitle: qsTr("Identify active applications")
                granted: controller.hasAccessibilityAccess
                onAllowClicked: controller.requestAccessibilityAccess()
            }
            PermissionColumn {
                objectName: "microphoneColumn"
                symbol: "mic"
                title: qsTr("Microphone")
                subtitle: qsTr("Talk to assistant")
                granted: controller.hasMicrophoneAccess
                onAllowClicked: controller.requestMicrophoneAccess()
            }
            PermissionColumn {
                objectName: "speechColumn"
                symbol: "waveform"
                title: qsTr("Speech")
                subtitle: qsTr("Speech to text")
                granted: controller.hasSpeechRecognitionAccess
                onAllowClicked: controller.requestSpeechRecognitionAccess()
            }
        }
    }
}

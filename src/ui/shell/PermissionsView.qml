import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The onboarding window's content: the four privacy permissions the application needs.
Pane {
    id: root

    required property Window window

    objectName: "permissionsView"

    ColumnLayout {
        anchors.centerIn: parent

        Label {
            text: qsTr("Corvane needs these permissions")
            font.bold: true
        }
        Repeater {
            model: [qsTr("Screen recording"), qsTr("Accessibility"), qsTr("Microphone"), qsTr("Speech recognition")]

            Label {
                required property string modelData

                text: modelData
            }
        }
        Button {
            text: qsTr("Close")
            onClicked: root.window.close()
        }
    }
}

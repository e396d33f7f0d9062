import QtQuick
import QtQuick.Controls

// The settings window's content.
Pane {
    objectName: "settingsView"

    Label {
        anchors.centerIn: parent
        text: qsTr("Settings")
    }
}

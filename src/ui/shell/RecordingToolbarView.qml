import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Core

// The floating toolbar of a running recording: stop and trash, or a busy indicator while the
// capture is completed.
Item {
    id: root

    required property CorvaneApp core

    objectName: "recordingToolbarView"
    implicitWidth: 170
    implicitHeight: 50

    RowLayout {
        anchors.centerIn: parent
        visible: root.core.recordingStateName === "recording"

        Button {
            objectName: "stopButton"
            text: qsTr("Stop")
            onClicked: root.core.stopRecording()
        }
        Button {
            objectName: "trashButton"
            text: qsTr("Trash")
            onClicked: root.core.trashRecording()
        }
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: root.core.recordingStateName !== "recording" && root.core.recordingStateName !== "notRecording"
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Thread
import Corvane.Shell

// The floating toolbar of a recording: the elapsed time with stop and trash while recording, a
// small spinner while the capture is completed, created or uploaded, nothing when not recording.
// It only reads the core's recording state and calls the state's stop and trash actions.
Item {
    id: root

    required property QtObject core

    readonly property string stateName: coreState.recordingStateName
    readonly property bool isBusy: root.stateName === "creatingCapture" || root.stateName === "uploading"
                                   || root.stateName === "markingCaptureComplete"

    objectName: "recordingToolbarView"
    implicitWidth: 170
    implicitHeight: 50

    ShellCoreState {
        id: coreState

        core: root.core
    }

    // The translucent background, cut to the toolbar's rounded 170 × 50 shape.
    VisualEffectView {
        anchors.fill: parent
        radius: 8
        antialiasing: true
    }

    RowLayout {
        objectName: "recordingControls"
        anchors.centerIn: parent
        spacing: 16
        visible: root.stateName === "recording"

        RecordingClock {
            id: clock

            startedAt: root.stateName === "recording" ? coreState.recordingStartedAt : new Date(NaN)
        }
        TabularDigitsText {
            objectName: "elapsedTimeText"
            text: clock.text
            font.pixelSize: 17
            font.weight: Font.Medium
            color: ThreadStyle.primaryTextColor
        }
        AbstractButton {
            objectName: "stopButton"
            implicitWidth: 32
            implicitHeight: 32
            onClicked: coreState.stopRecording()

            contentItem: SymbolIcon {
                name: "stop.circle.fill"
                color: "#ff3b30"
            }
        }
        AbstractButton {
            objectName: "trashButton"
            implicitWidth: 16
            implicitHeight: 16
            onClicked: coreState.trashRecording()

            contentItem: SymbolIcon {
                name: "trash"
                color: ThreadStyle.primaryTextColor
            }
        }
    }
    BusyIndicator {
        objectName: "busyIndicator"
        anchors.centerIn: parent
        width: 18
        height: 18
        scale: 0.5
        padding: 0
        visible: root.isBusy
        running: root.isBusy
    }
}

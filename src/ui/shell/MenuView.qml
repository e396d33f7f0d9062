import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Core

// The menu-bar window's content: the chat and record items and Quit.
Pane {
    id: root

    required property CorvaneApp core
    required property QtObject appState
    required property QtObject screenRecorder
    required property QtObject screenshotCapturer
    required property int meetingTargetId
    required property int dismissedMeetingTargetId

    objectName: "menuView"
    implicitWidth: 240

    ColumnLayout {
        anchors.fill: parent

        Button {
            objectName: "chatItem"
            Layout.fillWidth: true
            text: root.core.isThreadPresented ? qsTr("Hide assistant") : qsTr("Show assistant")
            onClicked: {
                root.core.isMenuPresented = false;
                AppState.requestToggleChat();
            }
        }
        Button {
            objectName: "recordItem"
            Layout.fillWidth: true
            text: root.core.recordingStateName === "recording" ? qsTr("Stop recording") : qsTr("Record")
            onClicked: {
                root.core.isMenuPresented = false;
                if (root.core.isThreadPresented)
                    AppState.requestToggleChat();
                AppState.requestToggleRecording();
            }
        }
        Button {
            objectName: "quitItem"
            Layout.fillWidth: true
            text: qsTr("Quit Corvane")
            onClicked: Qt.quit()
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Thread
import Corvane.Shell

// The tray window's content: the meeting prompt when a meeting was detected, then the chat and
// record items, the captures page, the screenshots folder, settings, updates and Quit, and a note
// when the server address is overridden. It drives the core by writing its flags and the counters.
Item {
    id: root

    required property QtObject core
    required property QtObject appState
    required property QtObject screenRecorder
    required property QtObject screenshotCapturer
    required property int meetingTargetId
    required property int dismissedMeetingTargetId

    readonly property string loggerCategory: "MenuBarWindow"
    readonly property bool isPromptShown: prompt.isShown
    // Read when the menu is made and each time it opens: a check that cannot run leaves the item
    // disabled.
    property bool canCheckForUpdates: UpdateChecker.canCheckForUpdates()

    objectName: "menuView"
    implicitWidth: Math.max(column.implicitWidth, 260) + 12
    implicitHeight: column.implicitHeight + 12

    // The tray window is sized when it opens; the prompt coming or going changes the size while open.
    onImplicitHeightChanged: fitWindow()
    onImplicitWidthChanged: fitWindow()

    function fitWindow() {
        actions.fitWindowToView(root);
    }

    ShellCoreState {
        id: coreState

        property bool wasMenuPresented: false

        core: root.core
        onChanged: {
            if (isMenuPresented && !wasMenuPresented) {
                root.canCheckForUpdates = UpdateChecker.canCheckForUpdates();
                actions.readShortcutTexts();
            }
            wasMenuPresented = isMenuPresented;
        }
    }
    MeetingPrompt {
        id: prompt

        target: coreState.currentMeetingTarget
        meetingTargetId: root.meetingTargetId
        dismissedMeetingTargetId: root.dismissedMeetingTargetId
    }
    MenuActions {
        id: actions

        core: root.core
        appState: root.appState
    }
    ServerHostSetting {
        id: serverHost
    }

    VisualEffectView {
        anchors.fill: parent
    }

    ColumnLayout {
        id: column

        x: 6
        y: 6
        width: root.width - 12
        spacing: 4

        MeetingPromptView {
            visible: prompt.isShown
            onCancelClicked: prompt.dismiss()
            onCaptureClicked: actions.captureMeeting(prompt.promptTarget)
        }
        MenuButtonStyleWithIcon {
            objectName: "chatItem"
            onClicked: actions.toggleChatFromMenu()

            contentItem: RowLayout {
                IconInCircle {
                    imageName: "bolt.fill"
                    isBlue: true
                }
                Label {
                    objectName: "chatItemText"
                    text: coreState.isThreadPresented ? qsTr("Hide Corvane") : qsTr("Show Corvane")
                    color: ThreadStyle.primaryTextColor
                }
                Item {
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "chatShortcutText"
                    text: actions.chatShortcutText
                    color: ThreadStyle.corvaneGray
                }
            }
        }
        MenuDivider {
            objectName: "promptSeparator"
            visible: prompt.isShown
        }
        MenuButtonStyleWithIcon {
            objectName: "recordItem"
            visible: !prompt.isShown
            onClicked: actions.toggleRecordingFromMenu()

            contentItem: RowLayout {
                IconInCircle {
                    imageName: "record.circle.fill"
                    isBlue: false
                }
                Label {
                    objectName: "recordItemText"
                    text: coreState.isRecordingToolbarPresented ? qsTr("Stop recording") : qsTr("Record")
                    color: ThreadStyle.primaryTextColor
                }
                Item {
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "recordShortcutText"
                    text: actions.recordShortcutText
                    color: ThreadStyle.corvaneGray
                }
            }
        }
        MenuDivider {
            visible: !prompt.isShown
        }
        MenuButtonStyleWithoutIcon {
            objectName: "capturesItem"
            visible: !prompt.isShown
            onClicked: actions.openCapturesPage()

            contentItem: Label {
                text: qsTr("Go to captures")
                color: ThreadStyle.primaryTextColor
            }
        }
        MenuButtonStyleWithoutIcon {
            objectName: "screenshotsItem"
            visible: !prompt.isShown
            onClicked: actions.openScreenshotsDirectory()

            contentItem: Label {
                text: qsTr("Open screenshots directory")
                color: ThreadStyle.primaryTextColor
            }
        }
        MenuDivider {
            visible: !prompt.isShown
        }
        MenuButtonStyleWithoutIcon {
            objectName: "settingsItem"
            visible: !prompt.isShown
            onClicked: SettingsWindow.open()

            contentItem: Label {
                text: qsTr("Settings…")
                color: ThreadStyle.primaryTextColor
            }
        }
        MenuButtonStyleWithoutIcon {
            objectName: "updatesItem"
            visible: !prompt.isShown
            enabled: root.canCheckForUpdates
            onClicked: UpdateChecker.checkForUpdates()

            contentItem: RowLayout {
                opacity: root.canCheckForUpdates ? 1 : 0.5

                Label {
                    text: qsTr("Check for updates…")
                    color: ThreadStyle.primaryTextColor
                }
                Item {
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "versionText"
                    text: actions.version
                    color: ThreadStyle.corvaneGray
                }
            }
        }
        MenuButtonStyleWithoutIcon {
            objectName: "quitItem"
            onClicked: actions.quitApp()

            contentItem: Label {
                text: qsTr("Quit")
                color: ThreadStyle.primaryTextColor
            }
        }
        Label {
            objectName: "serverHostNote"
            visible: serverHost.isSet
            Layout.fillWidth: true
            padding: 8
            text: serverHost.noteText
            color: ThreadStyle.corvaneGray
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: fontMetrics.height + 4

            FontMetrics {
                id: fontMetrics
            }
        }
    }
}

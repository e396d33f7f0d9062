import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// The root of the floating chat panel: the thread (every message, then the reply being streamed)
// above the input bar, on a translucent background, with a close button in the top-trailing
// corner. The core (CorvaneApp) is reached through its property names.
Item {
    id: root

    required property QtObject core
    required property QtObject screenshotCapturer

    readonly property bool hasMessages: thread.hasMessages

    objectName: "threadView"
    implicitWidth: ThreadStyle.threadMinWidth
    // The empty thread takes the input bar's height. A frameless panel here has no title bar whose
    // safe area the bar would have to reach into, so no bottom inset is taken back.
    implicitHeight: hasMessages ? ThreadStyle.messageListMinHeight + 1 + input.implicitHeight : input.implicitHeight
    // Never narrower than 440 or wider than 840, whatever the window gives.
    width: parent ? Math.max(ThreadStyle.threadMinWidth, Math.min(ThreadStyle.threadMaxWidth, parent.width)) : implicitWidth
    height: parent ? parent.height : implicitHeight

    ThreadController {
        id: thread

        core: root.core
        onMessagesChanged: {
            if (thread.hasMessages)
                list.scrollToEnd();
        }
    }
    // Scrolls on the next turn of the event loop, once the list has laid out the new rows.
    Timer {
        id: scrollToBottom

        interval: 0
        onTriggered: list.positionViewAtEnd()
    }
    Component.onCompleted: {
        input.focusTextField();
        list.scrollToEnd();
    }

    // The panel takes the thread's size, as a window hosting a view would: between 440 and 840
    // wide, never lower than the list and the bar, and exactly the bar's height while the thread
    // is empty.
    Binding {
        when: root.Window.window !== null
        target: root.Window.window
        property: "minimumWidth"
        value: ThreadStyle.threadMinWidth
        restoreMode: Binding.RestoreNone
    }
    Binding {
        when: root.Window.window !== null
        target: root.Window.window
        property: "maximumWidth"
        value: ThreadStyle.threadMaxWidth
        restoreMode: Binding.RestoreNone
    }
    Binding {
        when: root.Window.window !== null
        target: root.Window.window
        property: "minimumHeight"
        value: root.implicitHeight
        restoreMode: Binding.RestoreNone
    }
    Binding {
        when: root.Window.window !== null && !root.hasMessages
        target: root.Window.window
        property: "height"
        value: root.implicitHeight
        restoreMode: Binding.RestoreNone
    }

    // Presses an action card's Run wherever the focus is in the panel: the focused card's, else
    // the newest card's.
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: thread.hasRunnableAction
        onActivated: {
            let item = root.Window.activeFocusItem;
            while (item && !(item instanceof ActionCardView))
                item = item.parent;
            const card = item as ActionCardView;
            if (card)
                thread.runActionFromShortcut(card.messageId, card.isStreaming, card.clientId);
            else
                thread.runActionFromShortcut("", false, "");
        }
    }
    VisualEffectView {
        anchors.fill: parent
        anchors.margins: -1
    }
    ListView {
        id: list

        // A scroll to the end holds while the newest row settles its height (its text is laid out
        // at the list's width after the scroll), until the user moves the list. The streaming
        // reply below the rows does not move it.
        property bool keepsNewestRowInView: false

        function scrollToEnd() {
            keepsNewestRowInView = true;
            scrollToBottom.restart();
        }

        objectName: "messageList"
        visible: root.hasMessages
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: divider.top
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.hasMessages ? thread.messageModel : null
        onMovementStarted: keepsNewestRowInView = false
        ScrollBar.vertical: ScrollBar {
            onPressedChanged: {
                if (pressed)
                    list.keepsNewestRowInView = false;
            }
        }

        delegate: Column {
            id: row

            required property int index
            required property var message
            required property string messageId
            required property bool renderRawMarkdown

            width: list.width
            onHeightChanged: {
                if (list.keepsNewestRowInView && row.index === list.count - 1)
                    scrollToBottom.restart();
            }

            MessageView {
                width: row.width
                message: row.message
                renderRawMarkdown: row.renderRawMarkdown
                onRenderRawMarkdownRequested: raw => thread.messageModel.setRenderRawMarkdown(row.messageId, raw)
                isMessageStreaming: false
                isThreadStreaming: thread.streamingMessage !== undefined && thread.streamingMessage !== null
                controller: thread
                onRetryRequested: thread.retryMessage(row.messageId)
            }
            Rectangle {
                width: row.width
                height: 1
                color: ThreadStyle.accentColor
            }
        }
        footer: Loader {
            width: list.width
            // An unloaded Loader keeps its last item's height: the finished reply's view would
            // stay as empty space below the list's last row.
            height: item ? item.implicitHeight : 0
            active: thread.streamingMessage !== undefined && thread.streamingMessage !== null
            sourceComponent: MessageView {
                objectName: "streamingMessageView"
                message: thread.streamingMessage
                isMessageStreaming: true
                isThreadStreaming: true
                controller: thread
                onRenderRawMarkdownRequested: raw => renderRawMarkdown = raw
            }
        }
    }
    Rectangle {
        id: divider

        visible: root.hasMessages
        anchors.bottom: input.top
        width: parent.width
        height: root.hasMessages ? 1 : 0
        color: ThreadStyle.gray(0.3)
    }
    ThreadInputView {
        id: input

        anchors.bottom: parent.bottom
        width: parent.width
        core: root.core
        screenshotCapturer: root.screenshotCapturer
    }
    Button {
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: root.hasMessages ? 8 : 15
        anchors.rightMargin: root.hasMessages ? 8 : 22
        width: 16
        height: 16
        flat: true
        padding: 0
        focusPolicy: Qt.NoFocus
        Accessible.name: qsTr("Close")
        onClicked: thread.requestToggleChat()
        contentItem: SymbolIcon {
            name: "xmark.circle.fill"
            color: ThreadStyle.corvaneGray
        }
        background: null
    }
}

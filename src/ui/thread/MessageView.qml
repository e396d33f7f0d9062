import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// One message of the thread as a card spanning the list: who wrote it, then either a spinner
// while the reply arrives or Retry, Copy and the render mode fading in under the pointer; its text
// as Markdown with highlighted code (or raw), its screenshots, and one card per action intent.
Item {
    id: root

    // {id, role, hasContent, parts: [{kind, text | textPart | url}], intentIds}; a streaming
    // reply's texts come as MessageTextPart objects that grow in place.
    required property var message
    required property bool isMessageStreaming
    required property bool isThreadStreaming
    required property ThreadController controller
    // Kept by the list's model for the thread's messages, by the card for the streaming reply.
    property bool renderRawMarkdown: false
    readonly property bool isHovering: hover.hovered
    readonly property string role: message.role

    signal retryRequested
    signal renderRawMarkdownRequested(bool raw)

    objectName: "messageView"
    implicitHeight: content.implicitHeight + 32

    function toggleRawMarkdown() {
        renderRawMarkdownRequested(!renderRawMarkdown);
    }

    Rectangle {
        anchors.fill: parent
        color: root.role === "assistant" ? Qt.rgba(ThreadStyle.accentColor.r, ThreadStyle.accentColor.g, ThreadStyle.accentColor.b, 0.05) : "transparent"
    }
    HoverHandler {
        id: hover
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: {
            if (root.controller.contextMenuText(root.message.id, root.isMessageStreaming) !== "")
                contextMenu.popup();
        }
    }
    Menu {
        id: contextMenu

        objectName: "messageContextMenu"

        MenuItem {
            id: copyItem

            objectName: "copyMessageItem"
            text: qsTr("Copy message to clipboard")
            onTriggered: root.controller.copyToClipboard(root.controller.contextMenuText(root.message.id, root.isMessageStreaming))
            contentItem: MenuItemLabel {
                symbol: "clipboard"
                text: copyItem.text
                font: copyItem.font
                color: copyItem.palette.windowText
            }
        }
        MenuItem {
            id: renderModeItem

            objectName: "renderModeItem"
            text: root.renderRawMarkdown ? qsTr("Render as markdown") : qsTr("Render as plain text")
            onTriggered: root.toggleRawMarkdown()
            contentItem: MenuItemLabel {
                symbol: root.renderRawMarkdown ? "asterisk" : "character.cursor.ibeam"
                text: renderModeItem.text
                font: renderModeItem.font
                color: renderModeItem.palette.windowText
            }
        }
    }
    Column {
        id: content

        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        Row {
            objectName: "messageHeader"
            visible: root.message.hasContent
            spacing: 8
            height: 18

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.role === "assistant"
                    width: 12
                    height: 12
                    name: "Menu"
                    color: ThreadStyle.corvaneGray
                }
                Text {
                    objectName: "roleLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.role === "assistant" ? qsTr("Corvane") : root.role === "system" ? qsTr("System") : qsTr("You")
                    color: ThreadStyle.corvaneGray
                    font.pixelSize: 12
                }
            }
            BusyIndicator {
                objectName: "streamingIndicator"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.isMessageStreaming
                running: visible
                width: 11
                height: 11
                scale: 0.4
            }
            Row {
                objectName: "hoverControls"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.isMessageStreaming
                leftPadding: 8
                spacing: 12
                opacity: root.isHovering ? 1 : 0

                Behavior on opacity {
                    NumberAnimation {
                        duration: 80
                        easing.type: Easing.InOutQuad
                    }
                }

                MessageControlButton {
                    objectName: "retryButton"
                    visible: root.role === "user" && !root.isThreadStreaming
                    symbol: "arrow.clockwise"
                    text: qsTr("Retry")
                    helpText: qsTr("Retry message")
                    onClicked: root.retryRequested()
                }
                MessageControlButton {
                    objectName: "copyButton"
                    symbol: "clipboard"
                    text: qsTr("Copy")
                    helpText: qsTr("Copy to clipboard")
                    onClicked: root.controller.copyToClipboard(root.controller.copyText(root.message.id, root.isMessageStreaming))
                }
                MessageControlButton {
                    objectName: "renderModeButton"
                    symbol: root.renderRawMarkdown ? "character.cursor.ibeam" : "asterisk"
                    text: root.renderRawMarkdown ? qsTr("Plain text") : qsTr("Markdown")
                    helpText: qsTr("Toggle raw markdown")
                    onClicked: root.toggleRawMarkdown()
                }
            }
        }
        Repeater {
            // By count, so that a streamed reply's growing text updates its part in place.
            model: root.message.parts.length

            Loader {
                id: part

                required property int index
                readonly property var modelData: root.message.parts[index] ?? ({})

                width: content.width
                sourceComponent: modelData.kind !== "text" ? imagePart : root.renderRawMarkdown ? rawText : markdownText

                Component {
                    id: rawText

                    TextEdit {
                        id: rawEdit

                        objectName: "rawText"
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: part.modelData.textPart ? part.modelData.textPart.text : part.modelData.text
                        color: ThreadStyle.primaryTextColor
                        font.pixelSize: 15

                        LineSpacing {
                            textDocument: rawEdit.textDocument
                            spacing: 1.7
                        }
                    }
                }
                Component {
                    // Each top-level block (or slice of a long one) has a view of its own, so that
                    // a new character of a streamed reply redraws only the last one, and the
                    // finished reply keeps the views it streamed into.
                    id: markdownText

                    Column {
                        id: blocks

                        objectName: "markdownBlocks"

                        BlockCulling {
                            column: blocks
                        }
                        StreamingMarkdown {
                            id: streamed

                            markdown: part.modelData.text ?? ""
                            textPart: part.modelData.textPart ?? null
                        }
                        Repeater {
                            model: streamed.blocks

                            Item {
                                id: block

                                required property string source
                                required property bool joinsPrevious
                                required property bool joinsNext
                                required property bool isCode
                                required property var listContext

                                // Far off screen, its view leaves the scene graph (it keeps
                                // its layout and height).
                                property bool onScreen: true

                                width: parent.width
                                height: view.height

                                // Its views take the block's width themselves: a loader given a
                                // width reads its view's implicit width, for which a text view lays
                                // its document out twice more on every change.
                                Loader {
                                    id: view

                                    visible: block.onScreen
                                    sourceComponent: block.isCode ? codeBlock : textBlock
                                }

                                Component {
                                    id: textBlock

                                    MarkdownText {
                                        objectName: "markdownText"
                                        width: block.width
                                        markdown: block.source
                                        joinsPreviousSlice: block.joinsPrevious
                                        joinsNextSlice: block.joinsNext
                                        listContext: block.listContext
                                    }
                                }
                                Component {
                                    // Code keeps its lines whole and scrolls them sideways inside
                                    // the card; its background spans at least the card's width.
                                    id: codeBlock

                                    Flickable {
                                        id: scroller

                                        objectName: "codeScroller"
                                        width: block.width
                                        height: code.height
                                        contentWidth: code.width
                                        contentHeight: code.height
                                        flickableDirection: Flickable.HorizontalFlick
                                        boundsBehavior: Flickable.StopAtBounds
                                        interactive: contentWidth > width
                                        clip: true
                                        ScrollBar.horizontal: ScrollBar {
                                            policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                                        }

                                        MarkdownText {
                                            id: code

                                            objectName: "markdownText"
                                            width: Math.max(scroller.width, naturalWidth + leftPadding + rightPadding)
                                            wrapMode: TextEdit.NoWrap
                                            markdown: block.source
                                            joinsPreviousSlice: block.joinsPrevious
                                            joinsNextSlice: block.joinsNext
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Component {
                    id: imagePart

                    Item {
                        implicitHeight: 94

                        ImageThumbnailView {
                            imageUrl: part.modelData.url
                        }
                    }
                }
            }
        }
        Repeater {
            model: root.message.intentIds

            ActionCardView {
                required property string modelData

                width: content.width
                controller: root.controller
                messageId: root.message.id
                isStreaming: root.isMessageStreaming
                clientId: modelData
            }
        }
    }
}

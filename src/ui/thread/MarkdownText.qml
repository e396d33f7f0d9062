import QtQuick
import QtQuick.Controls.Basic
import Corvane.Thread

// A text part rendered as Markdown. Not selectable (Copy copies the message); a link opens on a
// click and shows its target while hovered, so that a label never hides where it leads.
TextEdit {
    id: root

    property alias markdown: document.markdown
    // For a slice of a long block: whether it meets the slice before or after it.
    property alias joinsPreviousSlice: document.joinsPrevious
    property alias joinsNextSlice: document.joinsNext
    // For a slice of a long list: where it sits in the list.
    property alias listContext: document.listContext
    // The width of the widest line, unwrapped.
    readonly property alias naturalWidth: document.naturalWidth

    bottomPadding: document.bottomSpacing
    readOnly: true
    selectByMouse: false
    wrapMode: TextEdit.Wrap
    color: ThreadStyle.primaryTextColor
    font.pixelSize: 15
    onLinkActivated: link => LinkOpener.open(link)

    ToolTip.visible: hoveredLink !== ""
    ToolTip.text: hoveredLink
    ToolTip.delay: 400

    HoverHandler {
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    // A bar beside each level of a block quote, as the text view draws no borders.
    Repeater {
        model: document.quoteBars

        Rectangle {
            required property var modelData

            objectName: "quoteBar"
            x: root.leftPadding + modelData.x
            y: root.topPadding + modelData.y
            width: 3
            height: modelData.height
            radius: 1.5
            color: ThreadStyle.gray(0.5)
        }
    }
    // The text goes in once the view is complete: rendered before, it would be laid out again for
    // each setting the view applies as it completes (wrap mode, base URL, width).
    Component.onCompleted: document.textDocument = root.textDocument

    MarkdownDocument {
        id: document

        isDark: ThreadStyle.isDark
    }
}

import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// A grey label on a faint grey pill that darkens under the pointer and fades when disabled.
// Pressing changes nothing; the look switches without animation.
Button {
    id: control

    property real cornerRadius: 4
    property bool squaresLeadingCorners: false
    property bool squaresTrailingCorners: false
    property string symbol
    property real symbolOffsetY: 0
    property int symbolSize: 14
    property string shortcutText
    property string helpText
    property int fontPixelSize: 13
    // Off when the row is too narrow for it; the help text still names the shortcut.
    property bool showsShortcutText: true
    // The width with the shortcut text shown, whether it is shown or not.
    readonly property real fullWidth: leftPadding + rightPadding + (symbol !== "" ? symbolSize : 0) + (text !== "" ? (symbol !== "" ? 4 : 0) + Math.ceil(titleMetrics.advanceWidth) : 0) + shortcutTextWidth
    readonly property real shortcutTextWidth: shortcutText !== "" ? 4 + Math.ceil(shortcutMetrics.advanceWidth) : 0

    readonly property color foreground: !enabled ? ThreadStyle.gray(0.4) : hovered ? ThreadStyle.hoverTextColor : ThreadStyle.corvaneGray

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: 6
    rightPadding: 6
    topPadding: 4
    bottomPadding: 4
    ToolTip.visible: hovered && helpText !== ""
    ToolTip.text: helpText
    ToolTip.delay: 700
    Accessible.name: text
    Accessible.description: helpText

    TextMetrics {
        id: titleMetrics

        text: control.text
        font.pixelSize: control.fontPixelSize
    }
    TextMetrics {
        id: shortcutMetrics

        text: control.shortcutText
        font.pixelSize: 12
    }

    contentItem: Row {
        spacing: 4

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: control.symbolOffsetY
            visible: control.symbol !== ""
            width: control.symbolSize
            height: control.symbolSize
            name: control.symbol
            color: control.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.text !== ""
            text: control.text
            color: control.foreground
            font.pixelSize: control.fontPixelSize
        }
        Text {
            objectName: "shortcutText"
            anchors.verticalCenter: parent.verticalCenter
            visible: control.shortcutText !== "" && control.showsShortcutText
            text: control.shortcutText
            color: ThreadStyle.gray(0.75)
            font.pixelSize: 12
        }
    }
    // The pill; a side left square runs flush into its neighbour, as in the rounded screenshot
    // group (a rounded rectangle whose square side reaches past the clipped bounds).
    background: Item {
        clip: control.squaresLeadingCorners || control.squaresTrailingCorners

        Rectangle {
            x: control.squaresLeadingCorners ? -control.cornerRadius : 0
            width: parent.width + (control.squaresLeadingCorners ? control.cornerRadius : 0) + (control.squaresTrailingCorners ? control.cornerRadius : 0)
            height: parent.height
            radius: control.cornerRadius
            antialiasing: true
            color: !control.enabled ? ThreadStyle.gray(0.04) : control.hovered ? ThreadStyle.gray(0.2) : ThreadStyle.gray(0.07)
        }
    }
}

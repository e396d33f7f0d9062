import QtQuick

// A one-line text whose digits all take the width of the widest digit, whatever the font's own
// digits are like, so that a ticking clock keeps its width from one second to the next.
Row {
    id: root

    property string text
    property font font
    property color color
    readonly property real digitWidth: widestDigit(metrics.height)

    // Takes the metrics' height only to be evaluated again when the font changes.
    function widestDigit(lineHeight: real): real {
        let widest = 0;
        for (const digit of "0123456789")
            widest = Math.max(widest, metrics.advanceWidth(digit));
        return widest;
    }

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FontMetrics {
        id: metrics

        font: root.font
    }
    Repeater {
        model: root.text.length

        Text {
            required property int index
            readonly property string character: root.text.charAt(index)

            width: character >= "0" && character <= "9" ? root.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: character
            textFormat: Text.PlainText
            font: root.font
            color: root.color
            Accessible.ignored: true
        }
    }
}

import QtQuick
import Corvane.Thread

// A menu item's label: its symbol, then its text.
Row {
    id: root

    required property string symbol
    required property string text
    property font font
    property color color

    spacing: 6

    SymbolIcon {
        objectName: "menuItemSymbol"
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        name: root.symbol
        color: root.color
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        font: root.font
        color: root.color
    }
}

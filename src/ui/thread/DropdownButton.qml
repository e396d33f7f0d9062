import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// A row of a small menu: a grey label on nothing, a grey fill under the pointer.
Button {
    id: control

    property string symbol
    property real symbolOffsetY: 0

    readonly property color foreground: hovered ? ThreadStyle.hoverTextColor : ThreadStyle.corvaneGray

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    padding: 6

    contentItem: Row {
        spacing: 4

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: control.symbolOffsetY
            width: 14
            height: 14
            name: control.symbol
            color: control.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            color: control.foreground
            font.pixelSize: 13
        }
    }
    background: Rectangle {
        radius: 4
        color: control.hovered ? ThreadStyle.gray(0.2) : "transparent"
    }
}

import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// A suggested prompt spanning the list's width, its label at the leading edge.
Button {
    id: control

    property string symbol

    readonly property color foreground: hovered ? ThreadStyle.hoverTextColor : ThreadStyle.corvaneGray

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: 6
    rightPadding: 6
    topPadding: 8
    bottomPadding: 8

    contentItem: Row {
        spacing: 6

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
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

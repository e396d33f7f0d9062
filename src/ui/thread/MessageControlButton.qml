import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// A borderless symbol-and-text button of a message's hover controls.
Button {
    id: control

    property string symbol
    property string helpText

    flat: true
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    padding: 0
    ToolTip.visible: hovered && helpText !== ""
    ToolTip.text: helpText
    Accessible.name: text
    Accessible.description: helpText
    ToolTip.delay: 700

    contentItem: Row {
        spacing: 3

        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: control.symbol
            color: control.hovered ? ThreadStyle.hoverTextColor : ThreadStyle.primaryTextColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            color: control.hovered ? ThreadStyle.hoverTextColor : ThreadStyle.primaryTextColor
            font.pixelSize: 11
        }
    }
    background: null
}

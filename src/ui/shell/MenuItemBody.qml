import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Thread

// What the menu's two item styles share: the label padded 8 at the sides, stretched to the full
// width, on a rounded grey background while the pointer is over it. Neither the pressed nor the
// enabled state changes the look.
AbstractButton {
    id: root

    property int verticalBodyPadding: 2
    readonly property bool isHovering: root.hovered

    Layout.fillWidth: true
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: 8
    rightPadding: 8
    topPadding: root.verticalBodyPadding
    bottomPadding: root.verticalBodyPadding

    background: Rectangle {
        radius: 4
        color: root.isHovering ? ThreadStyle.gray(0.4) : "transparent"
    }
}

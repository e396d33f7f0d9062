import QtQuick
import Corvane.Thread

// The thin rounded border of the argument editors, stronger while the pointer is over the editor.
// Placed over the editor it frames; the editor reports the hover.
Rectangle {
    property bool isHovering: false

    objectName: "roundedBorder"
    color: "transparent"
    radius: 4
    border.width: 1
    border.color: ThreadStyle.gray(isHovering ? 0.5 : 0.1)
}

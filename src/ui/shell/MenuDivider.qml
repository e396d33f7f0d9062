import QtQuick
import QtQuick.Layouts
import Corvane.Thread

// The menu's horizontal divider, inset 8 at the sides and 2 above and below.
Item {
    Layout.fillWidth: true
    implicitHeight: 5

    Rectangle {
        x: 8
        y: 2
        width: parent.width - 16
        height: 1
        color: ThreadStyle.gray(0.35)
    }
}

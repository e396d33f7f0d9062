import QtQuick
import QtQuick.Controls
import Corvane.Thread

// The disabled "Enabled" button of a granted permission.
Button {
    id: root

    objectName: "enabledButton"
    enabled: false
    padding: 0
    text: qsTr("Enabled")

    contentItem: PermissionButtonLabel {
        text: root.text
        color: ThreadStyle.gray(0.9)
    }
    background: Rectangle {
        implicitWidth: 100
        radius: 6
        color: ThreadStyle.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.05)
        border.color: ThreadStyle.gray(0.3)
    }
}

import QtQuick
import QtQuick.Controls
import Corvane.Thread

// A switch of the settings form: a pill that turns accent-coloured when on, then its label.
Switch {
    id: root

    spacing: 8

    indicator: Rectangle {
        x: root.leftPadding
        y: (root.height - height) / 2
        implicitWidth: 32
        implicitHeight: 18
        radius: height / 2
        color: root.checked ? ThreadStyle.accentColor : ThreadStyle.gray(0.45)

        Rectangle {
            x: root.checked ? parent.width - width - 2 : 2
            y: 2
            width: parent.height - 4
            height: width
            radius: width / 2
            color: "white"

            Behavior on x {
                NumberAnimation {
                    duration: 120
                }
            }
        }
    }
    contentItem: Label {
        leftPadding: root.indicator.width + root.spacing
        verticalAlignment: Text.AlignVCenter
        text: root.text
        color: ThreadStyle.primaryTextColor
    }
}

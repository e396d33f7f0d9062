import QtQuick
import Corvane.Thread

// A symbol centred on a 24 × 24 disc, blue or pink.
Rectangle {
    id: root

    required property string imageName
    property bool isBlue: true

    implicitWidth: 24
    implicitHeight: 24
    radius: width / 2
    color: root.isBlue ? ThreadStyle.blue : ThreadStyle.pink

    SymbolIcon {
        anchors.centerIn: parent
        width: 13
        height: 13
        name: root.imageName
        color: ThreadStyle.primaryTextColor
    }
}

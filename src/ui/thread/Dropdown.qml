import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// Picks one of the options the server offered for an argument. The label is worked out by the
// table (the option matching the current value, else "Select an option"); a pick reports the
// option's value as text.
Item {
    id: root

    // [{value, label}] in the server's order.
    required property var dynamicOptions
    required property string selectedLabel
    property bool labelIsGray: false

    signal optionChosen(string value)

    objectName: "dropdown"
    implicitWidth: label.implicitWidth + chevron.width + 16
    implicitHeight: label.implicitHeight + 8

    Text {
        id: label

        objectName: "dropdownLabel"
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: root.selectedLabel
        textFormat: Text.PlainText
        color: root.labelIsGray ? ThreadStyle.corvaneGray : ThreadStyle.primaryTextColor
        font.pixelSize: 13
    }
    SymbolIcon {
        id: chevron

        anchors.left: label.right
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 10
        name: "chevron.down"
        color: ThreadStyle.corvaneGray
    }
    MouseArea {
        objectName: "dropdownButton"
        anchors.fill: parent
        onClicked: menu.popup(0, root.height)
        Accessible.role: Accessible.ComboBox
        Accessible.name: root.selectedLabel
        Accessible.onPressAction: menu.popup(0, root.height)
    }
    HoverHandler {
        id: hover
    }
    RoundedBorderStyle {
        anchors.fill: parent
        isHovering: hover.hovered
    }
    Menu {
        id: menu

        objectName: "dropdownMenu"

        Repeater {
            model: root.dynamicOptions

            MenuItem {
                id: option

                required property var modelData

                objectName: "dropdownOption"
                text: modelData.label
                onTriggered: root.optionChosen(modelData.value)
                // The server's labels verbatim: no markup.
                contentItem: Text {
                    objectName: "dropdownOptionLabel"
                    text: option.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    color: option.palette.windowText
                    font: option.font
                }
            }
        }
    }
}

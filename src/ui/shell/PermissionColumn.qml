import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Thread
import Corvane.Shell

// One permission: its symbol, title and subtitle, and Allow or, once granted, Enabled.
ColumnLayout {
    id: root

    required property string symbol
    required property string title
    required property string subtitle
    required property bool granted
    // The screen column follows the accent colour; the others are blue.
    property color allowColor: ThreadStyle.blue

    signal allowClicked

    spacing: 8
    Layout.preferredWidth: 180
    Layout.alignment: Qt.AlignTop

    SymbolIcon {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 32
        implicitHeight: 32
        name: root.symbol
        color: ThreadStyle.primaryTextColor
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        text: root.title
        font.pixelSize: 17
        font.weight: Font.Medium
        color: ThreadStyle.primaryTextColor
    }
    Label {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 180
        bottomPadding: 12
        text: root.subtitle
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: ThreadStyle.corvaneGray
    }
    EnabledPermissionsButton {
        Layout.alignment: Qt.AlignHCenter
        visible: root.granted
    }
    Button {
        id: allowButton

        objectName: "allowButton"
        Layout.alignment: Qt.AlignHCenter
        visible: !root.granted
        padding: 0
        text: qsTr("Allow")
        onClicked: root.allowClicked()

        contentItem: PermissionButtonLabel {
            text: allowButton.text
            color: "white"
        }
        background: Rectangle {
            implicitWidth: 100
            radius: 6
            color: allowButton.down ? Qt.darker(root.allowColor, 1.15) : root.allowColor
        }
    }
}

import QtQuick
import QtQuick.Controls
import Corvane.Thread
import Corvane.Shell

// Records a global shortcut: click, then press the combination; Escape cancels, Backspace or
// Delete removes the shortcut. The combination is stored at once and takes its key grab.
FocusScope {
    id: root

    property alias name: setting.name
    property bool isRecording: false

    implicitWidth: 180
    implicitHeight: 26 + (unavailable.visible ? unavailable.implicitHeight + 2 : 0)
                    + (commandNote.visible ? commandNote.implicitHeight + 4 : 0)
                    + (addToDesktopButton.visible ? addToDesktopButton.implicitHeight + 4 : 0)

    ShortcutSetting {
        id: setting
    }

    Rectangle {
        id: field

        objectName: "shortcutField"
        width: parent.width
        height: 26
        radius: 6
        color: ThreadStyle.isDark ? Qt.rgba(1, 1, 1, 0.1) : "white"
        border.color: root.isRecording ? ThreadStyle.accentColor : (setting.isAvailable ? ThreadStyle.gray(0.5) : "#ff3b30")
        border.width: root.isRecording ? 2 : 1

        Label {
            objectName: "shortcutText"
            anchors.centerIn: parent
            text: root.isRecording ? qsTr("Type shortcut") : (setting.text.length > 0 ? setting.text : qsTr("Record Shortcut"))
            color: root.isRecording || setting.text.length === 0 ? ThreadStyle.corvaneGray : ThreadStyle.primaryTextColor
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                root.isRecording = true;
                keyCatcher.forceActiveFocus();
            }
        }
        AbstractButton {
            objectName: "clearShortcutButton"
            anchors.right: parent.right
            anchors.rightMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 14
            implicitHeight: 14
            visible: !root.isRecording && setting.text.length > 0
            onClicked: setting.clear()

            contentItem: SymbolIcon {
                name: "xmark.circle.fill"
                color: ThreadStyle.corvaneGray
            }
        }
    }
    Label {
        id: unavailable

        objectName: "shortcutUnavailable"
        y: field.height + 2
        visible: !root.isRecording && !setting.isAvailable
        text: qsTr("Not available: another program uses this shortcut")
        font.pixelSize: 11
        color: "#ff3b30"
    }
    // This desktop binds keys to commands only: the user binds them in its keyboard settings.
    Label {
        id: commandNote

        objectName: "shortcutCommands"
        y: field.height + (unavailable.visible ? unavailable.implicitHeight + 2 : 0) + 4
        width: 260
        visible: setting.commands.length > 0
        text: qsTr("Bind these commands in the desktop's keyboard settings:") + "\n" + setting.commands
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        font.pixelSize: 11
        color: ThreadStyle.corvaneGray
    }
    Button {
        id: addToDesktopButton

        objectName: "addShortcutsToDesktopButton"
        y: commandNote.y + commandNote.implicitHeight + 4
        visible: setting.canAddToDesktop
        text: added ? qsTr("Added to GNOME's keyboard shortcuts") : qsTr("Add to GNOME's keyboard shortcuts")
        enabled: !added
        property bool added: false
        onClicked: added = setting.addToDesktop()
    }
    Item {
        id: keyCatcher

        objectName: "shortcutKeyCatcher"
        focus: true
        onActiveFocusChanged: if (!activeFocus)
            root.isRecording = false
        Keys.onPressed: event => {
            if (!root.isRecording)
                return;
            event.accepted = true;
            if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier) {
                root.isRecording = false;
            } else if ((event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete) && event.modifiers === Qt.NoModifier) {
                setting.clear();
                root.isRecording = false;
            } else if (setting.record(event.key, event.modifiers)) {
                root.isRecording = false;
            }
        }
    }
}

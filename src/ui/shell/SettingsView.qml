import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvane.Thread
import Corvane.Shell

// The settings window's content: one tab with the chat shortcut, "Open at login" and the
// localhost switch for the development server.
Item {
    id: root

    readonly property string loggerCategory: "SettingsView"
    property int selectedTab: 0

    objectName: "settingsView"
    implicitWidth: Math.max(form.implicitWidth + 120, tabBar.implicitWidth)
    implicitHeight: tabBar.implicitHeight + form.implicitHeight + 120

    function syncOpenAtLogin() {
        loginItem.sync();
    }

    // Called by the window each time it is shown again: the login item may have changed meanwhile.
    function windowShown() {
        syncOpenAtLogin();
    }

    Component.onCompleted: syncOpenAtLogin()

    LoginItemSwitch {
        id: loginItem
    }
    ServerHostSetting {
        id: serverHost
    }

    Rectangle {
        anchors.fill: parent
        color: ThreadStyle.isDark ? "#1e1e20" : "#ececee"
    }

    ColumnLayout {
        id: tabBar

        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        spacing: 2

        Rectangle {
            objectName: "settingsTab"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 64
            implicitHeight: 46
            radius: 6
            color: root.selectedTab === 0 ? ThreadStyle.gray(0.25) : "transparent"

            ColumnLayout {
                anchors.centerIn: parent
                spacing: 2

                SymbolIcon {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 20
                    implicitHeight: 20
                    name: "gear"
                    color: root.selectedTab === 0 ? ThreadStyle.accentColor : ThreadStyle.primaryTextColor
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Settings")
                    font.pixelSize: 11
                    color: root.selectedTab === 0 ? ThreadStyle.accentColor : ThreadStyle.primaryTextColor
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.selectedTab = 0
            }
        }
    }

    GridLayout {
        id: form

        x: 60
        y: tabBar.y + tabBar.implicitHeight + 60
        columns: 2
        columnSpacing: 8
        rowSpacing: 10

        Label {
            // Level with the recorder's field, also when notes below it make the recorder taller.
            Layout.alignment: Qt.AlignRight | Qt.AlignTop
            Layout.preferredHeight: 26
            verticalAlignment: Text.AlignVCenter
            objectName: "chatShortcutLabel"
            text: "Toggle chat"
            color: ThreadStyle.primaryTextColor
        }
        ShortcutRecorder {
            objectName: "chatShortcutRecorder"
            name: "toggleChat"
        }

        Item {
            implicitWidth: 1
        }
        SettingsSwitch {
            id: openAtLoginSwitch

            objectName: "openAtLoginSwitch"
            text: qsTr("Open at login")
            checked: loginItem.openAtLogin
            onToggled: {
                loginItem.openAtLoginChanged(checked);
                checked = Qt.binding(() => loginItem.openAtLogin);
            }
        }

        Item {
            implicitWidth: 1
        }
        SettingsSwitch {
            id: localhostSwitch

            objectName: "localhostApiSwitch"
            text: qsTr("Localhost API (internal only)")
            checked: serverHost.localhostApiEnabled
            onToggled: {
                serverHost.localhostApiEnabled = checked;
                checked = Qt.binding(() => serverHost.localhostApiEnabled);
            }
        }
    }
}

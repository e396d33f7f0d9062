import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// One action intent of an assistant message: the action's name and integration logo, its
// arguments in an editable table with Run, then the result table, or the failure with Back.
FocusScope {
    id: root

    required property ThreadController controller
    required property string messageId
    required property bool isStreaming
    required property string clientId

    readonly property var card: cardOf(controller.revision)
    readonly property string state_: card.state ?? "none"

    function cardOf(revision: int): var {
        return revision >= 0 ? controller.actionCard(messageId, isStreaming, clientId) : ({});
    }

    function run() {
        controller.executeAction(messageId, isStreaming, clientId);
    }

    objectName: "actionCardView"
    implicitWidth: column.implicitWidth + 24
    implicitHeight: column.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: ThreadStyle.isDark ? Qt.rgba(0, 0, 0, 0.3) : Qt.rgba(1, 1, 1, 0.3)
    }
    // Ctrl+Return (the thread view's) runs the card holding the focus before any other.
    TapHandler {
        onTapped: root.forceActiveFocus()
    }
    Column {
        id: column

        x: 12
        y: 12
        width: root.width - 24
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, 22) + 8

            Row {
                anchors.left: parent.left
                anchors.top: parent.top
                spacing: 8

                Item {
                    visible: root.card.hasLogo ?? false
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter

                    Rectangle {
                        anchors.fill: parent
                        radius: 3
                        color: ThreadStyle.gray(0.1)
                        visible: !logo.isLoaded
                    }
                    CachingImage {
                        id: logo

                        objectName: "integrationLogo"
                        anchors.fill: parent
                        implicitWidth: 18
                        implicitHeight: 18
                        radius: 0
                        scaling: CachingImage.Stretch
                        url: root.card.logoUrl ?? ""
                        webOnly: true
                        placeholderColor: "transparent"
                    }
                }
                Text {
                    id: title

                    objectName: "actionTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card.title ?? ""
                    textFormat: Text.PlainText
                    color: ThreadStyle.primaryTextColor
                    font.pixelSize: 17
                }
            }
            ActionButton {
                id: runButton

                objectName: "runButton"
                anchors.right: parent.right
                anchors.top: parent.top
                visible: root.state_ === "none"
                enabled: !(root.card.runDisabled ?? false)
                cornerRadius: 4
                symbol: "play.fill"
                symbolSize: 11
                text: qsTr("Run")
                helpText: qsTr("Run action")
                onClicked: root.run()
            }
            BusyIndicator {
                objectName: "runningIndicator"
                anchors.right: parent.right
                anchors.top: parent.top
                visible: root.state_ === "loading"
                running: visible
                width: 18
                height: 18
                scale: 0.5
            }
            ActionButton {
                objectName: "backButton"
                anchors.right: parent.right
                anchors.top: parent.top
                visible: root.state_ === "failure"
                enabled: !(root.card.runDisabled ?? false)
                cornerRadius: 4
                symbol: "arrow.uturn.left"
                symbolSize: 12
                text: qsTr("Back")
                helpText: qsTr("Back")
                onClicked: root.controller.clearResult(root.clientId)
            }
        }
        JSONTableView {
            objectName: root.state_ === "success" ? "resultTable" : "argumentTable"
            visible: root.state_ !== "failure"
            width: parent.width
            rows: root.card.rows ?? []
            onFieldEdited: (key, text) => root.controller.setArgument(root.messageId, root.isStreaming, root.clientId, key, text)
            onFieldDateEdited: (key, value) => root.controller.setArgumentDate(root.messageId, root.isStreaming, root.clientId, key, value)
        }
        Row {
            objectName: "actionErrorRow"
            visible: root.state_ === "failure"
            spacing: 8

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "exclamationmark.triangle.fill"
                color: ThreadStyle.pink
            }
            Text {
                objectName: "actionErrorText"
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - 24
                wrapMode: Text.Wrap
                text: root.card.failureText ?? ""
                textFormat: Text.PlainText
                color: ThreadStyle.primaryTextColor
            }
        }
    }
}

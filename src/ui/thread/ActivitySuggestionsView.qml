import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// Ready-made prompts for the application the user works in: a click takes a screenshot of it,
// puts the prompt into the input and submits once the screenshot is attached.
Column {
    id: root

    required property QtObject core
    required property QtObject screenshotCapturer

    objectName: "activitySuggestionsView"
    spacing: 0

    ActivitySuggestions {
        id: suggestions

        core: root.core
        screenshotCapturer: root.screenshotCapturer
    }
    Item {
        objectName: "suggestionsHeader"
        visible: suggestions.hasActivity
        width: root.width
        height: ThreadStyle.suggestionsHeaderHeight + 4

        // The whole header shows the full window title.
        HoverHandler {
            id: headerHover
        }
        ToolTip.visible: headerHover.hovered
        ToolTip.text: suggestions.windowTitle

        Row {
            x: 16
            y: 4
            width: parent.width - 32
            height: ThreadStyle.suggestionsHeaderHeight
            spacing: 4

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Suggestions for")
                color: ThreadStyle.gray(0.8)
                font.pixelSize: 12
            }
            ApplicationIcon {
                id: applicationIcon

                objectName: "suggestionsApplicationIcon"
                anchors.verticalCenter: parent.verticalCenter
                // Left out, and the texts close up, when the desktop knows no icon.
                visible: hasIcon
                width: 16
                height: 16
                applicationIdentifier: suggestions.bundleID
            }
            Text {
                id: windowTitle

                objectName: "suggestionsWindowTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - x)
                text: suggestions.windowTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: ThreadStyle.gray(0.8)
                font.pixelSize: 12
            }
        }
    }
    Column {
        visible: suggestions.hasActivity
        x: 16
        width: root.width - 32
        bottomPadding: 12
        spacing: 2

        Repeater {
            model: suggestions.suggestions

            PromptSuggestionButton {
                required property var modelData
                required property int index

                objectName: "suggestion" + index
                width: parent.width
                symbol: modelData.symbol
                text: modelData.title
                onClicked: suggestions.submitSuggestion(modelData.prompt)
            }
        }
    }
}

import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// The input bar: a text area that grows with its text up to 220 points, speech input into it,
// attached screenshots as thumbnails, and the row of screenshot, Clear, Suggest tools and Submit.
// In an empty thread it also offers the suggested prompts.
Item {
    id: root

    required property QtObject core
    required property QtObject screenshotCapturer

    readonly property InputBarController bar: controller
    readonly property bool hasMessages: controller.hasMessages
    readonly property bool isSubmitting: controller.isSubmitting
    readonly property bool hasInput: controller.inputValue !== "" || controller.screenshotUrls.length > 0

    function focusTextField() {
        textField.forceActiveFocus();
    }

    objectName: "threadInputView"
    implicitHeight: column.implicitHeight

    InputBarController {
        id: controller

        core: root.core
    }
    Rectangle {
        anchors.fill: parent
        color: ThreadStyle.isDark ? Qt.rgba(0, 0, 0, 0.15) : Qt.rgba(1, 1, 1, 0.15)
    }
    // Submit is the default action: Return presses it wherever the focus is in the panel, except
    // in a text that Return edits (the input's own Return submits as well).
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: submitButton.visible && submitButton.enabled && !controller.isEditingText(root.Window.activeFocusItem)
        onActivated: controller.submitInput()
    }
    Shortcut {
        sequence: "Ctrl+S"
        enabled: !root.isSubmitting
        onActivated: controller.toggleTranscription()
    }
    Shortcut {
        sequence: "Ctrl+1"
        enabled: !root.isSubmitting && !controller.isCapturing
        onActivated: controller.startCapture()
    }
    Shortcut {
        sequence: "Ctrl+N"
        enabled: root.hasMessages && !root.isSubmitting
        onActivated: controller.clearThread()
    }
    Shortcut {
        sequence: "Ctrl+T"
        enabled: !root.isSubmitting && (root.hasMessages || controller.inputValue !== "")
        onActivated: controller.suggestTools()
    }
    Column {
        id: column

        width: root.width

        Item {
            id: inputArea

            width: parent.width
            height: Math.max(ThreadStyle.inputMinHeight, Math.min(inputContent.implicitHeight, ThreadStyle.inputMaxHeight))

            Flickable {
                id: flickable

                objectName: "inputScrollArea"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: inputContent.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    visible: flickable.contentHeight > flickable.height
                    policy: ScrollBar.AlwaysOn
                }

                Column {
                    id: inputContent

                    x: 16
                    width: flickable.width - 16 - (root.hasMessages ? 16 : 36)
                    topPadding: 12
                    bottomPadding: 12
                    spacing: 12

                    TextArea {
                        id: textField

                        objectName: "inputTextField"
                        width: parent.width
                        placeholderText: qsTr("Message Corvane")
                        Accessible.name: placeholderText
                        placeholderTextColor: ThreadStyle.gray(0.7)
                        text: controller.inputValue
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 15
                        color: ThreadStyle.primaryTextColor
                        background: null
                        padding: 0
                        rightPadding: root.hasMessages ? 28 : 38
                        enabled: !root.isSubmitting
                        selectByMouse: true
                        onTextChanged: controller.inputValue = text
                        Keys.onReturnPressed: event => {
                            event.accepted = true;
                            controller.submitInput();
                        }
                        Keys.onEnterPressed: event => {
                            event.accepted = true;
                            controller.submitInput();
                        }
                    }
                    Column {
                        objectName: "thumbnailStack"
                        visible: controller.screenshotUrls.length > 0
                        spacing: 12

                        Repeater {
                            model: controller.screenshotUrls

                            ImageThumbnailView {
                                required property url modelData
                                required property int index

                                objectName: "attachedThumbnail" + index
                                imageUrl: modelData
                                isRemovable: true
                                isDisabled: root.isSubmitting
                                onRemoveRequested: controller.removeScreenshot(index)
                            }
                        }
                    }
                }
            }
            Button {
                id: micButton

                objectName: "micButton"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.rightMargin: root.hasMessages ? 21 : 48
                anchors.topMargin: 13
                width: 20
                height: 20
                flat: true
                padding: 0
                focusPolicy: Qt.NoFocus
                enabled: !root.isSubmitting
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Speech to text (Ctrl+S)")
                Accessible.name: controller.isTranscribing ? qsTr("Stop speech to text") : qsTr("Speech to text")
                Accessible.description: ToolTip.text
                onClicked: controller.toggleTranscription()
                contentItem: SymbolIcon {
                    name: controller.isTranscribing ? "stop.circle.fill" : "mic"
                    color: controller.isTranscribing ? ThreadStyle.pink : (micButton.enabled ? ThreadStyle.primaryTextColor : ThreadStyle.gray(0.4))
                }
                background: null
            }
        }
        Rectangle {
            x: 16
            width: parent.width - 32
            height: 1
            color: ThreadStyle.gray(0.3)
            opacity: 0.5
        }
        Item {
            id: buttonRow

            // What the row needs with every shortcut text shown. When the panel is narrower, the
            // shortcut texts go, Clear's first, then Suggest tools', then Capture's, so that no
            // button runs into another; their help texts still name the shortcuts.
            readonly property real fullWidth: 16 + screenshotButton.fullWidth + 1 + chevron.implicitWidth + 6
                                              + (clearButton.visible ? clearButton.fullWidth + 6 : 0)
                                              + (root.isSubmitting ? 26 : suggestToolsButton.fullWidth + 6 + submitButton.width) + 16
            readonly property real overflow: fullWidth - width
            readonly property real clearShortcutWidth: clearButton.visible ? clearButton.shortcutTextWidth : 0
            readonly property real suggestShortcutWidth: root.isSubmitting ? 0 : suggestToolsButton.shortcutTextWidth

            objectName: "inputButtonRow"
            width: parent.width
            height: ThreadStyle.inputToolbarHeight

            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter

                Item {
                    // The screenshot button and its capture-mode chevron share one pill with
                    // corners of radius 4: the outer corners of the two are rounded.
                    objectName: "screenshotGroup"
                    width: screenshotRow.implicitWidth
                    height: screenshotRow.implicitHeight

                    Row {
                        id: screenshotRow

                        ActionButton {
                            id: screenshotButton

                            objectName: "screenshotButton"
                            cornerRadius: 4
                            squaresTrailingCorners: true
                            enabled: !root.isSubmitting && !controller.isCapturing
                            symbol: controller.captureType === "window" ? "macwindow.and.cursorarrow" : "crop"
                            symbolOffsetY: controller.captureType === "window" ? 1 : 0
                            text: qsTr("Capture")
                            shortcutText: qsTr("Ctrl+1")
                            showsShortcutText: buttonRow.overflow - buttonRow.clearShortcutWidth - buttonRow.suggestShortcutWidth <= 0
                            helpText: qsTr("Capture screenshot (Ctrl+1)")
                            onClicked: controller.startCapture()
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 1
                            height: 24
                            color: ThreadStyle.gray(0.3)
                        }
                        ActionButton {
                            id: chevron

                            objectName: "captureModeButton"
                            cornerRadius: 4
                            squaresLeadingCorners: true
                            height: screenshotButton.height
                            enabled: !root.isSubmitting
                            symbol: "chevron.down"
                            symbolSize: 10
                            Accessible.name: qsTr("Capture mode")
                            onClicked: captureTypePopover.visible ? captureTypePopover.close() : captureTypePopover.open()

                            Popover {
                                id: captureTypePopover

                                readonly property color fill: ThreadStyle.isDark ? "#2c2c2e" : "#f6f6f6"
                                readonly property color stroke: ThreadStyle.gray(0.3)

                                objectName: "captureTypePopover"
                                anchorItem: chevron
                                width: 200
                                height: rows.implicitHeight + 16 + arrowHeight
                                color: fill

                                // The arrow: a square turned on its corner, half under the body.
                                Rectangle {
                                    x: captureTypePopover.arrowX - width / 2
                                    y: (captureTypePopover.arrowOnTop ? captureTypePopover.arrowHeight : captureTypePopover.height - captureTypePopover.arrowHeight) - height / 2
                                    width: captureTypePopover.arrowHeight * Math.SQRT2
                                    height: width
                                    rotation: 45
                                    antialiasing: true
                                    color: captureTypePopover.fill
                                    border.color: captureTypePopover.stroke
                                }
                                Rectangle {
                                    y: captureTypePopover.arrowOnTop ? captureTypePopover.arrowHeight : 0
                                    width: parent.width
                                    height: parent.height - captureTypePopover.arrowHeight
                                    radius: captureTypePopover.bodyRadius
                                    color: captureTypePopover.fill
                                    border.color: captureTypePopover.stroke
                                }
                                Column {
                                    id: rows

                                    x: 8
                                    y: (captureTypePopover.arrowOnTop ? captureTypePopover.arrowHeight : 0) + 8
                                    width: parent.width - 16

                                    DropdownButton {
                                        objectName: "captureTypeRegion"
                                        width: parent.width
                                        symbol: "crop"
                                        text: qsTr("Selection")
                                        onClicked: {
                                            controller.selectCaptureType("region");
                                            captureTypePopover.close();
                                        }
                                    }
                                    DropdownButton {
                                        objectName: "captureTypeWindow"
                                        width: parent.width
                                        symbol: "macwindow.and.cursorarrow"
                                        symbolOffsetY: 1
                                        text: qsTr("Window")
                                        onClicked: {
                                            controller.selectCaptureType("window");
                                            captureTypePopover.close();
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                ActionButton {
                    id: clearButton

                    objectName: "clearButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.hasMessages
                    enabled: !root.isSubmitting
                    cornerRadius: 4
                    symbol: "plus.circle"
                    text: qsTr("Clear")
                    shortcutText: qsTr("Ctrl+N")
                    showsShortcutText: buttonRow.overflow <= 0
                    helpText: qsTr("Clear current thread (Ctrl+N)")
                    onClicked: controller.clearThread()
                }
                BusyIndicator {
                    objectName: "submittingIndicator"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.isSubmitting
                    running: visible
                    width: 26
                    height: 26
                    scale: 0.5
                }
                ActionButton {
                    id: suggestToolsButton

                    objectName: "suggestToolsButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !root.isSubmitting
                    enabled: root.hasMessages || controller.inputValue !== ""
                    cornerRadius: 4
                    symbol: "bolt"
                    text: qsTr("Suggest tools")
                    shortcutText: qsTr("Ctrl+T")
                    showsShortcutText: buttonRow.overflow - buttonRow.clearShortcutWidth <= 0
                    helpText: qsTr("Suggest tools (Ctrl+T)")
                    onClicked: controller.suggestTools()
                }
                Button {
                    id: submitButton

                    objectName: "submitButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !root.isSubmitting
                    enabled: root.hasInput
                    width: 24
                    height: 24
                    flat: true
                    padding: 0
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Submit")
                    Accessible.name: qsTr("Submit")
                    onClicked: controller.submitInput()
                    contentItem: SymbolIcon {
                        name: "arrow.up.circle.fill"
                        color: root.hasInput ? ThreadStyle.blue : ThreadStyle.corvaneGray
                    }
                    background: null
                }
            }
        }
        Loader {
            objectName: "suggestionsLoader"
            width: parent.width
            active: !root.hasMessages && !root.isSubmitting && suggestionProbe.hasActivity
            sourceComponent: Column {
                Rectangle {
                    x: 16
                    width: root.width - 32
                    height: 1
                    color: ThreadStyle.gray(0.3)
                    opacity: 0.5
                }
                ActivitySuggestionsView {
                    width: root.width
                    core: root.core
                    screenshotCapturer: root.screenshotCapturer
                }
            }
        }
    }
    ActivitySuggestions {
        id: suggestionProbe

        core: root.core
    }
}

import QtQuick
import Corvane.Thread

// A screenshot as a 140 × 94 thumbnail; a click opens the preview. A removable one shows its
// remove button at the top-right corner while the pointer is over it.
Item {
    id: root

    required property url imageUrl
    property bool isRemovable: false
    property bool isDisabled: false
    property bool showModal: false
    readonly property bool isHovered: hover.hovered

    signal removeRequested

    objectName: "imageThumbnailView"
    implicitWidth: 140
    implicitHeight: 94

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: ThreadStyle.gray(0.03)
    }
    CachingImage {
        objectName: "thumbnailImage"
        anchors.fill: parent
        implicitWidth: 140
        implicitHeight: 94
        radius: 5
        url: root.imageUrl
        placeholderColor: ThreadStyle.corvaneGray
    }
    Rectangle {
        anchors.fill: parent
        radius: 5
        color: "transparent"
        border.width: 1
        border.color: ThreadStyle.gray(root.isHovered && !root.isDisabled ? 0.25 : 0.15)
    }
    MouseArea {
        objectName: "thumbnailButton"
        anchors.fill: parent
        enabled: !root.isDisabled
        onClicked: root.showModal = true
        // A button to screen readers as well as to the pointer.
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Screenshot")
        Accessible.onPressAction: if (enabled) root.showModal = true
    }
    HoverHandler {
        id: hover

        cursorShape: root.isDisabled ? Qt.ArrowCursor : Qt.PointingHandCursor
    }
    SymbolIcon {
        objectName: "removeScreenshotButton"
        visible: root.isRemovable && !root.isDisabled
        opacity: root.isHovered ? 1 : 0
        x: root.width - width + 6
        y: -6
        width: 18
        height: 18
        name: "xmark.circle.fill"
        color: ThreadStyle.corvaneGray

        MouseArea {
            anchors.fill: parent
            enabled: parent.visible
            onClicked: root.removeRequested()
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Remove screenshot")
            Accessible.onPressAction: if (enabled) root.removeRequested()
        }
    }
    Loader {
        active: root.showModal
        sourceComponent: ImagePreviewView {
            imageUrl: root.imageUrl
            visible: true
            onDismissRequested: root.showModal = false
            onClosing: root.showModal = false
        }
    }
}

import QtQuick
import Corvane.Thread
import QtQuick.Window

// A large preview of a screenshot in a window of its own; a click anywhere closes it.
Window {
    id: root

    required property url imageUrl

    signal dismissRequested

    objectName: "imagePreviewView"
    width: 640
    height: 480
    minimumWidth: 640
    minimumHeight: 480
    maximumWidth: 640
    maximumHeight: 480
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: ThreadStyle.isDark ? "#1e1e1e" : "#f5f5f5"
    title: qsTr("Screenshot")

    CachingImage {
        anchors.centerIn: parent
        implicitWidth: 640
        implicitHeight: 480
        width: 640
        height: 480
        scaling: CachingImage.Fit
        url: root.imageUrl
        placeholderColor: ThreadStyle.corvaneGray
    }
    SymbolIcon {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        width: 22
        height: 22
        name: "xmark.circle.fill"
        color: ThreadStyle.corvaneGray
    }
    TapHandler {
        onTapped: root.dismissRequested()
    }
}

import QtQuick

// The root of the floating chat panel: the thread above the input bar, on a translucent background.
Item {
    id: root

    required property QtObject core
    required property QtObject screenshotCapturer

    objectName: "threadView"
    implicitWidth: ThreadStyle.threadMinWidth
    implicitHeight: ThreadStyle.inputMinHeight + ThreadStyle.inputToolbarHeight
}

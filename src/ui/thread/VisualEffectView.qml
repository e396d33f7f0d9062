import QtQuick
import Corvane.Thread

// The panel's translucent background. X11 without a compositor cannot blur what lies behind a
// window, so the nearest translucent fill of the sidebar material stands in; it looks the same
// whether or not the panel is the active window.
Rectangle {
    objectName: "visualEffectView"
    color: ThreadStyle.isDark ? Qt.rgba(0.16, 0.16, 0.17, 0.94) : Qt.rgba(0.93, 0.93, 0.94, 0.94)
}

pragma Singleton

import QtQuick
import Corvane.Thread

// Layout sizes and colours that the chat panel's views share.
QtObject {
    readonly property int messageListMinHeight: 400
    readonly property int threadMinWidth: 440
    readonly property int threadMaxWidth: 840
    readonly property int inputToolbarHeight: 42
    readonly property int suggestionsHeaderHeight: 28
    readonly property int inputMinHeight: 42
    readonly property int inputMaxHeight: 220

    readonly property bool isDark: ColorScheme.isDark
    // A neutral mid grey, legible at the opacities the views apply to it.
    readonly property color corvaneGray: isDark ? "#98989d" : "#8a8a8e"
    // Texts and symbols under the pointer.
    readonly property color hoverTextColor: isDark ? "#ffffff" : "#000000"
    readonly property color primaryTextColor: isDark ? "#ffffff" : "#1d1d1f"
    readonly property color accentColor: "#0a84ff"
    readonly property color blue: "#007aff"
    readonly property color pink: "#ff2d55"

    function gray(opacity: real): color {
        return Qt.rgba(corvaneGray.r, corvaneGray.g, corvaneGray.b, opacity);
    }
}

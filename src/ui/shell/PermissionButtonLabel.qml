import QtQuick
import QtQuick.Controls

// The label of the Allow and Enabled buttons: larger text, padded 4, at least 100 wide.
Label {
    padding: 4
    horizontalAlignment: Text.AlignHCenter
    font.pixelSize: 15
    width: Math.max(implicitWidth, 100)
}

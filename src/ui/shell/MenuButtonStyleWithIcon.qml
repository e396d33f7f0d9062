import QtQuick

// A menu item whose label starts with an IconInCircle.
MenuItemBody {
    verticalBodyPadding: 2
}

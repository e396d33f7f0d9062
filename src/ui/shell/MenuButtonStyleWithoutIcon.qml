import QtQuick

// A menu item whose label is text.
MenuItemBody {
    verticalBodyPadding: 4
}

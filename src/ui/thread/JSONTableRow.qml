import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// The value cell of one field: a link, a date editor or the date and time, the option dropdown, a
// text field (masked for passwords) or the value as text, as the row's editor says.
Item {
    id: root

    // {key, name, editor, text, url, date, dateText, timeText, options, selectedLabel, labelIsGray}
    required property var row

    signal valueEdited(string text)
    signal dateEdited(date value)

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    Loader {
        id: loader

        width: root.width
        sourceComponent: {
            switch (root.row.editor) {
            case "link":
                return link;
            case "dateEditor":
                return dateEditor;
            case "dateText":
                return dateText;
            case "dropdown":
                return dropdown;
            case "textField":
                return textField;
            case "secureField":
                return secureField;
            case "text":
            case "maskedText":
                return plainText;
            default:
                return null;
            }
        }
    }
    Component {
        id: link

        TextEdit {
            objectName: "valueLink"
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: root.row.text
            color: ThreadStyle.accentColor
            font.underline: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            Accessible.onPressAction: LinkOpener.open(root.row.url)

            TapHandler {
                onTapped: LinkOpener.open(root.row.url)
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
    Component {
        id: dateEditor

        DateInput {
            date: root.row.date
            onDateEdited: value => root.dateEdited(value)
        }
    }
    Component {
        id: dateText

        Row {
            spacing: 8

            TextEdit {
                objectName: "valueDate"
                readOnly: true
                selectByMouse: true
                text: root.row.dateText
                color: ThreadStyle.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TextEdit {
                objectName: "valueTime"
                readOnly: true
                selectByMouse: true
                text: root.row.timeText
                color: ThreadStyle.primaryTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Component {
        id: dropdown

        Dropdown {
            dynamicOptions: root.row.options
            selectedLabel: root.row.selectedLabel
            labelIsGray: root.row.labelIsGray
            onOptionChosen: value => root.valueEdited(value)
        }
    }
    Component {
        id: textField

        TextArea {
            objectName: "valueTextField"
            placeholderText: root.row.name
            Accessible.name: root.row.name
            text: root.row.text
            wrapMode: TextEdit.Wrap
            padding: 4
            color: ThreadStyle.primaryTextColor
            placeholderTextColor: ThreadStyle.gray(0.7)
            selectByMouse: true
            background: RoundedBorderStyle {
                isHovering: fieldHover.hovered
            }
            onTextChanged: {
                if (text !== root.row.text)
                    root.valueEdited(text);
            }

            HoverHandler {
                id: fieldHover
            }
        }
    }
    Component {
        id: secureField

        TextField {
            objectName: "valueSecureField"
            placeholderText: root.row.name
            Accessible.name: root.row.name
            text: root.row.text
            echoMode: TextInput.Password
            padding: 4
            color: ThreadStyle.primaryTextColor
            placeholderTextColor: ThreadStyle.gray(0.7)
            background: RoundedBorderStyle {
                isHovering: secureHover.hovered
            }
            onTextChanged: {
                if (text !== root.row.text)
                    root.valueEdited(text);
            }

            HoverHandler {
                id: secureHover
            }
        }
    }
    Component {
        id: plainText

        TextEdit {
            objectName: "valueText"
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: root.row.text
            color: ThreadStyle.primaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}

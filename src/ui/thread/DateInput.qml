import QtQuick
import Corvane.Thread
import QtQuick.Controls.Basic

// The editor of a date-time argument: the date as text with a stepper for the part under the
// cursor, and a calendar that opens on a click into the text. Reports each change of the date.
Item {
    id: root

    required property date date

    signal dateEdited(date value)

    objectName: "dateInput"
    // The picker keeps its own size, centred in the width left of the 4-point trailing padding.
    implicitWidth: picker.implicitWidth + 4
    implicitHeight: Math.max(picker.implicitHeight, 24)

    function edit(value: date) {
        if (!isNaN(value.getTime()))
            root.dateEdited(value);
    }

    Row {
        id: picker

        x: Math.max(0, (root.width - 4 - width) / 2)
        anchors.verticalCenter: parent.verticalCenter

        TextField {
            id: field

            // Set by typing only, so that leaving the field untouched writes nothing back.
            property bool isEdited: false

            objectName: "dateField"
            Accessible.name: qsTr("Date and time")
            anchors.verticalCenter: parent.verticalCenter
            text: DateInputFormat.format(root.date)
            font.pixelSize: 13
            color: ThreadStyle.primaryTextColor
            background: null
            leftPadding: 6
            rightPadding: 2
            selectByMouse: true
            onTextEdited: isEdited = true
            onEditingFinished: {
                if (!isEdited)
                    return;
                isEdited = false;
                root.edit(DateInputFormat.parse(text));
            }
            Keys.onUpPressed: root.edit(DateInputFormat.step(root.date, cursorPosition, 1))
            Keys.onDownPressed: root.edit(DateInputFormat.step(root.date, cursorPosition, -1))

            TapHandler {
                onTapped: calendar.open()
            }
        }
        Column {
            id: stepper

            anchors.verticalCenter: parent.verticalCenter

            SymbolIcon {
                objectName: "dateStepUp"
                width: 10
                height: 10
                name: "chevron.up"
                color: ThreadStyle.corvaneGray
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Later")
                Accessible.onPressAction: root.edit(DateInputFormat.step(root.date, field.cursorPosition, 1))

                TapHandler {
                    onTapped: root.edit(DateInputFormat.step(root.date, field.cursorPosition, 1))
                }
            }
            SymbolIcon {
                objectName: "dateStepDown"
                width: 10
                height: 10
                name: "chevron.down"
                color: ThreadStyle.corvaneGray
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Earlier")
                Accessible.onPressAction: root.edit(DateInputFormat.step(root.date, field.cursorPosition, -1))

                TapHandler {
                    onTapped: root.edit(DateInputFormat.step(root.date, field.cursorPosition, -1))
                }
            }
        }
    }
    HoverHandler {
        id: hover
    }
    RoundedBorderStyle {
        anchors.fill: parent
        isHovering: hover.hovered
    }
    Popup {
        id: calendar

        objectName: "dateCalendar"
        y: root.height + 4
        padding: 8

        Column {
            spacing: 4

            Row {
                spacing: 8

                Text {
                    text: "‹"
                    color: ThreadStyle.primaryTextColor
                    font.pixelSize: 15

                    TapHandler {
                        onTapped: grid.month === 0 ? (grid.month = 11, grid.year -= 1) : grid.month -= 1
                    }
                }
                Text {
                    width: 140
                    horizontalAlignment: Text.AlignHCenter
                    text: grid.title
                    color: ThreadStyle.primaryTextColor
                    font.pixelSize: 13
                }
                Text {
                    text: "›"
                    color: ThreadStyle.primaryTextColor
                    font.pixelSize: 15

                    TapHandler {
                        onTapped: grid.month === 11 ? (grid.month = 0, grid.year += 1) : grid.month += 1
                    }
                }
            }
            DayOfWeekRow {
                width: grid.width
            }
            MonthGrid {
                id: grid

                objectName: "dateMonthGrid"
                month: root.date.getMonth()
                year: root.date.getFullYear()
                onClicked: day => root.edit(DateInputFormat.onDay(root.date, day.getFullYear(), day.getMonth() + 1, day.getDate()))
            }
        }
    }
}

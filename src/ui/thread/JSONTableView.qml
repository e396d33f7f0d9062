import QtQuick
import Corvane.Thread
import QtQuick.Layouts

// An object of JSON values as a two-column grid: each field's name, then its value or editor.
// Edits are handed up whole, as text, under the field's key.
GridLayout {
    id: root

    // The rows worked out by the controller, in display order.
    required property var rows

    signal fieldEdited(string key, string text)
    signal fieldDateEdited(string key, date value)

    objectName: "jsonTableView"
    columns: 2
    columnSpacing: 8
    rowSpacing: 4

    Repeater {
        model: root.rows.length * 2

        Loader {
            id: cell

            required property int index
            readonly property var row: root.rows[Math.floor(index / 2)]

            Layout.alignment: Qt.AlignTop | Qt.AlignLeft
            Layout.fillWidth: index % 2 === 1
            Layout.bottomMargin: 4
            sourceComponent: index % 2 === 0 ? nameCell : valueCell

            Component {
                id: nameCell

                TextEdit {
                    objectName: "fieldName"
                    readOnly: true
                    selectByMouse: true
                    text: cell.row.name
                    color: ThreadStyle.corvaneGray
                    // Read-only text edits are not shown to screen readers by themselves.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    // Level with the text inside an editor's border.
                    topPadding: ["textField", "secureField", "dropdown", "dateEditor"].indexOf(cell.row.editor) >= 0 ? 4 : 0
                }
            }
            Component {
                id: valueCell

                JSONTableRow {
                    objectName: "fieldValue_" + cell.row.key
                    row: cell.row
                    onValueEdited: text => root.fieldEdited(cell.row.key, text)
                    onDateEdited: value => root.fieldDateEdited(cell.row.key, value)
                }
            }
        }
    }
}

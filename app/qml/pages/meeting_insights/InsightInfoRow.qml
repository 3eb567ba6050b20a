import QtQuick
import "../../ui_kit"

// One info-table row: a text label at the start, its value (children) at the end.
Item {
    id: row
    property string label
    property bool tappable: false
    signal tapped()
    height: Math.max(labelText.implicitHeight, 28) + 20
    InterText {
        id: labelText
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        fontSize: 14
        fontWeight: 500
        color: "#FF15272D"
    }
    TapHandler { enabled: row.tappable; onTapped: row.tapped() }
}

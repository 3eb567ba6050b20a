import QtQuick
import QtQuick.Controls.Basic
import Mirel

// A sheet's content: two choices, each closing the sheet with its value.
Column {
    id: content
    property QtObject overlay: null
    padding: 24
    spacing: 12

    Text {
        text: "Choose one"
        font.pixelSize: 20
        font.weight: Font.Medium
        textFormat: Text.PlainText
    }
    Text {
        width: content.width - 48
        wrapMode: Text.WordWrap
        textFormat: Text.PlainText
        text: "Drag the sheet down, tap outside or press Escape to close it without a choice."
    }
    Button { objectName: "sheetChoiceA"; text: "Choose A"; onClicked: content.overlay.close("A") }
    Button { objectName: "sheetChoiceB"; text: "Choose B"; onClicked: content.overlay.close({choice: "B", count: 2}) }
}

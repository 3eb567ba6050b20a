import QtQuick
import QtQuick.Controls.Basic
import Mirel

// A rename card: "Save" answers the new name, "Cancel" answers nothing.
Column {
    id: content
    property QtObject overlay: null
    property string name
    padding: 24
    spacing: 16

    Text {
        text: "Rename meeting"
        font.pixelSize: 20
        font.weight: Font.Medium
        textFormat: Text.PlainText
    }
    TextField {
        id: field
        objectName: "renameField"
        width: content.width - 48
        text: content.name
    }
    Row {
        spacing: 8
        Button { objectName: "renameCancel"; text: "Cancel"; onClicked: content.overlay.dismiss() }
        Button { objectName: "renameSave"; text: "Save"; onClicked: content.overlay.close(field.text) }
    }
}

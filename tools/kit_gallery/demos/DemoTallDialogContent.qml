import QtQuick
import QtQuick.Controls.Basic
import Mirel

// Content taller than any window: the dialog scrolls it. "Done" at the end answers "done".
Column {
    id: content
    property QtObject overlay: null
    spacing: 12

    Text {
        text: "Evidence"
        font.pixelSize: 20
        font.weight: Font.Medium
        textFormat: Text.PlainText
    }
    Repeater {
        model: 40
        delegate: Text {
            required property int index
            width: content.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: "Paragraph " + (index + 1) + ": the dialog keeps within the window and scrolls what does not fit."
        }
    }
    Button { objectName: "dialogDone"; text: "Done"; onClicked: content.overlay.close("done") }
}

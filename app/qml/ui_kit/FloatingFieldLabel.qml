import QtQuick
import Mirel

// The label of an outlined form field: inside the field, where its hint would be, while the field
// is empty and without focus; once it has text or focus, floated onto the outline's top edge at
// 12 pt, in a gap of 4 on each side cut from the outline (drawn in `gapColor`, the field's fill).
// Place it as a child of the field; `restingY` is where the label's top sits inside it.
Item {
    id: root
    property string text
    property bool floated: false
    property real restingY: 12
    property color gapColor: Colors.background

    x: 8
    y: floated ? -label.implicitHeight / 2 : restingY
    width: label.implicitWidth + 8
    height: label.implicitHeight

    Rectangle {
        objectName: "floatingLabelGap"
        visible: root.floated
        y: root.height / 2 - 1
        width: parent.width
        height: 2
        color: root.gapColor
    }
    Text {
        id: label
        objectName: "floatingLabelText"
        x: 4
        textFormat: Text.PlainText
        text: root.text
        font: TextStyles.font("Inter", root.floated ? 12 : 16, 400)
        color: Colors.textHint
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel

// A text field in the forms variant of the app theme (AppTheme.formTheme): filled with the page
// background, an 8 pt rounded outline of 1 pt in `border` in every state, the hint in Inter 16 pt
// `textHint`. Controls Basic, styled here only. With a `label` (in place of a hint), the label
// rests inside the empty field and floats onto the outline once the field has text or focus.
TextField {
    id: field
    property string label

    leftPadding: 12
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    font: TextStyles.font("Inter", 16, 400)
    color: Colors.textPrimary
    placeholderTextColor: Colors.textHint
    background: Rectangle {
        radius: 8
        color: Colors.background
        border.width: 1
        border.color: Colors.border
    }

    FloatingFieldLabel {
        objectName: "formFieldLabel"
        visible: field.label.length > 0
        text: field.label
        floated: field.activeFocus || field.text.length > 0 || field.preeditText.length > 0
        restingY: (field.height - height) / 2
    }
}

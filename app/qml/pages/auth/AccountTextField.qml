import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The account forms' field: filled #FBF9F9, padding 16 / 14, radius 12, a 1 pt #EEEDED border,
// 1.5 pt #5B86F0 while focused, the field's name as hint (16 pt, #AEB0B7). Shows plain text.
// `fill` changes the background (white on the forgotten-password form), `cornerRadius` the
// corners. A read-only field shows no focus ring.
TextField {
    id: field
    property color fill: Colors.background
    property real cornerRadius: 12
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    font: TextStyles.font("Inter", 16, 400)
    color: Colors.textPrimary
    placeholderTextColor: Colors.textHint
    background: Rectangle {
        radius: field.cornerRadius
        color: field.fill
        border.width: field.activeFocus && !field.readOnly ? 1.5 : 1
        border.color: field.activeFocus && !field.readOnly ? Colors.accent : Colors.border
    }
}

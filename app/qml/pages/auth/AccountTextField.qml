import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The account forms' field: filled #FBF9F9, padding 16 / 14, radius 12, a 1 pt #EEEDED border,
// 1.5 pt #5B86F0 while focused, the field's name as hint (16 pt, #AEB0B7). Shows plain text.
// `fill` changes the background (white on the forgotten-password form).
TextField {
    id: field
    property color fill: Colors.background
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    font: TextStyles.font("Inter", 16, 400)
    color: Colors.textPrimary
    placeholderTextColor: Colors.textHint
    background: Rectangle {
        radius: 12
        color: field.fill
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? Colors.accent : Colors.border
    }
}

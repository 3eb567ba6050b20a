import QtQuick
import QtQuick.Controls.Basic
import Mirel

// A text field in the forms variant of the app theme (AppTheme.formTheme): filled with the page
// background, an 8 pt rounded outline of 1 pt in `border` in every state, the hint in Inter 16 pt
// `textHint`. Controls Basic, styled here only.
TextField {
    id: field
    readonly property QtObject colors: UIKitScope.theme ? UIKitScope.theme.colors : null

    leftPadding: 12
    rightPadding: 12
    topPadding: 12
    bottomPadding: 12
    font: TextStyles.font("Inter", 16, 400)
    color: colors ? colors.textPrimary : "#000000"
    placeholderTextColor: colors ? colors.textHint : "#AEB0B7"
    background: Rectangle {
        radius: 8
        color: field.colors ? field.colors.background : "transparent"
        border.width: 1
        border.color: field.colors ? field.colors.border : "transparent"
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel

// A button in the button variant of the app theme (AppTheme.buttonStyleTheme): `textPrimary`
// fill, no elevation, shadow or press overlay, a 24 pt rounded rectangle without side, at least
// 172 × 48, label 16 pt weight 700. Controls Basic, styled here only.
Button {
    id: button

    implicitWidth: Math.max(172, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    font: TextStyles.font("Inter", 16, 700)
    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: Colors.surface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 24
        color: Colors.textPrimary
    }
}

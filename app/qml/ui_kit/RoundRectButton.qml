import QtQuick
import QtQuick.Controls.Basic
import Mirel

// RoundRectButton: a full-width button (as wide as its parent), at least 172 × 48, radius 24 with
// a 1 pt side in `borderColor`, no elevation or press overlay; the label in interMediumText
// 16 pt weight 500 in `textColor`. The press action is `clicked()`.
Button {
    id: button

    property string label
    required property color backgroundColor
    required property color borderColor
    required property color textColor

    text: label
    width: parent ? parent.width : implicitWidth
    leftPadding: 16
    rightPadding: 16
    implicitWidth: Math.max(172, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)

    contentItem: InterMediumText {
        objectName: "roundRectButtonLabel"
        text: button.label
        fontSize: 16
        fontWeight: 500
        color: button.textColor
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        objectName: "roundRectButtonBackground"
        radius: 24
        color: button.backgroundColor
        border.width: 1
        border.color: button.borderColor
    }
}

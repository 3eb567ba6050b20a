import QtQuick
import QtQuick.Controls.Basic
import Mirel

// MirelButton: black fill, a 1 pt `textPrimary` border, radius 32, padding 16 × 12, the label in
// interText 16 pt weight 500, white, centred. The tap action is `clicked()`.
Button {
    id: button

    property string label

    text: label
    leftPadding: 16
    rightPadding: 16
    topPadding: 12
    bottomPadding: 12
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: InterText {
        objectName: "mirelButtonLabel"
        text: button.label
        fontSize: 16
        fontWeight: 500
        color: Colors.textOnColor
        wrapMode: Text.NoWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        objectName: "mirelButtonBackground"
        radius: 32
        color: Colors.inkBlack
        border.width: 1
        border.color: Colors.textPrimary
    }
}

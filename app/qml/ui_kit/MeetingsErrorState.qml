import QtQuick
import QtQuick.Controls.Basic
import Mirel

// The meetings lists' error view (`meetingsErrorState`): 24 pt at the sides and 72 on top; the
// error-outline icon, "Something went wrong", the message (plain text; the title again when it
// is blank) and a "Try again" text button calling retry().
Item {
    id: root
    property string message
    signal retry()

    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 72

    Column {
        id: column
        x: 24
        y: 72
        width: root.width - 48
        SvgIcon {
            objectName: "errorIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            name: "0xE238"
            size: 64
            color: Colors.textSecondary
        }
        Item { width: 1; height: 24 }
        InterMediumText {
            objectName: "errorTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Something went wrong"
            fontSize: 16
            color: Colors.textPrimary
        }
        Item { width: 1; height: 8 }
        InterText {
            objectName: "errorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: KitWidgetRules.meetingsErrorMessage(root.message)
            fontSize: 14
            color: Colors.textSecondary
        }
        Item { width: 1; height: 16 }
        Button {
            id: tryAgain
            objectName: "errorRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            // The framework's text button: 12 pt at the sides, at least 40 pt high.
            leftPadding: 12
            rightPadding: 12
            topPadding: 8
            bottomPadding: 8
            implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)
            contentItem: InterMediumText {
                text: "Try again"
                fontSize: 14
                wrapMode: Text.NoWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Colors.brand
            }
            background: Rectangle {
                radius: height / 2
                color: tryAgain.down ? Colors.brandPressed : (tryAgain.hovered ? Colors.brandHovered : "transparent")
            }
            onClicked: root.retry()
        }
    }
}

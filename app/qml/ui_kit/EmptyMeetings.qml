import QtQuick
import Mirel

// The meetings lists' empty view (`emptyMeetings`): 24 pt at the sides and 72 on top; the
// balloon at 64 × 64, a 24 pt gap and "All clear, let your mirels wander.", centred.
Item {
    id: root
    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 72

    Column {
        id: column
        x: 24
        y: 72
        width: root.width - 48
        SvgIcon {
            objectName: "emptyImage"
            anchors.horizontalCenter: parent.horizontalCenter
            name: "assets/images/ic_ballon.webp"
            size: 64
        }
        Item { width: 1; height: 24 }
        InterText {
            objectName: "emptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            horizontalAlignment: Text.AlignHCenter
            text: "All clear, let your mirels wander."
            fontSize: 14
            color: Colors.textSecondary
        }
    }
}

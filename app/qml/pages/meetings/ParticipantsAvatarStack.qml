import QtQuick
import Mirel
import "../../ui_kit"

// ParticipantsAvatarStack: up to three 24 × 24 initials circles (white 2 px border, #E4EBFD) and
// a "+n" circle (#EEEDED) for the rest, each 20 right of the previous one; one opaque tap target.
// `stack` is the view model's {width, circles: [{text, x, overflow}]}; nothing without circles.
Item {
    id: stackItem
    property var stack: ({width: 0, circles: []})
    signal tapped()

    implicitWidth: stack && stack.width ? stack.width : 0
    implicitHeight: implicitWidth > 0 ? 24 : 0

    Repeater {
        model: stackItem.stack ? stackItem.stack.circles : []
        delegate: Rectangle {
            required property var modelData
            required property int index
            objectName: "avatar_" + index
            x: modelData.x
            width: 24
            height: 24
            radius: 12
            color: modelData.overflow ? Colors.border : Colors.participantAvatar
            border.width: 2
            border.color: Colors.surface
            InterMediumText {
                objectName: "avatarText_" + index
                anchors.centerIn: parent
                text: modelData.text
                fontSize: 10
                fontWeight: 500
                wrapMode: Text.NoWrap
                color: Colors.textPrimary
            }
        }
    }
    MouseArea {
        objectName: "participantsStackTap"
        anchors.fill: parent
        enabled: stackItem.implicitWidth > 0
        cursorShape: Qt.PointingHandCursor
        onClicked: stackItem.tapped()
    }
}

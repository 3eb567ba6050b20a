import QtQuick
import Mirel
import "../../ui_kit"

// SpaceMeetingsCard: one meeting of a space, drawn from the map of `presentSpaceMeetingCard(...)`:
// the title with its platform icon, the date line with the attendees, and the TL;DR when there
// is one. A tap anywhere reports tapped().
Rectangle {
    id: root
    property var card: ({})
    readonly property var c: card ? card : ({})

    signal tapped()

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Colors.surface
    border.width: 1
    border.color: Colors.border

    MouseArea {
        objectName: "spaceMeetingTap"
        anchors.fill: parent
        onClicked: root.tapped()
    }

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32

        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, 20)
            InterText {
                id: title
                objectName: "spaceMeetingTitle"
                anchors.left: parent.left
                anchors.right: platform.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 16
                fontWeight: 700
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                text: root.c.title !== undefined ? root.c.title : ""
            }
            SvgIcon {
                id: platform
                objectName: "spaceMeetingPlatform"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: root.c.platformIcon !== undefined ? root.c.platformIcon : ""
                size: 20
            }
        }

        Item { width: 1; height: 8 }

        Row {
            spacing: 4
            InterText {
                objectName: "spaceMeetingDate"
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 14
                color: Colors.textTertiary
                wrapMode: Text.NoWrap
                text: root.c.dateLine !== undefined ? root.c.dateLine : ""
            }
            SvgIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "users-02"
                size: 16
            }
            InterText {
                objectName: "spaceMeetingAttendees"
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 14
                color: Colors.textTertiary
                wrapMode: Text.NoWrap
                text: root.c.attendees !== undefined ? root.c.attendees : ""
            }
        }

        Item { width: 1; height: 12; visible: tldr.visible }

        InterText {
            id: tldr
            objectName: "spaceMeetingTldr"
            width: parent.width
            visible: text.length > 0
            fontSize: 14
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            maximumLineCount: 1
            text: root.c.tldr !== undefined ? root.c.tldr : ""
        }
    }
}

import QtQuick
import Mirel
import "../../ui_kit"

// SpacesCard: one space of the spaces list, drawn from the map of `presentSpaceCard(...)`. The
// card holds no state: a tap anywhere reports tapped(), the more icon moreClicked() and the
// "Add meeting" link (shown while the space has no meetings) addMeetingClicked().
Rectangle {
    id: root
    property var card: ({})
    readonly property var c: card ? card : ({})

    signal tapped()
    signal moreClicked()
    signal addMeetingClicked()

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Colors.surface
    border.width: 1
    border.color: Colors.border

    MouseArea {
        objectName: "spaceCardTap"
        anchors.fill: parent
        onClicked: root.tapped()
    }

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(nameText.implicitHeight, 20)
            InterText {
                id: nameText
                objectName: "spaceName"
                anchors.left: parent.left
                anchors.right: headerEnd.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 16
                fontWeight: 700
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                text: root.c.name !== undefined ? root.c.name : ""
            }
            Row {
                id: headerEnd
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                SpaceStatusPill {
                    objectName: "spaceCategory"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text.length > 0
                    text: root.c.category !== undefined ? root.c.category : ""
                }
                SvgIcon {
                    objectName: "spaceMore"
                    anchors.verticalCenter: parent.verticalCenter
                    name: "ic_more_svg"
                    size: 20
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.moreClicked()
                    }
                }
            }
        }

        InterText {
            objectName: "spaceDescription"
            width: parent.width
            fontSize: 14
            color: Colors.textTertiary
            text: root.c.description !== undefined ? root.c.description : ""
        }

        InterText {
            objectName: "spaceAddMeeting"
            visible: !!root.c.showAddMeeting
            fontSize: 14
            fontWeight: 500
            wrapMode: Text.NoWrap
            text: "Add meeting \u2192"
            MouseArea {
                anchors.fill: parent
                onClicked: root.addMeetingClicked()
            }
        }

        BarWithStatus {
            objectName: "spaceMomentum"
            width: parent.width
            visible: !!root.c.momentum
            bar: root.c.momentum ? root.c.momentum : ({})
        }

        Column {
            objectName: "spaceLatest"
            width: parent.width
            visible: !!root.c.hasLatest
            spacing: 4
            InterText {
                fontSize: 12
                fontWeight: 500
                color: Colors.textHint
                text: "LATEST"
            }
            InterText {
                objectName: "spaceLatestText"
                width: parent.width
                fontSize: 14
                text: root.c.latest !== undefined ? root.c.latest : ""
            }
        }

        InterText {
            objectName: "spaceMeetingCount"
            visible: text.length > 0
            fontSize: 14
            color: Colors.textTertiary
            wrapMode: Text.NoWrap
            text: root.c.meetingCountText !== undefined ? root.c.meetingCountText : ""
        }
    }
}

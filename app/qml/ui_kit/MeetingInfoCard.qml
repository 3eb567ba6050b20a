import QtQuick
import Mirel

// MeetingInfoCard: the current meeting's time and participants in a white card (1 pt border,
// radius 12). The rows are made once, when the card is made. Without a current meeting (or with
// times that cannot be read) the time row is left out and the participants row shows an empty
// stack. Tapping the participants row opens the participants sheet.
Rectangle {
    id: card
    readonly property var info: KitCards.meetingInfo(card)

    width: parent ? parent.width : implicitWidth
    implicitWidth: 360
    implicitHeight: rows.implicitHeight + 2
    color: Colors.surface
    radius: 12
    border.width: 1
    border.color: Colors.border
    clip: true
    antialiasing: true

    Column {
        id: rows
        x: 1
        y: 1
        width: card.width - 2

        Item {
            id: timeRow
            objectName: "meetingInfoTimeRow"
            width: parent.width
            visible: card.info.hasTime
            implicitHeight: visible ? Math.max(20, timeText.implicitHeight) + 32 : 0
            height: implicitHeight

            SvgIcon {
                objectName: "meetingInfoIcon"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                size: 20
                name: card.info.icon
            }
            InterMediumText {
                id: timeText
                objectName: "meetingInfoTime"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 14
                wrapMode: Text.NoWrap
                text: card.info.timeText
                color: Colors.textPrimary
            }
        }

        Item {
            width: parent.width
            height: 1
            Rectangle {
                x: 16
                width: parent.width - 32
                height: 1
                color: Colors.border
            }
        }

        Item {
            id: participantsRow
            objectName: "meetingInfoParticipantsRow"
            width: parent.width
            implicitHeight: Math.max(24, label.implicitHeight) + 32
            height: implicitHeight

            MouseArea {
                objectName: "meetingInfoParticipantsTap"
                anchors.fill: parent
                onClicked: KitCards.showParticipants(card)
            }
            InterText {
                id: label
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 16
                wrapMode: Text.NoWrap
                text: "Participants"
                color: Colors.textTertiary
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                Item {
                    width: 100
                    height: 24
                    ProfileIconStack {
                        objectName: "meetingInfoStack"
                        anchors.fill: parent
                        names: card.info.attendees
                    }
                }
                SvgIcon {
                    objectName: "meetingInfoChevron"
                    size: 24
                    name: "0xE15F"
                    transform: Scale {
                        origin.x: 12
                        xScale: Qt.application.layoutDirection === Qt.RightToLeft ? -1 : 1
                    }
                    color: Colors.textSecondary
                }
            }
        }
    }
}

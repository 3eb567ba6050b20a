import QtQuick
import Mirel
import "../../ui_kit"

// The meeting facts: the platform's icon and the time, participants (an avatar stack; tappable when there are any), and
// the files row when the meeting has files.
InsightCard {
    id: table
    property var info: ({})
    signal participantsRequested()
    signal filesRequested()

    readonly property var participants: info.participants || []
    implicitHeight: rows.implicitHeight

    Column {
        id: rows
        width: table.width
        InsightInfoRow {
            objectName: "infoTime"
            width: rows.width
            label: table.info.time || "Time not available"
            icon: platformIcon
            MeetingPlatformIcon {
                id: platformIcon
                objectName: "infoTimePlatformIcon"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: implicitWidth
                height: implicitHeight
                platform: table.info.platform || ""
            }
        }
        Rectangle { x: 16; width: rows.width - 32; height: 1; color: Colors.border }
        InsightInfoRow {
            objectName: "infoParticipants"
            width: rows.width
            label: "Participants"
            tappable: !!table.info.participantsTappable
            onTapped: table.participantsRequested()
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: -8
                Repeater {
                    model: table.participants.slice(0, 3)
                    delegate: Rectangle {
                        required property var modelData
                        width: 28; height: 28; radius: 14
                        color: Colors.insightBorder
                        border.color: Colors.surface
                        border.width: 1
                        InterText {
                            anchors.centerIn: parent
                            text: (modelData || "?").charAt(0).toUpperCase()
                            textFormat: Text.PlainText
                            fontSize: 12
                            color: Colors.textPrimary
                        }
                    }
                }
            }
        }
        Rectangle { visible: !!table.info.showFiles; x: 16; width: rows.width - 32; height: 1; color: Colors.border }
        InsightInfoRow {
            objectName: "infoFiles"
            visible: !!table.info.showFiles
            width: rows.width
            label: "Files"
            tappable: true
            onTapped: table.filesRequested()
            SvgIcon {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "assets/images/icon_attachments.webp"
                size: 20
                color: Colors.textSecondary
            }
        }
    }
}

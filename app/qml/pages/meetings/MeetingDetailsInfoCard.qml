import QtQuick
import QtQuick.Layouts
import Mirel
import "../../ui_kit"

// MeetingDetailsInfoCard: the details page's card (white, padding 16, radius 12, 0.5 #D0D2D8
// border, three faint shadows): platform icon, start date and time range with the "Frame" link
// while the meeting has no framing; the participants with their avatar stack; the owner under
// "Associate with". `info` is the view model's map.
Item {
    id: card
    property var info: ({})
    signal frameClicked()
    signal participantsClicked()

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 32

    KitShadow {
        target: box
        radius: 12
        shadows: [{color: Colors.shadowFaint, dx: 0, dy: 1, blur: 2, spread: 0},
                  {color: Colors.shadowFaint, dx: 0, dy: 3, blur: 3, spread: 0},
                  {color: Colors.shadowFaintest, dx: 0, dy: 7, blur: 4, spread: 0}]
    }
    Rectangle {
        id: box
        objectName: "meetingDetailsInfoCard"
        anchors.fill: parent
        color: Colors.surface
        radius: 12
        border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
        border.color: Colors.inputBorder
    }

    component Divider: Item {
        Layout.fillWidth: true
        implicitHeight: 24.5
        Rectangle {
            y: 12
            width: parent.width
            height: KitStyle.hairline(0.5, Screen.devicePixelRatio)
            color: Colors.border
        }
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            MeetingPlatformIcon {
                objectName: "detailsPlatformIcon"
                platform: card.info.platform || ""
            }
            Item { Layout.fillWidth: true }
            InterText {
                objectName: "detailsDate"
                visible: text.length > 0
                text: card.info.dateText || ""
                fontSize: 14
                wrapMode: Text.NoWrap
                lineHeightMultiple: 20 / 14
                color: Colors.textPrimary
            }
            Item { visible: (card.info.dateText || "").length > 0; implicitWidth: 8 }
            InterText {
                objectName: "detailsTime"
                visible: text.length > 0
                text: card.info.timeText || ""
                fontSize: 14
                wrapMode: Text.NoWrap
                lineHeightMultiple: 20 / 14
                color: Colors.textPrimary
            }
            Item { visible: !!card.info.showFrame; implicitWidth: 8 }
            Rectangle {
                visible: !!card.info.showFrame
                implicitWidth: 2
                implicitHeight: 2
                radius: 1
                color: Colors.textHint
            }
            Item { visible: !!card.info.showFrame; implicitWidth: 8 }
            InterMediumText {
                objectName: "detailsFrameLink"
                visible: !!card.info.showFrame
                text: "Frame"
                fontSize: 14
                fontWeight: 500
                letterSpacingValue: -0.28
                lineHeightMultiple: 20 / 14
                wrapMode: Text.NoWrap
                color: Colors.accent
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.frameClicked()
                }
            }
        }
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            InterText {
                Layout.fillWidth: true
                text: "Participants"
                fontSize: 14
                wrapMode: Text.NoWrap
                lineHeightMultiple: 20 / 14
                color: Colors.textPrimary
            }
            ParticipantsAvatarStack {
                objectName: "detailsParticipantsStack"
                stack: card.info.stack || ({width: 0, circles: []})
                onTapped: card.participantsClicked()
            }
        }
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            InterText {
                Layout.fillWidth: true
                text: "Associate with"
                fontSize: 14
                wrapMode: Text.NoWrap
                lineHeightMultiple: 20 / 14
                color: Colors.textPrimary
            }
            InterText {
                objectName: "detailsOwner"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: card.info.owner || ""
                fontSize: 14
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                elide: Text.ElideRight
                lineHeightMultiple: 20 / 14
                color: Colors.accent
            }
        }
    }
}

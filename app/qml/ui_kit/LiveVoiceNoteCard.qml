import QtQuick
import Mirel

// LiveVoiceNoteCard: the card at the top of the meeting lists while a voice note records. A white
// card (radius 12, 1 pt #9E9E9E at alpha 40, the card shadow) 12 pt above whatever follows; its
// content at full opacity while recording and 0.4 otherwise: the title (InterMedium 16, one line)
// with the pulsing waveform badge (`success` while recording, `textPrimary` otherwise), and the
// three details (Inter 14, `textSecondary`) with a 2 pt dot before the third. A tap calls
// `tapped` when `tappable`.
Item {
    id: root
    property string title
    property bool recording: false
    property string firstDetail
    property string secondDetail
    property string thirdDetail
    property bool tappable: true
    signal tapped()

    readonly property color waveColor: recording ? (Colors.success)
                                                 : (Colors.textPrimary)

    width: parent ? parent.width : implicitWidth
    implicitWidth: 360
    implicitHeight: card.height + 12

    KitShadow {
        target: card
        radius: 12
        shadows: UIKitScope.theme ? UIKitScope.theme.cardShadow : []
    }
    Rectangle {
        id: card
        objectName: "liveVoiceNoteCard"
        width: root.width
        height: content.implicitHeight + 32
        radius: 12
        color: Colors.surface
        border.width: 1
        // #FF9E9E9E at alpha 40 as it shows over the card's own white.
        border.color: Colors.voiceNoteCardBorder

        MouseArea {
            anchors.fill: parent
            enabled: root.tappable
            onClicked: root.tapped()
        }

        Column {
            id: content
            objectName: "liveVoiceNoteContent"
            x: 16
            y: 16
            width: card.width - 32
            spacing: 8
            opacity: root.recording ? 1.0 : 0.4

            Item {
                width: parent.width
                height: Math.max(titleText.implicitHeight, 24)
                InterMediumText {
                    id: titleText
                    objectName: "liveVoiceNoteTitle"
                    width: parent.width - 8 - 24
                    anchors.verticalCenter: parent.verticalCenter
                    fontSize: 16
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: root.title
                    color: Colors.textPrimary
                }
                AnimatedWaveformWidget {
                    objectName: "liveVoiceNoteBadge"
                    color: root.waveColor
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Row {
                id: details
                objectName: "liveVoiceNoteDetails"
                width: Math.min(parent.width, implicitWidth)
                spacing: 4
                readonly property real textRoom: Math.max(0, parent.width - 2 - 3 * 4)
                InterText {
                    objectName: "liveVoiceNoteDetail0"
                    fontSize: 14
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, details.textRoom / 3)
                    text: root.firstDetail
                    color: Colors.textSecondary
                }
                InterText {
                    objectName: "liveVoiceNoteDetail1"
                    fontSize: 14
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, details.textRoom / 3)
                    text: root.secondDetail
                    color: Colors.textSecondary
                }
                Rectangle {
                    objectName: "liveVoiceNoteDot"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 2
                    height: 2
                    color: Colors.textSecondary
                }
                InterText {
                    objectName: "liveVoiceNoteDetail2"
                    fontSize: 14
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, details.textRoom / 3)
                    text: root.thirdDetail
                    color: Colors.textSecondary
                }
            }
        }
    }
}

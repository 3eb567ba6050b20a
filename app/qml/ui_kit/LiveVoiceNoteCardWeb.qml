import QtQuick
import QtQuick.Shapes
import Mirel

// LiveVoiceNoteCardWeb: the live recording card of the web pages. A 2 pt left border (`danger`
// while recording, #FFADAFB7 otherwise) on a card of radius 16 with the card shadow; the card at
// full opacity while recording and 0.4 otherwise: the title with the "Live recording" chip, a
// divider, the subtitle (the elapsed time), the recording's waveform (150 high, #FFF44336 while
// recording, #FFADAFB7 otherwise) and a round stop-shaped button, which has no action.
Item {
    id: root
    property string title
    property string subtitle
    // The recording's level history (an AudioLevelSource), drawn by the waveform.
    property QtObject levelSource
    property bool recording: false


    width: parent ? parent.width : implicitWidth
    implicitWidth: 480
    implicitHeight: card.height

    KitShadow {
        target: outline
        radius: 16
        shadows: UIKitScope.theme ? UIKitScope.theme.cardShadow : []
    }
    // The box the border and shadow belong to. Only its left side is drawn: 2 pt wide at the
    // middle, thinning to nothing where the rounded corners meet the top and bottom edges (the
    // inner edge is the box's outline moved 2 pt right, its corners 14 × 16).
    Item {
        id: outline
        objectName: "liveVoiceNoteWebBorder"
        readonly property color color: root.recording ? (Colors.danger) : "#FFADAFB7"
        width: root.width
        height: card.height

        Shape {
            width: 18
            height: outline.height
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeWidth: -1
                fillColor: outline.color
                startX: 16
                startY: 0
                PathArc { x: 0; y: 16; radiusX: 16; radiusY: 16; direction: PathArc.Counterclockwise }
                PathLine { x: 0; y: outline.height - 16 }
                PathArc { x: 16; y: outline.height; radiusX: 16; radiusY: 16; direction: PathArc.Counterclockwise }
                PathArc { x: 2; y: outline.height - 16; radiusX: 14; radiusY: 16 }
                PathLine { x: 2; y: 16 }
                PathArc { x: 16; y: 0; radiusX: 14; radiusY: 16 }
            }
        }
    }
    Rectangle {
        id: card
        objectName: "liveVoiceNoteWebCard"
        x: 2
        width: root.width - 2
        height: content.implicitHeight + 32
        radius: 16
        color: Colors.surface
        border.width: 1
        // #FF9E9E9E at alpha 40 as it shows over the card's own white.
        border.color: Colors.voiceNoteCardBorder
        opacity: root.recording ? 1.0 : 0.4

        Column {
            id: content
            x: 16
            y: 16
            width: card.width - 32

            Item {
                width: parent.width
                height: Math.max(titleText.implicitHeight, chip.height)
                InterMediumText {
                    id: titleText
                    objectName: "liveVoiceNoteWebTitle"
                    width: parent.width - 8 - chip.width
                    anchors.verticalCenter: parent.verticalCenter
                    fontSize: 16
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: root.title
                    color: Colors.textPrimary
                }
                Rectangle {
                    id: chip
                    objectName: "liveRecordingChip"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: chipRow.implicitWidth + 24
                    height: chipRow.implicitHeight + 12
                    radius: 32
                    color: Colors.surface
                    border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
                    border.color: Colors.dangerBorder
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6
                        SvgIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 8
                            name: "0xE163"
                            color: Colors.danger
                        }
                        InterMediumText {
                            anchors.verticalCenter: parent.verticalCenter
                            fontSize: 14
                            wrapMode: Text.NoWrap
                            text: "Live recording"
                            color: Colors.danger
                        }
                    }
                }
            }
            Item { width: 1; height: 12 }
            Rectangle {
                width: parent.width
                height: 1
                color: "#33D0D2D8"
            }
            Item { width: 1; height: 12 }
            InterText {
                objectName: "liveVoiceNoteWebSubtitle"
                width: parent.width
                fontSize: 14
                text: root.subtitle
                color: Colors.textSecondary
            }
            Item { width: 1; height: 12 }
            // The recording's waveform: red while recording, grey otherwise (the rule is the item's).
            AudioWaveforms {
                objectName: "liveVoiceNoteWebWaveform"
                // Fed only while on screen: hidden, it neither reads nor redraws.
                source: root.visible ? root.levelSource : null
                recording: root.recording
                width: parent.width
                height: 150
            }
            Item { width: 1; height: 12 }
            Item {
                width: parent.width
                height: 48
                Rectangle {
                    objectName: "liveVoiceNoteWebButton"
                    anchors.right: parent.right
                    width: 48
                    height: 48
                    radius: 24
                    color: Colors.surface
                    border.width: 2
                    border.color: Colors.danger
                    SvgIcon {
                        anchors.centerIn: parent
                        size: 28
                        name: "0xF01DC"
                        color: Colors.danger
                    }
                    // Its action is not decided yet: the tap is taken and does nothing.
                    MouseArea {
                        anchors.fill: parent
                    }
                }
            }
        }
    }
}

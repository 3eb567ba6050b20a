import QtQuick
import Mirel
import "../../ui_kit"

// One row of MeetingSharedState.compose() for a ListView or Repeater delegate: a spacer, a
// section header (upper-case label, the green live dot for "LIVE"), a meeting card (inside a
// SwipeContainer when the row swipes: right adds to a space, left deletes) or the "Show all"
// pill. Taps, the card's buttons and swipes go to `shared` (the MeetingSharedState).
Item {
    id: root
    property var row: ({})
    property QtObject shared
    readonly property var r: row ? row : ({})
    readonly property string kind: r.kind !== undefined ? r.kind : ""
    readonly property int meetingKey: r.meetingKey !== undefined ? r.meetingKey : -1

    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    height: implicitHeight

    function act(name) {
        if (root.shared && root.meetingKey >= 0)
            root.shared.cardAction(root.meetingKey, name);
    }

    Loader {
        id: loader
        width: root.width
        sourceComponent: root.kind === "spacer" ? spacer
            : root.kind === "header" ? header
            : root.kind === "card" ? (root.r.swipeable ? swipeCard : plainCard)
            : root.kind === "showAll" ? showAll : null
    }

    Component {
        id: spacer
        Item { implicitHeight: root.r.height !== undefined ? root.r.height : 16 }
    }

    Component {
        id: header
        Item {
            objectName: "sharedHeader"
            implicitHeight: (root.r.topPadding || 0) + label.implicitHeight + (root.r.bottomPadding || 0)
            Row {
                y: root.r.topPadding || 0
                spacing: 6
                LiveDot {
                    objectName: "sharedLiveDot"
                    visible: !!root.r.liveDot
                    anchors.verticalCenter: parent.verticalCenter
                }
                InterText {
                    id: label
                    objectName: "sharedHeaderLabel"
                    text: root.r.label !== undefined ? root.r.label : ""
                    fontSize: 14
                    fontWeight: 400
                    color: Colors.textTertiary
                }
            }
        }
    }

    Component {
        id: plainCard
        Item {
            implicitHeight: card.implicitHeight + (root.r.bottomGap || 0)
            MeetingsPageCard {
                id: card
                objectName: "sharedCard_" + root.meetingKey
                width: parent.width
                card: root.r.card ? root.r.card : ({})
                enabled: !root.r.inert
                onTapped: if (root.shared) root.shared.tapCard(root.meetingKey)
                onFrameClicked: root.act("frame")
                onLiveNotesClicked: root.act("viewLiveNotes")
                onAttendClicked: root.act("attendWithMirel")
                onPrepClicked: root.act("prep")
                onMoreClicked: if (root.shared) root.shared.openOptions(root.meetingKey)
            }
        }
    }

    Component {
        id: swipeCard
        Item {
            implicitHeight: swipe.height + (root.r.bottomGap || 0)
            SwipeContainer {
                id: swipe
                objectName: "sharedSwipe_" + root.meetingKey
                width: parent.width
                height: card.implicitHeight
                onRightSwipe: root.act("addToSpace")
                onLeftSwipe: root.act("delete")
                MeetingsPageCard {
                    id: card
                    objectName: "sharedCard_" + root.meetingKey
                    width: swipe.width
                    card: root.r.card ? root.r.card : ({})
                    enabled: !root.r.inert
                    onTapped: if (root.shared) root.shared.tapCard(root.meetingKey)
                    onFrameClicked: root.act("frame")
                    onMoreClicked: if (root.shared) root.shared.openOptions(root.meetingKey)
                }
            }
        }
    }

    Component {
        id: showAll
        Item {
            implicitHeight: 44
            Rectangle {
                objectName: "sharedShowAll"
                anchors.fill: parent
                radius: 32
                color: Colors.border
                InterText {
                    anchors.centerIn: parent
                    text: root.r.text !== undefined ? root.r.text : "Show all"
                    fontSize: 14
                    fontWeight: 500
                    color: Colors.brand
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (root.shared) root.shared.showAll()
                }
            }
        }
    }
}

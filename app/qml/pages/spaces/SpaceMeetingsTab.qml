import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../meetings"

// The meetings tab of a space page, drawn from SpaceMeetingsTabModel (`model`): the placeholder
// rows while loading, the offline view, the empty state, or the count line with the "Add Meeting"
// pill above the meeting cards, each swiped left to its delete button. The list pulls to refresh
// and reports its offset through userScrolled() while dragged and when it comes to rest.
Item {
    id: root
    objectName: "spaceMeetingsTab"
    property QtObject model
    readonly property string view: model ? model.view : "none"
    // A meeting row is pressed: the space page does not page sideways meanwhile.
    readonly property bool rowHeld: heldRow !== null
    property Item heldRow: null

    signal userScrolled(real offset)

    SpacesListShimmerLoading {
        objectName: "spaceMeetingsShimmer"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        visible: root.view === "loading"
        running: visible
        rowCount: 3
    }

    NoInternetAvailable {
        objectName: "spaceMeetingsOffline"
        anchors.fill: parent
        visible: root.view === "offline"
        // The kit's default speaks of a transcript; this tab loads the space's meetings.
        message: "Connect to the internet to load the meetings of this space."
        showGoBack: true
        onRetry: root.model.retry()
        onGoBack: root.model.goBack()
    }

    SpaceEmptyStateScreen {
        objectName: "spaceMeetingsEmpty"
        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
        visible: root.view === "empty"
        title: "Start by adding a meeting"
        subtitle: "Upload a recording, link a calendar event, or add notes. Mirel will organize it in this space."
        buttonLabel: "Add meeting"
        icon: "spaces_file"
        fullWidth: false
        onButtonClicked: root.model.addFirstMeeting()
    }

    Item {
        objectName: "spaceMeetingsList"
        anchors.fill: parent
        visible: root.view === "list"

        Item {
            id: header
            // Edge to edge like the other tabs: the space page already pads its tabs 16.
            anchors { top: parent.top; left: parent.left; right: parent.right }
            height: Math.max(countLine.implicitHeight, pill.height)

            InterText {
                id: countLine
                objectName: "spaceMeetingsCount"
                anchors { left: parent.left; right: pill.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                fontSize: 14
                fontWeight: 400
                color: Colors.textTertiary
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                text: root.model ? root.model.countText : ""
            }

            Rectangle {
                id: pill
                objectName: "spaceMeetingsAddPill"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                width: pillText.implicitWidth + 24
                height: pillText.implicitHeight + 8
                radius: 32
                color: Colors.accent
                InterText {
                    id: pillText
                    anchors.centerIn: parent
                    fontSize: 14
                    fontWeight: 500
                    color: Colors.background
                    wrapMode: Text.NoWrap
                    text: "Add Meeting"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.model.addMeeting()
                }
            }
        }

        PageScrollLayout {
            id: scroll
            objectName: "spaceMeetingsScroll"
            anchors { top: header.bottom; topMargin: 16; left: parent.left; right: parent.right; bottom: parent.bottom }
            horizontalPadding: 0
            bottomGap: 16
            // The refresh spinner rests 40 below the list's top.
            spinnerTop: 40
            spinnerColor: Colors.textPrimary
            spinnerStroke: 2.5
            refreshAction: function () { root.model.refresh() }

            Connections {
                target: scroll.flickable
                function onContentYChanged() {
                    if (scroll.flickable.dragging)
                        root.userScrolled(scroll.flickable.contentY)
                }
                function onMovementEnded() { root.userScrolled(scroll.flickable.contentY) }
            }

            Column {
                width: parent.width
                spacing: 16

                Repeater {
                    model: root.model ? root.model.rowModel : null
                    delegate: SwipeContainer {
                        id: swipe
                        required property var modelData
                        required property int index
                        objectName: "spaceMeetingSwipe" + index
                        width: parent ? parent.width : 0
                        height: card.implicitHeight
                        leftAction: Item {}
                        rightAction: SwipeActionButton { kind: "delete" }
                        onLeftSwipe: root.model.removeMeeting(swipe.index)
                        onHeldChanged: {
                            if (held)
                                root.heldRow = swipe
                            else if (root.heldRow === swipe)
                                root.heldRow = null
                        }

                        SpaceMeetingsCard {
                            id: card
                            objectName: "spaceMeetingCard" + swipe.index
                            width: swipe.width
                            card: swipe.modelData
                            onTapped: root.model.openMeeting(swipe.index)
                        }
                    }
                }
            }
        }
    }
}

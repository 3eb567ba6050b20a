import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../meetings"

// The add-meetings page of a space, drawn from SpaceAddMeetingsModel (`viewModel`): the back
// button and the search pill, a divider, then the recent meetings or the search results with a
// tick each (placeholder rows while they load, a progress row while the next page loads) and
// the add button over the list. A tap outside the field takes the keyboard focus away.
Rectangle {
    id: root
    objectName: "spaceAddMeetingsPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property string view: viewModel ? viewModel.view : "none"
    color: Colors.surface

    Column {
        id: header
        anchors { top: parent.top; left: parent.left; right: parent.right }

        Item { width: 1; height: 16 }

        Item {
            width: parent.width
            height: 48

            Item {
                id: back
                objectName: "spaceAddMeetingsBack"
                x: 16
                width: 24
                height: 48
                SvgIcon {
                    anchors.centerIn: parent
                    name: "ic_back"
                    width: 9
                    height: 16
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.viewModel.goBack()
                }
            }

            Rectangle {
                objectName: "spaceAddMeetingsSearchPill"
                anchors { left: back.right; leftMargin: 12; right: parent.right; rightMargin: 16; top: parent.top; bottom: parent.bottom }
                radius: 32
                color: Colors.surface
                border { width: 1; color: Colors.border }

                MeetingSearchTextField {
                    id: search
                    objectName: "spaceAddMeetingsSearch"
                    anchors { fill: parent; leftMargin: 16; rightMargin: 12 }
                    hint: "Search Meetings..."
                    onSearchTextChanged: (text) => { if (root.viewModel) root.viewModel.searchText = text }
                    onCleared: if (root.viewModel) root.viewModel.clearSearch()
                }
            }
        }

        // The divider: a 1-pt line in the middle of 16 pt of room, so it keeps clear of the pill.
        Item {
            objectName: "spaceAddMeetingsDivider"
            width: parent.width
            height: 16
            Rectangle { y: 7.5; width: parent.width; height: 1; color: Colors.border }
        }
    }

    Rectangle {
        id: body
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        color: Colors.background

        SpacesListShimmerLoading {
            objectName: "spaceAddMeetingsShimmer"
            anchors { top: parent.top; left: parent.left; right: parent.right }
            visible: root.view === "loading"
            running: visible
            rowCount: 5
        }

        ListView {
            id: list
            objectName: "spaceAddMeetingsList"
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            visible: root.view === "list"
            clip: true
            topMargin: 24
            bottomMargin: 88
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: root.viewModel ? root.viewModel.rows : null

            // Offsets as the distance scrolled from the top and the largest such distance.
            onContentYChanged: {
                if (!root.viewModel || !visible)
                    return
                const offset = contentY - originY + topMargin
                const max = Math.max(0, contentHeight + topMargin + bottomMargin - height)
                root.viewModel.listScrolled(offset, max)
            }

            delegate: Item {
                id: row
                required property string meetingId
                required property bool ticked
                required property var card
                required property int index
                objectName: "spaceAddMeetingRow" + index
                width: ListView.view ? ListView.view.width : 0
                height: meetingCard.implicitHeight

                Item {
                    id: tick
                    objectName: "spaceAddMeetingTick" + row.index
                    property bool ticked: row.ticked
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    SvgIcon {
                        anchors.fill: parent
                        name: row.ticked ? "ic_check_blue" : "ic_check_placeholder_circle"
                        size: 24
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.viewModel.toggle(row.meetingId)
                    }
                }

                SpaceMeetingsCard {
                    id: meetingCard
                    objectName: "spaceAddMeetingCard" + row.index
                    anchors { left: tick.right; leftMargin: 8; right: parent.right }
                    card: row.card
                }
            }

            footer: Item {
                objectName: "spaceAddMeetingsLoadingMore"
                width: ListView.view ? ListView.view.width : 0
                visible: root.viewModel ? root.viewModel.loadingMore : false
                height: visible ? spinner.height + 32 + 8 : 0
                BusyIndicator {
                    id: spinner
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: 4
                    width: 32
                    height: 32
                    palette.dark: Colors.textPrimary
                    running: parent.visible
                }
            }
        }

        MirelButton {
            objectName: "spaceAddMeetingsButton"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 16; rightMargin: 16; bottomMargin: 24 }
            visible: root.view === "list"
            label: root.viewModel ? root.viewModel.addLabel : "Add meeting"
            onClicked: root.viewModel.add()
        }
    }

    // Over everything: a press takes the keyboard focus away and goes on to what lies beneath
    // (a press on the field gives it the focus back).
    MouseArea {
        objectName: "spaceAddMeetingsUnfocus"
        anchors.fill: parent
        z: 10
        onPressed: (mouse) => { root.forceActiveFocus(); mouse.accepted = false }
    }
}

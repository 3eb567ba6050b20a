import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../spaces" as Spaces

// The full meetings page ("/meetings"): the loading line, a white header (back, title, the
// search row with its calendar) and the list. MoreMeetingsViewModel composes the rows; each
// delegate draws one row by its kind and reports taps back by row index.
Rectangle {
    id: root
    objectName: "moreMeetingsScreen"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property QtObject rows: viewModel ? viewModel.rowModel : null
    readonly property bool selectionMode: viewModel ? viewModel.selectionMode : false
    color: Colors.background

    Column {
        id: top
        anchors { top: parent.top; left: parent.left; right: parent.right }

        // Only while a load runs: otherwise the header starts at the very top.
        LoaderLine {
            objectName: "moreMeetingsLoaderLine"
            width: parent.width
            visible: show
            show: root.viewModel ? root.viewModel.syncing : false
        }

        Rectangle {
            objectName: "moreMeetingsHeader"
            width: parent.width
            height: headerColumn.implicitHeight + 32
            color: Colors.surface

            Column {
                id: headerColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                Item {
                    width: parent.width
                    height: 40
                    IosBack {
                        objectName: "moreMeetingsBack"
                        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                        action: function () { if (root.viewModel) root.viewModel.goBack() }
                    }
                    InterText {
                        objectName: "moreMeetingsTitle"
                        anchors { left: parent.left; leftMargin: 44; verticalCenter: parent.verticalCenter }
                        text: "Meetings"
                        fontSize: 18
                        fontWeight: 500
                        color: Colors.textPrimary
                    }
                }

                MobileMeetingsSearchHeader {
                    objectName: "moreMeetingsSearch"
                    width: parent.width
                    hint: "Search meetings..."
                    selectedDay: root.viewModel ? root.viewModel.selectedDay : null
                    meetingDays: root.viewModel ? root.viewModel.meetingDates : []
                    onSearchTextChanged: (text) => { if (root.viewModel) root.viewModel.searchChanged(text) }
                    onDaySelected: (day) => { if (root.viewModel) root.viewModel.dayChanged(day) }
                    onMonthFocused: (month) => { if (root.viewModel) root.viewModel.monthFocused(month) }
                    onResetRequested: { if (root.viewModel) root.viewModel.dayChanged(null) }
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "moreMeetingsList"
        anchors { top: top.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        leftMargin: 16
        rightMargin: 16
        bottomMargin: 24
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        model: root.rows
        ScrollBar.vertical: ScrollBar {}

        // Pull to refresh, by a drag or the mouse wheel at the top: the spinner stays until the
        // refresh has ended.
        PullToRefresh {
            id: pullState
            onRefreshRequested: {
                if (root.viewModel)
                    root.viewModel.refresh()
                if (!root.viewModel || !root.viewModel.refreshing)
                    pullState.finish()
            }
        }
        onVerticalOvershootChanged: if (dragging) pullState.pull(-verticalOvershoot)
        onDraggingChanged: if (!dragging) pullState.release()
        Connections {
            target: root.viewModel
            ignoreUnknownSignals: true
            function onChanged() { if (pullState.refreshing && !root.viewModel.refreshing) pullState.finish() }
        }
        MouseArea {
            objectName: "moreMeetingsWheel"
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => {
                wheel.accepted = false
                pullState.wheel(wheel.angleDelta, wheel.pixelDelta, list.atYBeginning)
                wheelRest.restart()
            }
        }
        Timer {
            id: wheelRest
            interval: 400
            onTriggered: pullState.wheelIdle()
        }
        BusyIndicator {
            objectName: "moreMeetingsRefreshSpinner"
            parent: list
            z: 2
            anchors.horizontalCenter: parent.horizontalCenter
            // Rests 40 below the list's top while the refresh runs.
            y: 40
            palette.dark: Colors.refreshSpinner
            width: 32
            height: 32
            visible: pullState.refreshing || pullState.progress > 0
            opacity: pullState.refreshing ? 1 : pullState.progress
            running: pullState.refreshing
        }
        onContentYChanged: {
            if (root.viewModel && contentHeight > height
                    && contentY + height >= contentHeight - 200 + originY)
                root.viewModel.scrolledNearEnd()
        }

        delegate: Item {
            id: row
            required property var modelData
            required property int index
            readonly property string kind: modelData.kind
            width: ListView.view.width - 32
            height: loader.item ? loader.item.height : 0

            Loader {
                id: loader
                width: parent.width
                sourceComponent: row.kind === "spacer" ? spacer
                               : row.kind === "shimmer" ? shimmer
                               : row.kind === "error" ? errorState
                               : row.kind === "empty" ? emptyState
                               : row.kind === "noResults" ? noResults
                               : row.kind === "sectionHeader" ? sectionHeader
                               : row.kind === "recordingCard" ? recordingCard
                               : row.kind === "card" ? card : null
            }

            Component {
                id: spacer
                Item { height: row.modelData.height }
            }
            Component {
                id: shimmer
                MeetingListShimmerLoading {
                    objectName: "moreMeetingsShimmer"
                    rowCount: row.modelData.shimmerRows
                    gap: 12
                    running: true
                }
            }
            Component {
                id: errorState
                MeetingsErrorState {
                    objectName: "moreMeetingsError"
                    message: row.modelData.text
                    onRetry: root.viewModel.refresh()
                }
            }
            Component {
                id: emptyState
                EmptyMeetings { objectName: "moreMeetingsEmpty" }
            }
            Component {
                id: noResults
                Text {
                    objectName: "moreMeetingsNoResults"
                    topPadding: 48
                    bottomPadding: 48
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: row.modelData.text
                    font: TextStyles.font("Inter", 16, 400)
                    color: Colors.textHint
                }
            }
            Component {
                id: sectionHeader
                Item {
                    objectName: "moreMeetingsSectionHeader"
                    readonly property real above: row.modelData.topSpacing ? 12 : 0
                    height: above + headerRow.height + 12
                    Row {
                        id: headerRow
                        y: parent.above
                        width: parent.width
                        height: Math.max(label.implicitHeight, pill.height)
                        spacing: 0
                        LiveDot {
                            objectName: "moreMeetingsLiveDot"
                            visible: row.modelData.liveDot
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Item { visible: row.modelData.liveDot; width: 6; height: 1 }
                        Text {
                            id: label
                            anchors.verticalCenter: parent.verticalCenter
                            width: headerRow.width - (row.modelData.liveDot ? 14 : 0)
                                   - (showAll.visible ? showAll.width + 8 : 0) - (pill.visible ? pill.width : 0)
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: row.modelData.text
                            font: TextStyles.font("Inter", 14, 400)
                            color: Colors.textTertiary
                        }
                        Text {
                            id: showAll
                            objectName: "moreMeetingsShowAll"
                            visible: row.modelData.showAll
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Show all"
                            font: TextStyles.font("Inter", 14, 500)
                            color: Colors.accent
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.viewModel.showAllUpcoming()
                            }
                        }
                        Item { visible: showAll.visible; width: 8; height: 1 }
                        UIPill {
                            id: pill
                            objectName: "moreMeetingsSelectPill"
                            visible: row.modelData.selectPill
                            anchors.verticalCenter: parent.verticalCenter
                            label: row.modelData.pillText
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.viewModel.setSelectionMode(!root.selectionMode)
                            }
                        }
                    }
                }
            }
            Component {
                id: recordingCard
                Item {
                    // The card brings its 12 pt below it.
                    height: voice.height
                    LiveVoiceNoteCard {
                        id: voice
                        objectName: "moreMeetingsRecordingCard"
                        width: parent.width
                        title: row.modelData.text
                        // Dimmed while the recording is paused.
                        recording: row.modelData.recording
                        firstDetail: row.modelData.dateText
                        secondDetail: row.modelData.timeText
                        thirdDetail: row.modelData.elapsedText
                        onTapped: root.viewModel.tapRow(row.index)
                    }
                }
            }
            Component {
                id: card
                Item {
                    height: (row.modelData.selectable ? selectable.height : plainHolder.height) + 12
                    SelectableMeetingRow {
                        id: selectable
                        visible: row.modelData.selectable
                        width: parent.width
                        height: implicitHeight
                        selectionMode: root.selectionMode
                        selected: row.modelData.selected
                        onToggled: root.viewModel.toggleSelection(row.modelData.meetingId)
                        Loader {
                            active: row.modelData.selectable
                            sourceComponent: cardBody
                        }
                    }
                    Loader {
                        id: plainHolder
                        active: !row.modelData.selectable
                        visible: active
                        width: parent.width
                        height: item ? item.height : 0
                        sourceComponent: cardBody
                    }
                }
            }
            // The card, in a swipe container when it swipes (right adds to a space, left
            // deletes; not while choosing meetings).
            Component {
                id: cardBody
                SwipeContainer {
                    id: swipe
                    objectName: "moreMeetingsSwipe"
                    width: parent ? parent.width : 0
                    height: pageCard.implicitHeight
                    implicitHeight: pageCard.implicitHeight
                    swipeEnabled: row.modelData.swipeable && row.modelData.tappable && !root.selectionMode
                    onRightSwipe: root.viewModel.cardButton(row.index, "addToSpace")
                    onLeftSwipe: root.viewModel.cardButton(row.index, "delete")
                    MeetingsPageCard {
                        id: pageCard
                        objectName: "moreMeetingsCard"
                        width: swipe.width
                        card: row.modelData.card
                        onTapped: root.viewModel.tapRow(row.index)
                        onFrameClicked: root.viewModel.cardButton(row.index, "frame")
                        onLiveNotesClicked: root.viewModel.cardButton(row.index, "liveNotes")
                        onAttendClicked: root.viewModel.cardButton(row.index, "attend")
                        onPrepClicked: root.viewModel.cardButton(row.index, "prep")
                        onMoreClicked: root.viewModel.cardButton(row.index, "more")
                    }
                }
            }
        }
    }

    MeetingSelectionFab {
        anchors { right: parent.right; rightMargin: 16; bottom: parent.bottom; bottomMargin: 24 }
        count: root.viewModel ? root.viewModel.selectedCount : 0
    }

    // The page's loading overlay: over everything of the page, taking every click, scroll and
    // hover while a card action's request runs; the dots turn only while it is shown.
    Rectangle {
        id: overlay
        objectName: "moreMeetingsLoadingOverlay"
        anchors.fill: parent
        z: 10
        visible: root.viewModel ? root.viewModel.loadingOverlay : false
        color: Qt.rgba(Colors.inputBorder.r, Colors.inputBorder.g, Colors.inputBorder.b, 0x77 / 255)

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: (wheel) => { wheel.accepted = true }
        }
        Spaces.HexagonDotsLoader {
            objectName: "moreMeetingsLoadingDots"
            anchors.centerIn: parent
            size: 50
            color: Colors.brand
        }
    }
}

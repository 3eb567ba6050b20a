import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The scrolling list of a meetings page: one ListView over the list body controller's rows
// (MeetingsListRowsModel), each row drawn by its kind. The controller decides every row and runs
// the cards' actions; this view reports scrolling and taps back to it. The page gives the card of
// the running recording (`recordingCard`), anything to scroll above the rows (`header`) and pull to
// refresh (`refreshAction`, answering nothing; the page calls `refreshDone()` when the reload
// ended).
ListView {
    id: list
    objectName: "meetingsListBody"

    property QtObject controller
    property Component recordingCard
    property real horizontalPadding: 16
    property var refreshAction: null
    readonly property alias refreshing: pullState.refreshing

    function refreshDone() { pullState.finish() }

    clip: true
    model: controller ? controller.rows : null
    boundsBehavior: refreshAction ? Flickable.DragOverBounds : Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    reuseItems: false
    cacheBuffer: 400
    ScrollBar.vertical: ScrollBar {}

    function reportScroll() {
        if (!controller || contentHeight <= 0)
            return
        const maxExtent = Math.max(0, contentHeight + originY - height)
        controller.onScroll(contentY - originY, maxExtent - originY)
        const first = indexAt(contentX + 1, contentY + 1)
        const item = first >= 0 ? itemAtIndex(first) : null
        if (item)
            controller.notePlace(first, contentY - item.y)
    }
    Connections {
        target: list.controller
        function onPlaceRestored(row, offset) {
            list.positionViewAtIndex(row, ListView.Beginning)
            list.contentY += offset
        }
    }
    // Every change of the position is reported (the bloc ignores asks while a page loads or
    // when no page is left).
    onContentYChanged: reportScroll()

    PullToRefresh {
        id: pullState
        onRefreshRequested: {
            if (list.refreshAction)
                list.refreshAction()
            else
                pullState.finish()
        }
    }
    onVerticalOvershootChanged: if (dragging && refreshAction) pullState.pull(-verticalOvershoot)
    onDraggingChanged: if (!dragging && refreshAction) pullState.release()

    MouseArea {
        objectName: "meetingsListWheel"
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        enabled: !!list.refreshAction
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

    // The ring follows the pull, then turns 40 below the list's top while the refresh runs.
    RefreshRing {
        objectName: "meetingsRefreshSpinner"
        parent: list
        z: 2
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        width: 32
        height: 32
        pull: pullState
        color: Colors.refreshSpinner
        strokeWidth: 2.5
    }

    delegate: Item {
        id: row
        required property int index
        required property string kind
        required property string text
        required property bool liveDot
        required property bool fullWidth
        required property int rowHeight
        required property int shimmerRows
        required property string variant
        required property string meetingId
        required property var card

        // Cards of one run are 12 apart.
        readonly property real gapBelow: kind === "card" && list.controller
                                         && list.controller.cardFollows(index, list.count) ? 12 : 0
        width: ListView.view ? ListView.view.width : 0
        height: loader.item ? loader.item.height + gapBelow : 0

        Loader {
            id: loader
            x: row.kind === "spacer" ? 0 : list.horizontalPadding
            width: row.width - 2 * x
            sourceComponent: {
                switch (row.kind) {
                case "spacer": return spacer
                case "recordingCard": return list.recordingCard ? recording : spacer
                case "shimmer": return shimmer
                case "error": return error
                case "empty": return empty
                case "noResults": return noResults
                case "sectionHeader": return header
                case "card": return meetingCard
                case "viewMore": return viewMore
                case "loadingMore": return loadingMore
                }
                return spacer
            }
        }

        Component {
            id: spacer
            Item { height: row.kind === "spacer" ? row.rowHeight : 0 }
        }
        Component {
            id: recording
            Loader {
                objectName: "recordingCardRow"
                // The page's card brings its own space below it.
                height: item ? item.implicitHeight : 0
                sourceComponent: list.recordingCard
            }
        }
        Component {
            id: shimmer
            MeetingListShimmerLoading {
                objectName: "meetingsShimmer"
                rowCount: row.shimmerRows
                running: true
            }
        }
        Component {
            id: error
            MeetingsErrorState {
                objectName: "meetingsError"
                message: row.text
                onRetry: list.controller.retry()
            }
        }
        Component {
            id: empty
            EmptyMeetings { objectName: "meetingsEmpty" }
        }
        Component {
            id: noResults
            Item {
                height: noResultsText.implicitHeight + 64
                Text {
                    id: noResultsText
                    objectName: "meetingsNoResults"
                    y: 32
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: row.text
                    font: TextStyles.font("Inter", 16, 400)
                    color: Colors.textSecondary
                }
            }
        }
        Component {
            id: header
            Item {
                objectName: "meetingsSectionHeader"
                height: label.implicitHeight + 12
                LiveDot {
                    id: dot
                    visible: row.liveDot
                    objectName: "liveDot"
                    anchors.verticalCenter: label.verticalCenter
                }
                Text {
                    id: label
                    objectName: "meetingsSectionLabel"
                    x: row.liveDot ? 14 : 0
                    width: row.fullWidth ? parent.width - x : implicitWidth
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: row.text
                    font: TextStyles.font("Inter", 14, 400)
                    color: Colors.textTertiary
                }
            }
        }
        Component {
            id: meetingCard
            MeetingsPageCard {
                objectName: "meetingCard_" + row.meetingId
                card: row.card
                onTapped: list.controller.tapCard(row.index)
                onFrameClicked: list.controller.cardButton(row.index, "frame")
                onLiveNotesClicked: list.controller.cardButton(row.index, "liveNotes")
                onAttendClicked: list.controller.cardButton(row.index, "attend")
                onPrepClicked: list.controller.cardButton(row.index, "prep")
                onMoreClicked: list.controller.openCardMenu(row.index)
            }
        }
        Component {
            id: viewMore
            Item {
                height: 12 + 8 + moreText.implicitHeight + 8
                Text {
                    id: moreText
                    objectName: "meetingsViewMore"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 20
                    text: "View more"
                    font: TextStyles.font("Inter", 14, 500)
                    color: Colors.textSecondary
                    MouseArea {
                        anchors { fill: parent; margins: -8 }
                        cursorShape: Qt.PointingHandCursor
                        onClicked: list.controller.viewMore()
                    }
                }
            }
        }
        Component {
            id: loadingMore
            Item {
                height: 24 + 32
                CircularProgress {
                    objectName: "meetingsLoadingMore"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 16
                    width: 24
                    height: 24
                    strokeWidth: 2
                    color: Colors.brand
                }
            }
        }
    }
}

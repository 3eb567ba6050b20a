import QtQuick
import QtQuick.Controls.Basic
import Qt.labs.qmlmodels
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

    // One delegate per kind of row: a row makes only what it draws (the rows come and go as the
    // list scrolls, a screenful at once on a jump).
    delegate: DelegateChooser {
        role: "kind"

        DelegateChoice {
            roleValue: "spacer"
            Item {
                required property int rowHeight
                width: list.width
                height: rowHeight
            }
        }
        DelegateChoice {
            roleValue: "recordingCard"
            Item {
                width: list.width
                height: recordingRow.height
                Loader {
                    id: recordingRow
                    objectName: "recordingCardRow"
                    x: list.horizontalPadding
                    width: parent.width - 2 * x
                    // The page's card brings its own space below it.
                    height: item ? item.implicitHeight : 0
                    sourceComponent: list.recordingCard
                }
            }
        }
        DelegateChoice {
            roleValue: "shimmer"
            Item {
                id: shimmerRow
                required property int shimmerRows
                width: list.width
                height: shimmer.height
                MeetingListShimmerLoading {
                    id: shimmer
                    objectName: "meetingsShimmer"
                    x: list.horizontalPadding
                    width: parent.width - 2 * x
                    rowCount: shimmerRow.shimmerRows
                    running: true
                }
            }
        }
        DelegateChoice {
            roleValue: "error"
            Item {
                id: errorRow
                required property string text
                width: list.width
                height: errorState.height
                MeetingsErrorState {
                    id: errorState
                    objectName: "meetingsError"
                    x: list.horizontalPadding
                    width: parent.width - 2 * x
                    message: errorRow.text
                    onRetry: list.controller.retry()
                }
            }
        }
        DelegateChoice {
            roleValue: "empty"
            Item {
                width: list.width
                height: emptyState.height
                EmptyMeetings {
                    id: emptyState
                    objectName: "meetingsEmpty"
                    x: list.horizontalPadding
                    width: parent.width - 2 * x
                }
            }
        }
        DelegateChoice {
            roleValue: "noResults"
            Item {
                id: noResultsRow
                required property string text
                width: list.width
                height: noResultsText.implicitHeight + 64
                Text {
                    id: noResultsText
                    objectName: "meetingsNoResults"
                    x: list.horizontalPadding
                    y: 32
                    width: parent.width - 2 * x
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: noResultsRow.text
                    font: TextStyles.font("Inter", 16, 400)
                    color: Colors.textSecondary
                }
            }
        }
        DelegateChoice {
            roleValue: "sectionHeader"
            Item {
                id: headerRow
                objectName: "meetingsSectionHeader"
                required property string text
                required property bool liveDot
                required property bool fullWidth
                width: list.width
                height: label.implicitHeight + 12
                LiveDot {
                    visible: headerRow.liveDot
                    objectName: "liveDot"
                    x: list.horizontalPadding
                    anchors.verticalCenter: label.verticalCenter
                }
                Text {
                    id: label
                    objectName: "meetingsSectionLabel"
                    x: list.horizontalPadding + (headerRow.liveDot ? 14 : 0)
                    width: headerRow.fullWidth ? parent.width - list.horizontalPadding - x : implicitWidth
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: headerRow.text
                    font: TextStyles.font("Inter", 14, 400)
                    color: Colors.textTertiary
                }
            }
        }
        DelegateChoice {
            roleValue: "card"
            Item {
                id: cardRow
                required property int index
                required property string meetingId
                required property var card
                // Cards of one run are 12 apart.
                readonly property real gapBelow: list.controller && list.controller.cardFollows(index, list.count) ? 12 : 0
                width: list.width
                height: meetingCard.height + gapBelow
                MeetingsPageCard {
                    id: meetingCard
                    objectName: "meetingCard_" + cardRow.meetingId
                    x: list.horizontalPadding
                    width: parent.width - 2 * x
                    card: cardRow.card
                    onTapped: list.controller.tapCard(cardRow.index)
                    onFrameClicked: list.controller.cardButton(cardRow.index, "frame")
                    onLiveNotesClicked: list.controller.cardButton(cardRow.index, "liveNotes")
                    onAttendClicked: list.controller.cardButton(cardRow.index, "attend")
                    onPrepClicked: list.controller.cardButton(cardRow.index, "prep")
                    onMoreClicked: list.controller.openCardMenu(cardRow.index)
                }
            }
        }
        DelegateChoice {
            roleValue: "viewMore"
            Item {
                width: list.width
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
        DelegateChoice {
            roleValue: "loadingMore"
            Item {
                width: list.width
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

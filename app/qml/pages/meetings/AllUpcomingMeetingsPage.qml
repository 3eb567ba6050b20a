import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// "Up next": every upcoming meeting under day headers, paged as the list nears its end. The view
// model (AllUpcomingMeetingsScreenModel) decides the body and the rows and runs the card actions.
Rectangle {
    id: root
    objectName: "allUpcomingMeetingsPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property string body: viewModel ? viewModel.body : "loading"
    color: Colors.surface

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface
        IosBack {
            objectName: "upNextBack"
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            action: function () { if (root.viewModel) root.viewModel.goBack() }
        }
        InterText {
            objectName: "upNextTitle"
            anchors { left: parent.left; leftMargin: 56; verticalCenter: parent.verticalCenter }
            text: "Up next"
            fontSize: 18
            fontWeight: 500
            color: Colors.textPrimary
        }
    }

    Item {
        id: content
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        Flickable {
            objectName: "upNextShimmer"
            visible: root.body === "loading"
            anchors { fill: parent; margins: 16 }
            contentHeight: shimmer.height
            clip: true
            MeetingListShimmerLoading {
                id: shimmer
                width: parent.width
                rowCount: 5
                running: root.body === "loading"
            }
        }

        Column {
            objectName: "upNextError"
            visible: root.body === "error"
            anchors.centerIn: parent
            spacing: 12
            SvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "md_error_outline"
                size: 48
                color: Colors.muted
            }
            InterText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Something went wrong"
                fontSize: 16
                color: Colors.textPrimary
            }
            Text {
                id: tryAgain
                objectName: "upNextTryAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Try again"
                font: TextStyles.font("Inter", 14, 500)
                color: Colors.accent
                padding: 8
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.viewModel.refresh()
                }
            }
        }

        InterText {
            objectName: "upNextEmpty"
            visible: root.body === "empty"
            anchors.centerIn: parent
            text: "All clear, let your mirels wander."
            fontSize: 14
            color: Colors.textSecondary
        }

        ListView {
            id: list
            objectName: "upNextList"
            visible: root.body === "list"
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            topMargin: 8
            bottomMargin: 8
            clip: true
            boundsBehavior: Flickable.DragAndOvershootBounds
            model: root.body === "list" ? root.viewModel.rowModel : null
            ScrollBar.vertical: ScrollBar {}

            // Pull to refresh, by dragging past the top or turning the wheel up there. The refresh
            // starts the list over: the placeholder rows stand for the spinner until it is back.
            PullToRefresh {
                id: pullState
                onRefreshRequested: {
                    if (root.viewModel)
                        root.viewModel.refresh()
                    pullState.finish()
                }
            }
            onVerticalOvershootChanged: if (dragging) pullState.pull(-verticalOvershoot)
            onDraggingChanged: if (!dragging) pullState.release()
            MouseArea {
                objectName: "upNextWheel"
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
                objectName: "upNextRefreshSpinner"
                parent: list
                z: 2
                anchors.horizontalCenter: parent.horizontalCenter
                y: 40
                palette.dark: Colors.refreshSpinner
                width: 32
                height: 32
                visible: pullState.progress > 0
                opacity: pullState.progress
                running: visible
            }
            onContentYChanged: {
                if (root.viewModel && contentHeight > 0 && contentY + height >= contentHeight - 200 + originY)
                    root.viewModel.loadMore()
            }

            delegate: Item {
                id: row
                required property var modelData
                width: ListView.view.width
                height: modelData.isHeader ? header.implicitHeight + (modelData.first ? 0 : 16) + 8
                                           : card.implicitHeight + 8
                InterText {
                    id: header
                    visible: row.modelData.isHeader
                    y: row.modelData.first ? 0 : 16
                    text: row.modelData.label
                    fontSize: 14
                    color: Colors.textSecondary
                }
                MeetingsPageCard {
                    id: card
                    visible: !row.modelData.isHeader
                    width: parent.width
                    card: row.modelData.isHeader ? ({}) : row.modelData.card
                    onTapped: root.viewModel.openMeeting(row.modelData.meetingIndex)
                    onFrameClicked: root.viewModel.frame(row.modelData.meetingIndex)
                    onAttendClicked: root.viewModel.attend(row.modelData.meetingIndex)
                    onPrepClicked: root.viewModel.prep(row.modelData.meetingIndex)
                }
            }

            footer: Item {
                width: ListView.view.width
                height: root.viewModel && root.viewModel.isLoadingMore ? moreShimmer.height + 32 : 0
                MeetingListShimmerLoading {
                    id: moreShimmer
                    objectName: "upNextMoreShimmer"
                    visible: parent.height > 0
                    running: visible
                    y: 16
                    width: parent.width
                    rowCount: 1
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The notifications page: day headers over the rows the view model (NotificationsModel) gives,
// "Clear All" while there are rows, the loading indicator, the empty text. A row swiped from
// end to start past 40 % of its width asks the model to delete it: it stays swiped out while the
// sheet asks, springs back on "Cancel" and folds away on "Yes" (back again if the delete failed).
Rectangle {
    id: root
    objectName: "notificationsPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.surface

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface
        IosBack {
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            action: function () { if (root.viewModel) root.viewModel.goBack() }
        }
        InterText {
            objectName: "notificationsTitle"
            anchors { left: parent.left; leftMargin: 56; verticalCenter: parent.verticalCenter }
            text: "Notifications"
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
        }
        Text {
            objectName: "notificationsClearAll"
            visible: root.viewModel ? root.viewModel.showClearAll : false
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            text: "Clear All"
            font: TextStyles.font("Inter", 14, 500)
            color: Colors.accent
            padding: 8
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.viewModel.clearAllNotifications()
            }
        }
    }

    Item {
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        LoadingWidget {
            objectName: "notificationsLoading"
            visible: root.viewModel ? root.viewModel.loading : true
            x: 16
            y: 16
        }

        InterText {
            objectName: "notificationsEmpty"
            visible: root.viewModel ? !root.viewModel.loading && root.viewModel.empty : false
            anchors.centerIn: parent
            text: "Notifications are not found."
            fontSize: 14
            color: Colors.textSecondary
        }

        ListView {
            id: list
            objectName: "notificationsList"
            visible: root.viewModel ? !root.viewModel.loading && !root.viewModel.empty : false
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            bottomMargin: 16
            clip: true
            boundsBehavior: Flickable.DragAndOvershootBounds
            model: root.viewModel ? root.viewModel.rowModel : null
            ScrollBar.vertical: ScrollBar {}

            // The kit's pull: dragged past the top, or the wheel turned up at the top. A refresh
            // shows the loading indicator, so the pull is done as soon as it is asked.
            PullToRefresh {
                id: pullState
                threshold: 64
                onRefreshRequested: {
                    if (root.viewModel)
                        root.viewModel.refresh()
                    pullState.finish()
                }
            }
            onVerticalOvershootChanged: if (dragging) pullState.pull(-verticalOvershoot)
            onDraggingChanged: if (!dragging) pullState.release()
            onContentYChanged: {
                if (root.viewModel && contentHeight > height)
                    root.viewModel.scrolled(contentY - originY, contentHeight - height)
            }
            onAtYEndChanged: if (atYEnd && root.viewModel && count > 0)
                                 root.viewModel.scrolled(1, 1)

            delegate: Column {
                id: row
                required property var modelData
                required property int index
                width: ListView.view.width

                Item {
                    width: parent.width
                    height: row.modelData.hasHeader ? row.modelData.headerSpace + dayLabel.implicitHeight + 8 : 0
                    visible: row.modelData.hasHeader
                    InterText {
                        id: dayLabel
                        objectName: "notificationDay_" + row.index
                        y: row.modelData.headerSpace
                        text: row.modelData.header
                        fontSize: 14
                        fontWeight: 500
                        color: Colors.textSecondary
                    }
                }

                Item {
                    id: swipe
                    objectName: "notificationSwipe_" + row.index
                    width: parent.width
                    // "held" while the sheet asks, "gone" once confirmed.
                    readonly property string swipeState: row.modelData.swipe || ""
                    height: swipeState === "gone" ? 0 : tile.height + 8
                    clip: true
                    property real offset: 0
                    Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }

                    Rectangle {
                        anchors { right: parent.right; top: parent.top; bottom: parent.bottom; bottomMargin: 8 }
                        width: Math.max(0, -tile.x)
                        radius: 8
                        color: Colors.destructive
                        visible: tile.x < 0
                        SvgIcon {
                            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                            name: "ic_delete"
                            size: 24
                            color: Colors.textOnColor
                        }
                    }

                    Column {
                        id: tile
                        objectName: "notificationRow_" + row.index
                        x: swipe.swipeState !== "" ? -swipe.width : swipe.offset
                        width: parent.width
                        spacing: 6
                        Behavior on x { enabled: !drag.pressed; NumberAnimation { duration: 150 } }
                        Row {
                            width: parent.width
                            spacing: 8
                            InterText {
                                width: parent.width - time.width - 8
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                fontSize: 14
                                fontWeight: 500
                                color: Colors.textPrimary
                            }
                            InterText {
                                id: time
                                text: row.modelData.time
                                fontSize: 12
                                color: Colors.textSecondary
                            }
                        }
                        Rectangle {
                            width: parent.width
                            height: bodyText.implicitHeight + 16
                            radius: 8
                            color: Colors.quietFill
                            InterText {
                                id: bodyText
                                x: 8
                                y: 8
                                width: parent.width - 16
                                text: row.modelData.body
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                fontSize: 13
                                color: Colors.cardBodyText
                            }
                        }
                    }

                    MouseArea {
                        id: drag
                        anchors.fill: parent
                        preventStealing: true
                        property real startX: 0
                        enabled: swipe.swipeState === ""
                        onPressed: function (mouse) { startX = mouse.x }
                        onPositionChanged: function (mouse) { swipe.offset = Math.min(0, mouse.x - startX) }
                        onReleased: {
                            const done = swipe.offset < -0.4 * swipe.width
                            swipe.offset = 0
                            if (done)
                                root.viewModel.swipeDelete(row.index)
                        }
                        onCanceled: swipe.offset = 0
                    }
                }
            }
        }

        // The wheel over the list pulls as well; every turn still scrolls the list.
        MouseArea {
            objectName: "notificationsWheel"
            anchors.fill: list
            visible: list.visible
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
            objectName: "notificationsRefreshSpinner"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 40
            width: 32
            height: 32
            palette.dark: Colors.textPrimary
            visible: list.visible && pullState.progress > 0
            opacity: pullState.progress
            running: visible
        }
    }
}

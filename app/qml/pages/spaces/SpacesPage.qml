import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The spaces list ("/spaces"): the white top bar with the create button, and a body chosen by the
// view model (SpacesScreenModel): the loading placeholder, the offline view, the error view with
// "Retry", the empty state, or the cards with pull to refresh and the loading-more row.
Rectangle {
    id: root
    objectName: "spacesPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property string body: viewModel ? viewModel.body : "shimmer"
    color: Colors.background

    Rectangle {
        id: appBar
        objectName: "spacesAppBar"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface
        InterText {
            objectName: "spacesTitle"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            text: "Spaces"
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
        }
        Item {
            objectName: "spacesCreateButton"
            anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
            width: 48
            height: 48
            SvgIcon {
                anchors.centerIn: parent
                name: "ic_plus_square"
                size: 24
                width: 24
                height: 24
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (root.viewModel) root.viewModel.create()
            }
        }
    }

    Item {
        id: content
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        SpacesListShimmerLoading {
            objectName: "spacesShimmer"
            visible: root.body === "shimmer"
            running: visible
            width: parent.width
            rowCount: 5
        }

        NoInternetAvailable {
            objectName: "spacesOffline"
            visible: root.body === "offline"
            anchors.fill: parent
            // The kit's default speaks of a transcript; this page loads the spaces.
            message: "Connect to the internet to load your spaces."
            showGoBack: true
            onRetry: root.viewModel.retryOffline()
            onGoBack: root.viewModel.goBack()
        }

        Column {
            objectName: "spacesError"
            visible: root.body === "error"
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 16
            Text {
                objectName: "spacesErrorMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: root.viewModel ? root.viewModel.errorMessage : ""
                font: TextStyles.font("Inter", 14, 400)
                color: Colors.textTertiary
            }
            Button {
                id: retry
                objectName: "spacesErrorRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                leftPadding: 12
                rightPadding: 12
                topPadding: 8
                bottomPadding: 8
                implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)
                contentItem: InterMediumText {
                    text: "Retry"
                    fontSize: 14
                    wrapMode: Text.NoWrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Colors.brand
                }
                background: Rectangle {
                    radius: height / 2
                    color: retry.down ? Colors.brandPressed : (retry.hovered ? Colors.brandHovered : "transparent")
                }
                onClicked: root.viewModel.retryError()
            }
        }

        SpaceEmptyStateScreen {
            objectName: "spacesEmpty"
            visible: root.body === "empty"
            anchors { fill: parent; margins: 16 }
            title: "No spaces yet"
            subtitle: "Create a space to group meetings, decisions, risks, and files in one place."
            buttonLabel: "Create space"
            icon: "spaces_file"
            fullWidth: true
            onButtonClicked: root.viewModel.create()
        }

        // Pull to refresh: let go past 40 above the top, or turn the wheel up past it while the
        // list shows its top. The ring follows the pull (it fades in and its arc grows), then
        // turns until the next list or error; offline the pull ends at once with the snack bar.
        PullToRefresh {
            id: pullState
            threshold: 40
            onRefreshRequested: if (!root.viewModel || !root.viewModel.refresh()) pullState.finish()
        }
        Connections {
            target: root.viewModel
            function onRefreshingChanged() { if (!root.viewModel.refreshing) pullState.finish() }
        }

        RefreshRing {
            objectName: "spacesRefreshIndicator"
            visible: root.body === "list" && (refreshing || pulled > 0)
            pull: pullState
            anchors.horizontalCenter: parent.horizontalCenter
            y: 40 - height / 2
            width: 24
            height: 24
            strokeWidth: 2.5
            color: Colors.textPrimary // the app's progress colour
            z: 1
        }

        ListView {
            id: list
            objectName: "spacesList"
            visible: root.body === "list"
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            topMargin: 16
            bottomMargin: 16
            spacing: 12
            clip: true
            // Always draggable, however short the list, so that it can be pulled.
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            model: root.viewModel ? root.viewModel.cardModel : null
            ScrollBar.vertical: ScrollBar {}

            onVerticalOvershootChanged: if (dragging) pullState.pull(-verticalOvershoot)
            onDraggingChanged: if (!dragging) pullState.release()
            onContentYChanged: {
                if (root.viewModel && contentHeight > 0)
                    root.viewModel.scrolled(contentY - originY + topMargin,
                                            contentHeight + topMargin + bottomMargin - height)
            }

            delegate: SpacesCard {
                required property var modelData
                required property int index
                objectName: "spacesCard_" + index
                width: ListView.view.width
                card: modelData
                onTapped: root.viewModel.tapCard(index)
                onMoreClicked: root.viewModel.more(index)
                onAddMeetingClicked: root.viewModel.addMeeting(index)
            }

            footer: Item {
                width: ListView.view.width
                height: root.viewModel && root.viewModel.loadingMore ? 24 + 32 + 12 : 0
                CircularProgress {
                    objectName: "spacesLoadingMore"
                    visible: parent.height > 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12 + 16
                    width: 24
                    height: 24
                    strokeWidth: 2.5
                    color: Colors.textPrimary
                }
            }
        }

        // Watches the wheel over the list and lets every turn through to the list.
        MouseArea {
            objectName: "spacesListWheel"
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
    }
}

import QtQuick
import Mirel
import "../../ui_kit"
import "../chat"
import "../meetings"

// The page of one space (SpaceDetailsScreen): a white top bar with the back arrow, the space's
// name once loaded and the more button; under it, with 16 of padding, the description (at most
// three lines, left out when empty), the pill tab bar "Overview" / "Meetings" / "Files" and the
// swipeable tab pages; the loading placeholder or the offline view in their states, nothing on
// an error; the floating chat button while the space is loaded. The view model decides; the
// page draws, reports taps, swipes and tab scrolling, and jumps the pages when told.
Rectangle {
    id: root
    objectName: "spaceDetailsPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    readonly property bool loaded: viewModel ? viewModel.loaded : false

    Rectangle {
        id: topBar
        objectName: "spaceDetailsTopBar"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface

        Item {
            id: back
            objectName: "spaceDetailsBack"
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            width: 56
            SvgIcon {
                anchors.centerIn: parent
                name: "ic_back"
                width: 9
                height: 16
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (root.viewModel) root.viewModel.goBack()
            }
        }
        InterText {
            objectName: "spaceDetailsTitle"
            anchors { left: back.right; right: more.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            visible: root.loaded
            text: root.viewModel ? root.viewModel.title : ""
            fontSize: 16
            fontWeight: 600
            color: Colors.inkBlack
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Item {
            id: more
            objectName: "spaceDetailsMore"
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: 56
            SvgIcon {
                anchors.centerIn: parent
                name: "ic_more_svg"
                size: 24
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (root.viewModel) root.viewModel.openMore()
            }
        }
    }

    Item {
        id: body
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }

        Loader {
            anchors.fill: parent
            active: root.loaded
            sourceComponent: loadedBody
        }
        MeetingListShimmerLoading {
            objectName: "spaceDetailsLoading"
            width: parent.width
            visible: root.viewModel ? root.viewModel.loading : false
            running: visible
        }
        NoInternetAvailable {
            objectName: "spaceDetailsOffline"
            anchors.fill: parent
            visible: root.viewModel ? root.viewModel.offline : false
            // The kit's default speaks of a transcript; this page loads a space.
            message: "Connect to the internet to load this space."
            showGoBack: true
            onRetry: if (root.viewModel) root.viewModel.retry()
            onGoBack: if (root.viewModel) root.viewModel.goBack()
        }
    }

    AnimatedChatFab {
        objectName: "spaceChatFab"
        visible: root.loaded
        fab: root.viewModel ? root.viewModel.chatFab : null
        anchors {
            right: parent.right
            bottom: parent.bottom
            rightMargin: fab ? fab.rightMargin : 16
            bottomMargin: fab ? fab.bottomMargin : 16
        }
        width: implicitWidth
        height: implicitHeight
    }

    // One tab page: the tab's own view with its model, or an empty item while it has none.
    component TabSlot: Item {
        id: slot
        property QtObject tabModel
        property string file
        readonly property Item view: loader.item
        // A swipeable row of the tab is pressed.
        readonly property bool rowHeld: !!loader.item && loader.item.rowHeld === true
        Loader {
            id: loader
            anchors.fill: parent
            Component.onCompleted: if (slot.tabModel) setSource(Qt.resolvedUrl(slot.file), { model: slot.tabModel })
        }
        Connections {
            target: loader.item
            ignoreUnknownSignals: true
            function onUserScrolled(offset) { if (root.viewModel) root.viewModel.onTabScroll(offset) }
            function onAddMeetingRequested() { if (root.viewModel) root.viewModel.showMeetings() }
        }
    }

    Component {
        id: loadedBody
        Column {
            id: column
            objectName: "spaceDetailsLoaded"

            Item {
                objectName: "spaceDetailsDescriptionBlock"
                width: column.width
                height: descriptionText.height + 32
                visible: descriptionText.text.length > 0
                InterText {
                    id: descriptionText
                    objectName: "spaceDetailsDescription"
                    width: parent.width
                    text: root.viewModel ? root.viewModel.description : ""
                    fontSize: 14
                    fontWeight: 400
                    color: Colors.inkBlack
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }

            Rectangle {
                id: tabBar
                objectName: "spaceDetailsTabBar"
                width: column.width
                height: 46 + 16
                color: Colors.surface
                border.color: Colors.surface
                border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
                radius: 40

                readonly property TabController tabs: root.viewModel ? root.viewModel.tabs : null
                readonly property real tabWidth: (width - 16) / 3
                readonly property real position: tabs ? tabs.animationValue : 0

                Rectangle {
                    objectName: "spaceDetailsTabIndicator"
                    x: 8 + tabBar.position * tabBar.tabWidth
                    y: 8
                    width: tabBar.tabWidth
                    height: 46
                    radius: 32
                    color: Colors.textPrimary
                }
                Repeater {
                    model: root.viewModel ? root.viewModel.tabLabels : []
                    delegate: Item {
                        required property string modelData
                        required property int index
                        objectName: "spaceDetailsTab_" + index
                        x: 8 + index * tabBar.tabWidth
                        y: 8
                        width: tabBar.tabWidth
                        height: 46
                        InterText {
                            objectName: "spaceDetailsTabLabel_" + index
                            anchors.centerIn: parent
                            text: modelData
                            fontSize: 14
                            fontWeight: 500
                            wrapMode: Text.NoWrap
                            color: Math.round(tabBar.position) === index ? Colors.textOnColor : Colors.textSecondary
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: if (root.viewModel) root.viewModel.selectTab(index)
                        }
                    }
                }
            }

            Item { width: 1; height: 16 }

            ListView {
                id: pageView
                objectName: "spaceDetailsPages"
                width: column.width
                height: column.height - y
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                // A sideways drag on a meeting or document row swipes the row, not the pages.
                interactive: !meetingsSlot.rowHeld && !filesSlot.rowHeld
                model: ObjectModel {
                    TabSlot {
                        objectName: "spaceOverviewSlot"
                        width: pageView.width
                        height: pageView.height
                        tabModel: root.viewModel ? root.viewModel.overviewTab : null
                        file: "SpaceOverviewTab.qml"
                    }
                    TabSlot {
                        id: meetingsSlot
                        objectName: "spaceMeetingsSlot"
                        width: pageView.width
                        height: pageView.height
                        tabModel: root.viewModel ? root.viewModel.meetingsTab : null
                        file: "SpaceMeetingsTab.qml"
                    }
                    TabSlot {
                        id: filesSlot
                        objectName: "spaceFilesSlot"
                        width: pageView.width
                        height: pageView.height
                        tabModel: root.viewModel ? root.viewModel.filesTab : null
                        file: "SpaceFilesTab.qml"
                    }
                }

                // Until the view is complete it places itself at its start (as it does when the
                // space reloads and the page is made again): positions before that are neither
                // reported nor asked for, so the model's page survives and is placed once complete.
                property bool complete: false
                function place(page) {
                    if (complete && width > 0)
                        contentX = originX + page * width
                }
                onContentXChanged: if (complete && width > 0 && root.viewModel)
                    root.viewModel.pageMoved((contentX - originX) / width, moving)
                onWidthChanged: if (root.viewModel) place(root.viewModel.currentPage)
                Connections {
                    target: root.viewModel
                    function onPageJumpRequested(page) { pageView.place(page) }
                }
                Component.onCompleted: {
                    complete = true
                    place(root.viewModel.currentPage)
                    root.viewModel.setPageViewAttached(true)
                }
                Component.onDestruction: if (root.viewModel) root.viewModel.setPageViewAttached(false)
            }
        }
    }
}

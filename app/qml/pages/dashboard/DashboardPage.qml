import QtQuick
import Mirel
import "../../ui_kit"

// The dashboard: the home app bar (Today only) above four pages kept alive in one stack, the
// bottom bar with the record item in the middle, the capture options sheet and the loader.
// Every decision is the DashboardController's (viewModel); this file only lays out.
Rectangle {
    id: root
    objectName: "dashboardPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property QtObject vm: viewModel
    // Snack bars stand above the bottom bar rather than over its items, and above what the page
    // shown names (the chat's input pill) rather than over it.
    readonly property Item snackBarAbove: {
        const shown = chatPage.visible && chatPage.item ? chatPage.item.snackBarAbove : null
        return shown && shown.visible ? shown : bottomBar
    }
    color: Colors.surface
    focus: true

    Keys.onEscapePressed: (event) => { if (root.vm) root.vm.backRequested(); event.accepted = true }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: if (root.vm) root.vm.backRequested()
    }

    // Home app bar: only on the Today page.
    Item {
        id: appBar
        objectName: "homeAppBar"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: visible ? 64 : 0
        visible: !!root.vm && root.vm.selectedPageIndex === 0

        MouseArea {
            id: logo
            objectName: "dashboardLogo"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            width: 96
            height: 32
            enabled: !!root.vm && root.vm.developer
            onClicked: root.vm.logoTapped()
            onPressAndHold: root.vm.openDeveloperLinks()
            SvgIcon { anchors.fill: parent; name: "assets/images/ic_mirel_big.svg"; size: 32 }
        }
        Row {
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 12
            Rectangle {
                objectName: "notificationsButton"
                width: 40
                height: 40
                radius: 20
                color: Colors.hoverFill
                SvgIcon { anchors.centerIn: parent; name: "icon_top_notifications"; size: 24 }
                MouseArea { anchors.fill: parent; onClicked: root.vm.openNotifications() }
            }
            Rectangle {
                objectName: "profileButton"
                width: 40
                height: 40
                radius: 100
                color: "#EDE7F6"
                clip: true
                CircularCachedImage {
                    anchors.centerIn: parent
                    size: 40
                    visible: !!root.vm && root.vm.profilePicture !== ""
                    imageUrl: root.vm ? root.vm.profilePicture : ""
                }
                Text {
                    anchors.centerIn: parent
                    visible: !!root.vm && root.vm.profilePicture === ""
                    text: root.vm ? root.vm.profileInitial : ""
                    textFormat: Text.PlainText
                    font: TextStyles.font("MontSemiBold", 16, 600)
                    color: Colors.tabSelected
                }
                MouseArea { anchors.fill: parent; onClicked: root.vm.openProfile() }
            }
        }
    }

    // The four pages, each made when first shown and kept.
    Item {
        id: stack
        objectName: "dashboardStack"
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: bottomBar.top }
        readonly property int current: root.vm ? root.vm.selectedPageIndex : 1
        function shown(index) { return !!root.vm && root.vm.shownPages.indexOf(index) >= 0 }

        Loader {
            objectName: "todayPage"
            anchors.fill: parent
            visible: stack.current === 0
            readonly property bool wanted: stack.shown(0)
            function load() {
                if (wanted && status === Loader.Null)
                    setSource("qrc:/Mirel/qml/pages/today/TodayPage.qml", {
                        dashboard: root.vm, page: root.page, router: root.router, pageTable: root.pageTable,
                        theme: root.theme, viewModel: root.vm ? root.vm.todayModel : null })
            }
            onWantedChanged: load()
            Component.onCompleted: load()
        }
        Loader {
            id: meetingsPage
            objectName: "meetingsPage"
            anchors.fill: parent
            visible: stack.current === 1
            readonly property bool wanted: stack.shown(1)
            function load() {
                if (wanted && status === Loader.Null)
                    setSource("qrc:/Mirel/qml/pages/meetings/MobileMeetingsPage.qml", {
                        page: root.page, router: root.router, pageTable: root.pageTable, theme: root.theme,
                        viewModel: root.vm ? root.vm.meetingsModel : null })
            }
            onWantedChanged: load()
            Component.onCompleted: load()
        }
        Loader {
            id: chatPage
            objectName: "chatPage"
            anchors.fill: parent
            visible: stack.current === 2
            readonly property QtObject model: root.vm ? root.vm.chatModel : null
            onModelChanged: if (model && status === Loader.Null)
                setSource("qrc:/Mirel/qml/pages/chat/MirelChatPage.qml", {
                    page: root.page, router: root.router, pageTable: root.pageTable, theme: root.theme,
                    viewModel: model })
        }
        Loader {
            objectName: "spacesPage"
            anchors.fill: parent
            visible: stack.current === 3
            readonly property bool wanted: stack.shown(3) && root.vm.spacesModel !== null
            function load() {
                if (wanted && status === Loader.Null)
                    setSource("qrc:/Mirel/qml/pages/spaces/SpacesPage.qml", {
                        page: root.page, router: root.router, pageTable: root.pageTable, theme: root.theme,
                        viewModel: root.vm.spacesModel })
            }
            onWantedChanged: load()
            Component.onCompleted: load()
        }
    }

    // Bottom bar: a 1-point top border, then the items.
    Rectangle {
        id: bottomBar
        objectName: "bottomBar"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 72
        color: Colors.surface
        Rectangle { anchors { top: parent.top; left: parent.left; right: parent.right } height: 1; color: "#1A808080" }

        Row {
            anchors.fill: parent
            anchors.topMargin: 1
            Repeater {
                model: root.vm ? root.vm.barItems : []
                delegate: Item {
                    id: barItem
                    required property string modelData
                    readonly property bool selected: !!root.vm && root.vm.highlightedItem === modelData
                    readonly property color tint: selected ? Colors.tabSelected : Colors.muted
                    objectName: "barItem_" + modelData
                    width: bottomBar.width / Math.max(1, root.vm ? root.vm.barItems.length : 1)
                    height: bottomBar.height - 1

                    // Every item is labelled, the labels on one line 8 pt above the bar's foot and
                    // each icon standing 4 pt above its label.
                    Text {
                        id: barLabel
                        objectName: "barLabel_" + barItem.modelData
                        textFormat: Text.PlainText
                        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 8 }
                        text: barItem.modelData
                        font.pixelSize: 11
                        font.family: "Inter"
                        color: barItem.tint
                    }
                    SvgIcon {
                        visible: barItem.modelData !== "record"
                        anchors { horizontalCenter: parent.horizontalCenter; bottom: barLabel.top; bottomMargin: 4 }
                        name: barItem.modelData === "chats" ? "ic_chats" : "ic_calendar"
                        size: 24
                        color: barItem.tint
                    }
                    // The record item: a pill while a recording runs or is paused.
                    Item {
                        objectName: "recordLogo"
                        anchors { horizontalCenter: parent.horizontalCenter; bottom: barLabel.top; bottomMargin: 4 }
                        visible: barItem.modelData === "record"
                        width: 56
                        height: 40
                        SvgIcon {
                            objectName: "recordPlus"
                            anchors.centerIn: parent
                            visible: !(root.vm && root.vm.recordingLive)
                            name: "assets/images/ic_record_plus.svg"
                            size: 40
                        }
                        Rectangle {
                            objectName: "recordPill"
                            anchors.fill: parent
                            visible: !!root.vm && root.vm.recordingLive
                            radius: 48
                            color: Colors.dashboardAccent
                            Row {
                                anchors.centerIn: parent
                                spacing: 3
                                Repeater {
                                    model: [10, 18, 12]
                                    delegate: Rectangle {
                                        required property int modelData
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 3
                                        height: modelData
                                        radius: 1.5
                                        color: Colors.textOnColor
                                    }
                                }
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.vm.tapItem(barItem.modelData)
                    }
                }
            }
        }
    }

    // The capture options sheet: its contents (CaptureSheet.qml, loaded by address so that none of
    // its types is loaded with the page) are made when it first opens and kept.
    Item {
        id: captureSheet
        objectName: "captureSheet"
        anchors.fill: parent
        visible: !!root.vm && root.vm.captureSheetOpen
        z: 10
        onVisibleChanged: if (visible) sheetContents.active = true

        Loader {
            id: sheetContents
            anchors.fill: parent
            active: false
            source: "CaptureSheet.qml"
            onLoaded: item.vm = Qt.binding(() => root.vm)
        }
    }

    LoadingLayer {
        objectName: "dashboardLoader"
        anchors.fill: parent
        visible: !!root.vm && root.vm.loaderVisible
        z: 20
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// "Add Calendar": the connected calendar accounts, then the connect tiles under "Other
// calenders". SyncCalendarScreenModel decides everything; taps go back to it.
Rectangle {
    id: root
    objectName: "syncCalendarPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    ProfileTopBar {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: "Add Calendar"
        onBack: root.viewModel.back()
    }

    SyncCalendarShimmer {
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; margins: 16 }
        visible: !!root.viewModel && root.viewModel.loading
    }

    Flickable {
        id: scroller
        objectName: "syncCalendarList"
        visible: !!root.viewModel && !root.viewModel.loading
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: content.implicitHeight + 32
        clip: true

        Column {
            id: content
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 12

            SectionHeader {
                objectName: "connectedHeader"
                visible: !!root.viewModel && root.viewModel.hasConnected
                width: content.width
                title: "Connected Calendar"
            }
            Repeater {
                model: root.viewModel ? root.viewModel.connected : []
                delegate: CalendarTile {
                    required property var modelData
                    width: content.width
                    key: modelData.key
                    title: modelData.title
                    email: modelData.email
                    icon: modelData.icon
                    connected: true
                    busy: modelData.busy
                    onTapped: root.viewModel.disconnectCalendar(modelData.provider, modelData.accountId)
                }
            }
            SectionHeader {
                objectName: "otherHeader"
                width: content.width
                title: "Other calenders"
            }
            Repeater {
                model: root.viewModel ? root.viewModel.providers : []
                delegate: CalendarTile {
                    required property var modelData
                    width: content.width
                    key: modelData.key
                    title: modelData.title
                    icon: modelData.icon
                    busy: !!root.viewModel && root.viewModel.linking
                    onTapped: root.viewModel.connectCalendar(modelData.provider)
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The live calendar meeting over LiveScreenModel: back and title, the status line ("Connecting..",
// "Live" with a green dot, "Offline" with a red one), the two tabs (the wave: live transcript;
// "Tracker": the agenda).
Rectangle {
    id: root
    objectName: "liveCalendarPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    property int tabIndex: 0
    color: Colors.background

    // App bar: the back arrow, then the title and the status line, aligned to the start.
    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.background
        IosBack {
            id: back
            objectName: "liveCalendarBack"
            anchors { left: parent.left; verticalCenter: parent.verticalCenter }
            action: function () { if (root.viewModel) root.viewModel.back() }
        }
        Column {
            anchors { left: back.right; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 2
            KitText {
                objectName: "liveCalendarTitle"
                width: parent.width
                text: root.viewModel ? root.viewModel.title : ""
                fontSize: 16
                fontWeight: 600
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                color: Colors.textPrimary
            }
            Row {
                id: status
                objectName: "liveCalendarStatus"
                spacing: 10
                FadeInFadeOutIcon {
                    objectName: "liveCalendarDot"
                    anchors.verticalCenter: parent.verticalCenter
                    color: root.viewModel && root.viewModel.connected ? Colors.liveDot : Colors.error
                }
                InterText {
                    objectName: "liveCalendarStatusText"
                    text: root.viewModel ? root.viewModel.statusText : ""
                    fontSize: 14
                    wrapMode: Text.NoWrap
                    color: Colors.textSecondary
                }
            }
        }
    }

    // The kit's segmented bar over the two tabs (the live transcript, an icon segment, and
    // "Tracker"), 20 in from the sides and 10 below the app bar.
    TabController {
        id: tabController
        objectName: "liveCalendarTabController"
        length: 2
        onIndexChanged: root.tabIndex = index
        Component.onCompleted: index = root.tabIndex
    }
    SegmentedTabControl {
        id: tabs
        objectName: "liveCalendarTabs"
        anchors { top: appBar.bottom; topMargin: 10; left: parent.left; right: parent.right; leftMargin: 20; rightMargin: 20 }
        controller: tabController
        tabs: [{ label: "", flex: 1, iconAsset: "assets/images/ic_wave.webp" }, { label: "Tracker", flex: 1 }]
    }

    Item {
        id: body
        anchors { top: tabs.bottom; topMargin: 10; left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 20; rightMargin: 20 }
        LiveTranscriptList {
            anchors.fill: parent
            visible: root.tabIndex === 0
            tab: root.viewModel ? root.viewModel.transcript : null
        }
        Item {
            objectName: "liveAgendaTab"
            anchors.fill: parent
            visible: root.tabIndex === 1
            readonly property QtObject agenda: root.viewModel ? root.viewModel.agenda : null
            readonly property bool loading: agenda ? agenda.loading : false
            KitSpinner { anchors.centerIn: parent; visible: parent.loading; color: Colors.textPrimary }
            MeetingInfoCard {
                id: agendaInfoCard
                objectName: "liveAgendaInfoCard"
                visible: !parent.loading
                anchors { top: parent.top; topMargin: 20; left: parent.left; right: parent.right }
            }
            NoAgendaInfoItem {
                objectName: "noAgendaInfo"
                visible: parent.agenda ? !parent.loading && parent.agenda.empty : false
                anchors { top: agendaInfoCard.bottom; topMargin: 80 + 16; left: parent.left; right: parent.right
                          leftMargin: 16; rightMargin: 16 }
                showButtons: parent.agenda ? parent.agenda.isOwner : false
                onAddAgenda: (type) => { if (parent.agenda) parent.agenda.addAgenda(type) }
            }
            AgendaList {
                objectName: "liveAgendaList"
                visible: parent.agenda ? !parent.loading && !parent.agenda.empty : false
                anchors { top: agendaInfoCard.bottom; topMargin: 20; left: parent.left; right: parent.right
                          bottom: parent.bottom }
                model: parent.agenda ? parent.agenda.list : null
            }
        }
    }
}

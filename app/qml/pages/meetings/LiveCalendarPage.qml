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
    color: "#FFFBF9F9"

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: "#FFFBF9F9"
        SvgIcon {
            objectName: "liveCalendarBack"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE093"; size: 20; color: "#FF000000"
            TapHandler { onTapped: if (root.viewModel) root.viewModel.back() }
        }
        InterMediumText {
            anchors.centerIn: parent
            text: root.viewModel ? root.viewModel.title : ""
            fontSize: 16
        }
    }

    Row {
        id: status
        objectName: "liveCalendarStatus"
        anchors { top: appBar.bottom; horizontalCenter: parent.horizontalCenter }
        spacing: 6
        Rectangle {
            objectName: "liveCalendarDot"
            width: 8; height: 8; radius: 4
            anchors.verticalCenter: parent.verticalCenter
            color: root.viewModel && root.viewModel.connected ? "#FF2E7D32" : "#FFE53935"
        }
        Text {
            objectName: "liveCalendarStatusText"
            text: root.viewModel ? root.viewModel.statusText : ""
            font.pixelSize: 13; color: "#FF15272D"
        }
    }

    Row {
        id: tabs
        anchors { top: status.bottom; topMargin: 12; horizontalCenter: parent.horizontalCenter }
        spacing: 8
        Rectangle {
            objectName: "liveCalendarWaveTab"
            width: 120; height: 36; radius: 18
            color: root.tabIndex === 0 ? "#FF15272D" : "#FFFFFFFF"
            SvgIcon { anchors.centerIn: parent; name: "ic_wave"; size: 20; color: root.tabIndex === 0 ? "#FFFFFFFF" : "#FF15272D" }
            TapHandler { onTapped: root.tabIndex = 0 }
        }
        Rectangle {
            objectName: "liveCalendarTrackerTab"
            width: 120; height: 36; radius: 18
            color: root.tabIndex === 1 ? "#FF15272D" : "#FFFFFFFF"
            Text { anchors.centerIn: parent; text: "Tracker"; font.pixelSize: 14; color: root.tabIndex === 1 ? "#FFFFFFFF" : "#FF15272D" }
            TapHandler { onTapped: root.tabIndex = 1 }
        }
    }

    Item {
        id: body
        anchors { top: tabs.bottom; topMargin: 12; left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 20; rightMargin: 20 }
        LiveTranscriptList {
            anchors.fill: parent
            visible: root.tabIndex === 0
            tab: root.viewModel ? root.viewModel.transcript : null
        }
        Item {
            anchors.fill: parent
            visible: root.tabIndex === 1
            readonly property QtObject agenda: root.viewModel ? root.viewModel.agenda : null
            KitSpinner { anchors.centerIn: parent; visible: parent.agenda ? parent.agenda.loading : false }
            Text {
                objectName: "liveAgendaEmpty"
                anchors.centerIn: parent
                visible: parent.agenda ? !parent.agenda.loading && parent.agenda.agenda.length === 0 : false
                text: "No agenda for this meeting yet"
                font.pixelSize: 14; color: "#FF7E818B"
            }
            ListView {
                objectName: "liveAgendaList"
                anchors.fill: parent
                spacing: 8
                model: parent.agenda ? parent.agenda.agenda : []
                delegate: Rectangle {
                    required property var modelData
                    width: ListView.view ? ListView.view.width : 0
                    height: 56; radius: 12; color: "#FFFFFFFF"; border.width: 1; border.color: "#FFEEEDED"
                    Text {
                        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                        text: modelData.titleWithTime; textFormat: Text.PlainText
                        font.pixelSize: 14; color: "#FF15272D"
                    }
                }
            }
        }
    }
}

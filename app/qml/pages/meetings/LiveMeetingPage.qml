import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../chat"

// The live meeting over LiveScreenModel: back, the title over the bot status chip, the meeting
// info card, the live transcript, and the chat button.
Rectangle {
    id: root
    objectName: "liveMeetingPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 64
        color: Colors.background
        SvgIcon {
            objectName: "liveMeetingBack"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE093"; size: 20; color: Colors.inkBlack
            TapHandler { onTapped: if (root.viewModel) root.viewModel.back() }
        }
        Column {
            anchors.centerIn: parent
            spacing: 2
            InterMediumText {
                objectName: "liveMeetingTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.viewModel ? root.viewModel.title : ""
                fontSize: 16
            }
            MeetStatusWidget {
                anchors.horizontalCenter: parent.horizontalCenter
                meeting: ({ "bot_status": root.viewModel ? root.viewModel.botStatus : "" })
            }
        }
    }

    Column {
        id: top
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; margins: 16 }
        MeetingInfoCard { objectName: "liveMeetingInfoCard"; width: parent.width }
    }

    LiveTranscriptList {
        anchors { top: top.bottom; topMargin: 16; left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 20; rightMargin: 20 }
        tab: root.viewModel ? root.viewModel.transcript : null
    }

    ChatIcon {
        id: chat
        objectName: "liveMeetingChat"
        visualRightMargin: 20
        anchors { right: parent.right; rightMargin: chat.location.right; bottom: parent.bottom; bottomMargin: chat.location.bottom }
        onClicked: if (root.viewModel) root.viewModel.openChat()
    }
}

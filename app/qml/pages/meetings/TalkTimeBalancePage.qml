import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The talk-time balance over TalkTimeBalanceScreenModel: one row per speaker with its share.
Rectangle {
    id: root
    objectName: "talkTimeBalancePage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.background
        SvgIcon {
            objectName: "talkTimeBack"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE093"; size: 20; color: Colors.inkBlack
            TapHandler { onTapped: if (root.viewModel) root.viewModel.back() }
        }
        Text {
            anchors { left: parent.left; leftMargin: 48; verticalCenter: parent.verticalCenter }
            text: "Talk-time balance"; font: TextStyles.font("Inter", 18, 600); color: Colors.textPrimary
        }
    }

    Rectangle {
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; margins: 16 }
        height: rows.height
        radius: 12; color: "transparent"; border.color: Colors.border; border.width: 1
        clip: true
        Column {
            id: rows
            width: parent.width
            Repeater {
                model: root.viewModel ? root.viewModel.rows : []
                delegate: Item {
                    required property var modelData
                    required property int index
                    objectName: "talkTimeRow" + index
                    width: rows.width; height: 72
                    Rectangle {
                        visible: index > 0
                        anchors { top: parent.top; left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16 }
                        height: 1; color: Colors.border
                    }
                    Rectangle {
                        id: avatar
                        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                        width: 40; height: 40; radius: 20; color: Colors.initialsWash
                        Text {
                            anchors.centerIn: parent; textFormat: Text.PlainText
                            text: modelData.initial; font: TextStyles.font("Inter", 16, 600); color: Colors.textSecondary
                        }
                    }
                    Text {
                        anchors { left: avatar.right; leftMargin: 12; right: share.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                        elide: Text.ElideRight; textFormat: Text.PlainText
                        text: modelData.name; font: TextStyles.font("Inter", 16, 600); color: Colors.textPrimary
                    }
                    Text {
                        id: share
                        textFormat: Text.PlainText
                        objectName: "talkTimeShare" + index
                        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                        text: modelData.share + "%"; font: TextStyles.font("Inter", 16, 600); color: Colors.metric
                    }
                }
            }
        }
    }
}

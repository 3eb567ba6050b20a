import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The agenda tracker over AgendaTrackerScreenModel: the loading widget, then the progress tile
// (or "No Agenda to track") and one card per tracked item with its ring.
Rectangle {
    id: root
    objectName: "agendaTrackerPage"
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
            objectName: "agendaTrackerBack"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE093"; size: 20; color: Colors.inkBlack
            TapHandler { onTapped: if (root.viewModel) root.viewModel.back() }
        }
        Text {
            anchors { left: parent.left; leftMargin: 48; verticalCenter: parent.verticalCenter }
            text: "Agenda tracker"; font: TextStyles.font("Inter", 18, 600); color: Colors.textPrimary
        }
    }

    LoadingWidget {
        objectName: "agendaTrackerLoading"
        visible: root.viewModel ? root.viewModel.loading : true
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
    }

    Flickable {
        id: body
        visible: root.viewModel ? !root.viewModel.loading : false
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: column.height + 32
        clip: true
        Column {
            id: column
            x: 16; y: 16
            width: body.width - 32
            spacing: 16

            Text {
                textFormat: Text.PlainText
                objectName: "agendaTrackerEmpty"
                visible: items.count === 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.viewModel ? root.viewModel.emptyText : ""
                font: TextStyles.font("Inter", 16, 600); color: Colors.textPrimary
            }
            Rectangle {
                objectName: "agendaProgressTile"
                visible: items.count > 0
                width: parent.width; height: 56
                radius: 12; color: Colors.background; border.color: Colors.border; border.width: 1
                Text {
                    anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    text: "Progress"; font: TextStyles.font("Inter", 16, 600); color: Colors.textPrimary
                }
                Row {
                    anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        objectName: "agendaProgressText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.viewModel ? root.viewModel.progressText : ""
                        font: TextStyles.font("Inter", 16, 600); color: Colors.metric
                    }
                    ProgressRing { value: root.viewModel ? root.viewModel.progressValue : 0; strokeWidth: 4 }
                }
            }
            Repeater {
                id: items
                model: root.viewModel ? root.viewModel.items : []
                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "agendaTrackerItem" + index
                    width: column.width
                    height: itemColumn.height + 32
                    radius: 12; color: Colors.surface; border.color: Colors.border; border.width: 1
                    Column {
                        id: itemColumn
                        x: 16; y: 16
                        width: parent.width - 32
                        spacing: 10
                        Item {
                            width: parent.width; height: Math.max(title.height, 29)
                            Text {
                                id: title
                                anchors { left: parent.left; right: ring.left; rightMargin: 8 }
                                wrapMode: Text.Wrap; textFormat: Text.PlainText
                                text: modelData.title; font: TextStyles.font("Inter", 16, 600); color: Colors.textPrimary
                            }
                            ProgressRing {
                                id: ring
                                objectName: "agendaTrackerRing" + index
                                anchors { right: parent.right; top: parent.top; topMargin: 5 }
                                width: 24; height: 24
                                value: modelData.progress / 100
                            }
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap; textFormat: Text.PlainText
                            text: modelData.description; font: TextStyles.font("Inter", 14, 400); color: Colors.textTertiary
                        }
                    }
                }
            }
        }
    }
}

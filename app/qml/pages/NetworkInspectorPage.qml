import QtQuick
import Mirel
import "../ui_kit"

// The developer's network page: a back arrow, the number of exchanges with a Clear action, and one
// row per exchange of the REST client, newest first (method, status or failure, time taken, clock
// time, then the address).
Rectangle {
    id: root
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    IosBack {
        id: back
        objectName: "networkInspectorBack"
        x: 8
        y: 16
    }

    Column {
        id: top
        anchors { top: parent.top; left: back.right; right: clear.left; topMargin: 24; leftMargin: 4; rightMargin: 8 }
        spacing: 4
        Text {
            text: "Network"
            textFormat: Text.PlainText
            font.pixelSize: 28
            font.weight: Font.DemiBold
            font.family: "Inter"
            color: Colors.textPrimary
        }
        Text {
            objectName: "networkInspectorSummary"
            width: parent.width
            text: root.viewModel ? root.viewModel.summary : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            font.family: "Inter"
            color: Colors.textSecondary
        }
    }

    Text {
        id: clear
        objectName: "networkInspectorClear"
        anchors { right: parent.right; rightMargin: 24; top: parent.top; topMargin: 36 }
        text: "Clear"
        textFormat: Text.PlainText
        font.pixelSize: 14
        font.family: "Inter"
        font.weight: Font.Medium
        color: root.viewModel && root.viewModel.count > 0 ? Colors.accent : Colors.textDisabled
        MouseArea {
            anchors { fill: parent; margins: -8 }
            enabled: root.viewModel && root.viewModel.count > 0
            onClicked: root.viewModel.clear()
        }
    }

    ListView {
        id: list
        objectName: "networkInspectorList"
        anchors { top: top.bottom; topMargin: 16; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        model: root.viewModel
        delegate: Item {
            id: row
            required property string method
            required property string url
            required property string outcome
            required property bool failed
            required property string duration
            required property string time
            width: list.width
            height: 56

            Column {
                anchors { left: parent.left; leftMargin: 24; right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
                spacing: 2
                Row {
                    spacing: 8
                    Text {
                        text: row.method
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.family: "Inter"
                        font.weight: Font.DemiBold
                        color: Colors.textPrimary
                    }
                    Text {
                        text: row.outcome
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.family: "Inter"
                        font.weight: Font.Medium
                        color: row.failed ? Colors.error : Colors.textPrimary
                    }
                    Text {
                        text: row.duration + " · " + row.time
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.family: "Inter"
                        color: Colors.textSecondary
                    }
                }
                Text {
                    width: parent.width
                    text: row.url
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: 11
                    font.family: "Inter"
                    color: Colors.textSecondary
                }
            }
            Rectangle { anchors.bottom: parent.bottom; x: 24; width: parent.width - 48; height: 1; color: Colors.border }
        }
    }
}

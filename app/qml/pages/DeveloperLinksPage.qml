import QtQuick
import Mirel
import "../ui_kit"

// The developer links page: a back arrow, who is signed in, and a link to every route and page.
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
        objectName: "developerLinksBack"
        x: 8
        y: 16
    }

    Column {
        id: top
        anchors { top: parent.top; left: back.right; right: parent.right; topMargin: 24; leftMargin: 4; rightMargin: 24 }
        spacing: 4
        Text {
            text: "Mirel"
            font.pixelSize: 28
            font.weight: Font.DemiBold
            font.family: "Inter"
            color: Colors.textPrimary
        }
        Text {
            width: parent.width
            text: "Developer links · " + root.page.key
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            font.family: "Inter"
            color: Colors.textSecondary
        }
    }

    ListView {
        id: list
        anchors { top: top.bottom; topMargin: 16; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        model: root.viewModel ? root.viewModel.links : []
        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            width: list.width
            height: 52
            color: hover.containsMouse ? Colors.hoverFill : "transparent"

            Column {
                anchors { left: parent.left; leftMargin: 24; right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
                spacing: 2
                Text {
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.family: "Inter"
                    color: Colors.textPrimary
                }
                Text {
                    width: parent.width
                    text: row.modelData.target
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    font.family: "Inter"
                    color: Colors.textSecondary
                }
            }
            Rectangle { anchors.bottom: parent.bottom; x: 24; width: parent.width - 48; height: 1; color: Colors.border }
            MouseArea {
                id: hover
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.viewModel.open(row.index)
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The search results: the category filter bar, 32 of space, then one card per visible result.
Item {
    id: root
    property QtObject viewModel

    SearchFilterMenu {
        id: menu
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 32
        options: root.viewModel ? root.viewModel.filters : []
        selected: root.viewModel ? root.viewModel.filter : "All"
        onChosen: function (name) { root.viewModel.chooseFilter(name) }
    }

    ListView {
        objectName: "searchResults"
        anchors { top: menu.bottom; topMargin: 32; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        spacing: 12
        model: root.viewModel ? root.viewModel.rowModel : null
        ScrollBar.vertical: ScrollBar {}
        delegate: Rectangle {
            id: card
            required property var modelData
            objectName: "searchResult" + modelData.index
            width: ListView.view.width
            height: cardColumn.implicitHeight + 32
            radius: 16
            color: Colors.surface
            border { width: 1; color: Colors.border }

            MouseArea {
                anchors.fill: parent
                onClicked: root.viewModel.openResult(card.modelData.index)
            }

            Column {
                id: cardColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                spacing: 8
                Item {
                    width: parent.width
                    height: Math.max(titleRow.height, date.implicitHeight)
                    Row {
                        id: titleRow
                        width: parent.width - date.implicitWidth - 8
                        spacing: 4
                        InterText {
                            id: title
                            width: Math.min(implicitWidth, titleRow.width - (chip.visible ? chip.width + 4 : 0))
                            text: card.modelData.title
                            fontSize: 14
                            fontWeight: 500
                            color: Colors.textPrimary
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            id: chip
                            objectName: "searchChip" + card.modelData.index
                            visible: card.modelData.showChip
                            height: chipText.implicitHeight + 4
                            width: chipText.implicitWidth + 16
                            radius: 32
                            color: card.modelData.chipColor
                            InterText {
                                id: chipText
                                anchors.centerIn: parent
                                text: card.modelData.category
                                fontSize: 12
                                color: Colors.textPrimary
                            }
                        }
                    }
                    InterText {
                        id: date
                        objectName: "searchDate" + card.modelData.index
                        anchors.right: parent.right
                        text: card.modelData.dateText
                        fontSize: 14
                        color: Colors.textSecondary
                        wrapMode: Text.NoWrap
                    }
                }
                InterText {
                    width: parent.width
                    visible: text.length > 0
                    text: card.modelData.description
                    fontSize: 14
                    color: Colors.textSecondary
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }
        }
    }
}

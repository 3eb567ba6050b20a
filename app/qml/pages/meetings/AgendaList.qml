import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// AgendaList over AgendaListModel: one white box (#EEEDED border, radius 12) holding the header
// row ("Agenda", the add icon for the owner), the owner's "Regenerate with AI" row and one row
// per item (title, minutes, the why-it-matters line when it differs from the title, the owner's
// circle and name), divided by 1-high lines. Which taps do anything is the model's decision.
Flickable {
    id: root
    property QtObject model
    readonly property bool owner: model ? model.isOwner : false
    readonly property QtObject rows: model ? model.rowModel : null

    contentHeight: box.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Rectangle {
        id: box
        width: root.width
        height: column.height
        color: Colors.surface
        radius: 12
        border.width: 1
        border.color: Colors.border
        clip: true

        Column {
            id: column
            width: parent.width

            Item {
                objectName: "agendaHeaderRow"
                width: parent.width
                height: 56
                InterMediumText {
                    anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    text: "Agenda"
                    fontSize: 16
                    fontWeight: 500
                    color: Colors.textPrimary
                }
                SvgIcon {
                    objectName: "agendaAddIcon"
                    visible: root.owner
                    anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    name: "0xE047"
                    size: 24
                    color: Colors.textPrimary
                }
                TapHandler { onTapped: if (root.model) root.model.tapHeader() }
            }
            Rectangle { width: parent.width - 32; x: 16; height: 1; color: Colors.border }

            Item {
                objectName: "agendaRegenerateRow"
                visible: root.owner
                width: parent.width
                height: visible ? regenerate.height + 32 + 1 : 0
                RoundRectButton {
                    id: regenerate
                    x: 16; y: 16
                    width: parent.width - 32
                    label: "Regenerate with AI"
                    backgroundColor: Colors.surface
                    borderColor: Colors.textTertiary
                    textColor: Colors.textTertiary
                    onClicked: if (root.model) root.model.tapRegenerate()
                }
                Rectangle { anchors.bottom: parent.bottom; x: 16; width: parent.width - 32; height: 1; color: Colors.border }
            }

            Repeater {
                model: root.rows
                delegate: Item {
                    id: row
                    required property int index
                    required property var modelData
                    objectName: "agendaItem" + index
                    width: column.width
                    height: itemColumn.height + 32 + (last ? 0 : 1)
                    readonly property bool last: index === root.rows.count - 1

                    Column {
                        id: itemColumn
                        x: 16; y: 16
                        width: parent.width - 32
                        Row {
                            width: parent.width
                            InterMediumText {
                                objectName: "agendaTitle" + row.index
                                width: parent.width - 75
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                wrapMode: Text.WordWrap
                                fontSize: 14
                                fontWeight: 500
                                color: Colors.textPrimary
                            }
                            InterText {
                                width: 75
                                horizontalAlignment: Text.AlignRight
                                text: row.modelData.time
                                fontSize: 14
                                color: Colors.brand
                            }
                        }
                        Item { width: 1; height: 8 }
                        InterText {
                            objectName: "agendaWhy" + row.index
                            visible: row.modelData.why.length > 0
                            width: parent.width
                            bottomPadding: 8
                            text: row.modelData.why
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            fontSize: 14
                            color: Colors.textPrimary
                        }
                        Item { width: 1; height: 8 }
                        Row {
                            visible: row.modelData.owner.length > 0
                            spacing: 8
                            Rectangle {
                                width: 20; height: 20; radius: 10
                                color: Colors.avatarFill
                                InterText {
                                    objectName: "agendaOwnerInitial" + row.index
                                    anchors.centerIn: parent
                                    text: row.modelData.initial
                                    textFormat: Text.PlainText
                                    fontSize: 12
                                    color: Colors.textPrimary
                                }
                            }
                            InterText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.modelData.owner
                                textFormat: Text.PlainText
                                fontSize: 14
                                color: Colors.textSecondary
                            }
                        }
                    }
                    Rectangle {
                        visible: !row.last
                        anchors.bottom: parent.bottom
                        x: 16; width: parent.width - 32; height: 1
                        color: Colors.border
                    }
                    TapHandler { onTapped: if (root.model) root.model.tapItem(row.index) }
                }
            }
        }
    }
}

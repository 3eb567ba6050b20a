import QtQuick
import Mirel
import "../../ui_kit"

// SpaceMoreSheet: the content of the space actions sheet: the rows of `rows` ({action, label,
// icon}, in the sheet's order), 16 at the sides and 32 above and below, each an icon (24, tinted
// #FF15272D), 8 of space and its label, with a divider 16 above and below between rows. A tap on
// a row closes the sheet answering the row's action.
Item {
    id: sheet
    property var rows: []
    property QtObject overlay

    signal chosen(string action)

    width: parent ? parent.width : implicitWidth
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        x: 16
        y: 32
        width: sheet.width - 32

        Repeater {
            model: sheet.rows
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: column.width

                Item {
                    visible: entry.index > 0
                    width: parent.width
                    height: visible ? 33 : 0
                    Rectangle {
                        y: 16
                        width: parent.width
                        height: 1
                        color: Colors.border
                    }
                }
                Item {
                    objectName: "spaceMore_" + entry.modelData.action
                    width: parent.width
                    height: 24
                    Row {
                        spacing: 8
                        SvgIcon {
                            name: entry.modelData.icon
                            size: 24
                            color: Colors.textPrimary
                        }
                        InterText {
                            anchors.verticalCenter: parent.verticalCenter
                            fontSize: 16
                            wrapMode: Text.NoWrap
                            text: entry.modelData.label
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            sheet.chosen(entry.modelData.action)
                            if (sheet.overlay)
                                sheet.overlay.close(entry.modelData.action)
                        }
                    }
                }
            }
        }
    }
}

import QtQuick
import Mirel
import "../../ui_kit"

// MeetingCardOptionsSheet: the content of a meeting card's options sheet. 16 pt around a drag
// handle (40 × 4, radius 2, #FFE0E0E0) and 16 pt below it, then one tile per row of `rows`
// ({option, label, icon, disabled}, already in the sheet's order) with a thin divider between
// tiles. A tile (padding 16 by 4) shows its icon and label; a disabled one is drawn at 40 % and
// ignores taps; any other closes the sheet answering its option's name.
Item {
    id: sheet
    property var rows: []
    property QtObject overlay


    function select(option) {
        if (overlay)
            overlay.close(option)
    }

    width: parent ? parent.width : implicitWidth
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16
        y: 16
        width: sheet.width - 32

        Item {
            width: parent.width
            height: 4 + 16
            Rectangle {
                objectName: "optionsSheetHandle"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 4
                radius: 2
                color: Colors.sheetLine
            }
        }

        Repeater {
            model: sheet.rows
            delegate: Column {
                id: tileBox
                required property var modelData
                required property int index
                width: column.width

                Rectangle {
                    // The thin divider: one device pixel (a half-point line falls between pixels
                    // and is not drawn at all).
                    objectName: "optionDivider"
                    visible: tileBox.index > 0
                    width: parent.width
                    height: 1
                    color: Colors.sheetLine
                }
                Item {
                    id: tile
                    objectName: "optionTile_" + tileBox.modelData.option
                    readonly property bool disabled: !!tileBox.modelData.disabled
                    width: parent.width
                    height: Math.max(56, label.implicitHeight + 8)
                    opacity: disabled ? 0.4 : 1

                    MouseArea {
                        anchors.fill: parent
                        enabled: !tile.disabled
                        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: sheet.select(tileBox.modelData.option)
                    }
                    SvgIcon {
                        id: icon
                        objectName: "optionIcon_" + tileBox.modelData.option
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        size: 24
                        name: tileBox.modelData.icon
                        // The frame glyph is drawn in the primary text colour.
                        color: tileBox.modelData.option === "frame" ? Colors.textPrimary : "transparent"
                    }
                    InterText {
                        id: label
                        objectName: "optionLabel_" + tileBox.modelData.option
                        x: icon.x + icon.width + 16
                        width: parent.width - x - 16
                        anchors.verticalCenter: parent.verticalCenter
                        fontSize: 16
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        color: Colors.textPrimary
                        text: tileBox.modelData.label
                    }
                }
            }
        }
    }
}

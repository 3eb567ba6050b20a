import QtQuick
import Mirel

// A white card (corner radius 16, 1-pixel light grey border, clipped) showing `items` in order,
// leaving out the empty placeholder (an item whose objectName is "emptyPlaceholder"), with a
// 1-pixel light grey divider inset 16 points at either side between consecutive items.
Rectangle {
    id: root
    default property list<Item> items
    readonly property var shown: {
        const out = [];
        for (let i = 0; i < items.length; ++i)
            if (items[i] && items[i].objectName !== "emptyPlaceholder")
                out.push(items[i]);
        return out;
    }

    radius: 16
    color: Colors.surface
    border.width: 1
    border.color: Colors.border
    clip: true
    implicitHeight: column.implicitHeight
    implicitWidth: 320

    Column {
        id: column
        width: root.width
        Repeater {
            model: root.shown.length
            delegate: Column {
                id: slot
                required property int index
                width: column.width
                Rectangle {
                    objectName: "groupDivider"
                    visible: slot.index > 0
                    x: 16
                    width: slot.width - 32
                    height: visible ? 1 : 0
                    color: Colors.border
                }
                Item {
                    id: holder
                    width: slot.width
                    height: root.shown[slot.index] ? root.shown[slot.index].implicitHeight : 0
                    Component.onCompleted: {
                        const item = root.shown[slot.index];
                        item.parent = holder;
                        item.width = Qt.binding(function() { return holder.width; });
                    }
                }
            }
        }
    }
}

import QtQuick
import Mirel
import ".."

// The rows of a kit menu: each item's label in interText 16 textPrimary, padded 20 horizontally
// and 14 vertically (at least `rowHeight` high); a click answers the item's value.
Column {
    id: rows
    property var items: []
    property QtObject entry: null
    property real rowHeight: 0
    readonly property real widestLabel: {
        let w = 0
        for (let i = 0; i < repeater.count; ++i) {
            const row = repeater.itemAt(i)
            if (row)
                w = Math.max(w, row.labelWidth)
        }
        return w
    }

    Repeater {
        id: repeater
        model: rows.items
        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            readonly property real labelWidth: label.implicitWidth + 40
            objectName: "menuItem_" + index
            width: rows.width
            height: Math.max(rows.rowHeight, label.implicitHeight + 28)
            color: mouse.pressed ? Colors.pressedOverlay : mouse.containsMouse ? "#0A15272D" : "transparent"

            InterText {
                id: label
                x: 20
                width: row.width - 40
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.label
                fontSize: 16
                color: Colors.textPrimary
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: if (rows.entry) rows.entry.close(row.modelData.value)
            }
        }
    }
}

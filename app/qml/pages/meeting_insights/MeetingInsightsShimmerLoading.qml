import QtQuick

import Mirel
// Skeletons in the order of the loaded page: pills, TL;DR, info table, text block, list and
// an extra section, in shimmering #EEEDED boxes.
Flickable {
    id: shimmer
    property bool running: visible
    contentHeight: column.implicitHeight + 32
    clip: true

    component Bone: Rectangle {
        radius: 8
        color: Colors.border
        SequentialAnimation on opacity {
            running: shimmer.running
            loops: Animation.Infinite
            NumberAnimation { from: 1.0; to: 0.45; duration: 700 }
            NumberAnimation { from: 0.45; to: 1.0; duration: 700 }
        }
    }
    component CardBone: Rectangle {
        property int lines: 3
        width: column.width
        height: 32 + lines * 22
        radius: 12
        border.width: 1
        border.color: Colors.border
        Column {
            x: 16; y: 16
            spacing: 10
            Repeater {
                model: parent.parent.lines
                delegate: Bone { width: (column.width - 32) * (index === 0 ? 0.5 : 0.9); height: 12 }
            }
        }
    }

    Column {
        id: column
        x: 16; y: 16
        width: shimmer.width - 32
        Row {
            spacing: 8
            Repeater { model: 3; delegate: Bone { width: 110; height: 28; radius: 14 } }
        }
        Item { width: 1; height: 24 }
        CardBone { objectName: "shimmerTldr"; lines: 4 }
        Item { width: 1; height: 16 }
        CardBone { lines: 2 }
        Item { width: 1; height: 24 }
        CardBone { lines: 4 }
        Item { width: 1; height: 24 }
        CardBone { lines: 3 }
        Item { width: 1; height: 24 }
        CardBone { lines: 1 }
        Item { width: 1; height: 24 }
    }
}

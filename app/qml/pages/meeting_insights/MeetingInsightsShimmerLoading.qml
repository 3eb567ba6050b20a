import QtQuick

import Mirel
import "../../ui_kit"
// Skeletons in the order of the loaded page: pills, TL;DR, info table, text block, list and
// an extra section, in #EEEDED boxes that one shimmer band crosses together.
Flickable {
    id: shimmer
    property bool running: visible && Window.window !== null && Window.window.visible
    contentHeight: column.implicitHeight + 32
    clip: true

    ShimmerPhase { id: shimmerClock; running: shimmer.running }

    component Bone: ShimmerBox {
        radius: 8
        baseColor: Colors.border
        phase: shimmerClock.phase
        span: column.width
        offset: mapToItem(column, 0, 0).x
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

import QtQuick

import Mirel
import "../../ui_kit"
// Skeletons in the order and the shape of the loaded page: the metric pills, the TL;DR card
// (title and confidence pill, two lines, the Frame button), the info table (three rows between
// inset dividers), a text block (title, divider, lines), a list (title and count badge, two
// items with their icon, text and pills) and an extra section (title and chevron), in #EEEDED
// boxes that one shimmer band crosses together.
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
    // The cards' own look: white, a 1 px #EEEDED border, radius 12.
    component CardBone: Rectangle {
        width: column.width
        radius: 12
        color: Colors.surface
        border.width: 1
        border.color: Colors.border
    }
    component Divider: Rectangle { x: 16; width: column.width - 32; height: 1; color: Colors.border }
    // A row of the info table: the label at the start, its value at the end, padded 16 by 10.
    component InfoRowBone: Item {
        property real labelWidth: 140
        property real valueWidth: 28
        width: column.width
        height: 48
        Bone { x: 16; anchors.verticalCenter: parent.verticalCenter; width: parent.labelWidth; height: 14; radius: 7 }
        Bone { x: parent.width - 16 - width; anchors.verticalCenter: parent.verticalCenter; width: parent.valueWidth; height: 28; radius: 14 }
    }
    // An item of a list: its icon, 12, the text and below it the owner and due pills.
    component ListItemBone: Row {
        spacing: 12
        Bone { width: 20; height: 20; radius: 6 }
        Column {
            spacing: 8
            Bone { width: column.width - 32 - 32; height: 14; radius: 7 }
            Row {
                spacing: 8
                Bone { width: 96; height: 24; radius: 12 }
                Bone { width: 84; height: 24; radius: 12 }
            }
        }
    }

    Column {
        id: column
        x: 16; y: 16
        width: shimmer.width - 32
        Row {
            objectName: "shimmerPills"
            spacing: 8
            Repeater { model: [112, 72, 92]; delegate: Bone { required property int modelData; width: modelData; height: 26; radius: 13 } }
        }
        Item { width: 1; height: 24 }
        CardBone {
            objectName: "shimmerTldr"
            height: tldr.implicitHeight + 32
            Column {
                id: tldr
                x: 16; y: 16
                width: parent.width - 32
                spacing: 8
                Item {
                    width: tldr.width
                    height: 26
                    Bone { anchors.verticalCenter: parent.verticalCenter; width: 56; height: 18; radius: 6 }
                    Bone { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; width: 128; height: 26; radius: 13 }
                }
                Bone { width: tldr.width; height: 14; radius: 7 }
                Bone { width: tldr.width * 0.7; height: 14; radius: 7 }
                Bone { width: 88; height: 34; radius: 17 }
            }
        }
        Item { width: 1; height: 16 }
        CardBone {
            objectName: "shimmerInfoTable"
            height: info.implicitHeight
            Column {
                id: info
                width: parent.width
                InfoRowBone { labelWidth: 170; valueWidth: 20 }
                Divider {}
                InfoRowBone { labelWidth: 96; valueWidth: 64 }
                Divider {}
                InfoRowBone { labelWidth: 48; valueWidth: 20 }
            }
        }
        Item { width: 1; height: 24 }
        CardBone {
            objectName: "shimmerText"
            height: text.implicitHeight + 32
            Column {
                id: text
                x: 16; y: 16
                width: parent.width - 32
                Bone { width: 96; height: 18; radius: 6 }
                Item { width: 1; height: 12 }
                Rectangle { width: text.width; height: 1; color: Colors.border }
                Item { width: 1; height: 16 }
                Column {
                    spacing: 10
                    Bone { width: text.width * 0.9; height: 14; radius: 7 }
                    Bone { width: text.width * 0.8; height: 14; radius: 7 }
                    Bone { width: text.width * 0.6; height: 14; radius: 7 }
                }
            }
        }
        Item { width: 1; height: 24 }
        CardBone {
            objectName: "shimmerList"
            height: list.implicitHeight + 32
            Column {
                id: list
                x: 16; y: 16
                width: parent.width - 32
                spacing: 8
                Item {
                    width: list.width
                    height: 28
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Bone { width: 104; height: 18; radius: 6 }
                        Bone { width: 20; height: 20; radius: 10 }
                    }
                    Bone { anchors.right: parent.right; width: 28; height: 28; radius: 14 }
                }
                ListItemBone {}
                ListItemBone {}
            }
        }
        Item { width: 1; height: 24 }
        CardBone {
            objectName: "shimmerSection"
            height: 56
            Bone { x: 16; anchors.verticalCenter: parent.verticalCenter; width: 140; height: 18; radius: 6 }
            Bone { x: parent.width - 16 - 24; anchors.verticalCenter: parent.verticalCenter; width: 24; height: 24; radius: 6 }
        }
        Item { width: 1; height: 24 }
    }
}

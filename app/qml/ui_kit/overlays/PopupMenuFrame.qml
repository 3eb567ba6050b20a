import QtQuick
import Mirel
import ".."

// The popup menu over the navigator's screen: placed at `position` ({left, top, right, bottom}
// from the overlay's edges) by KitOverlays.popupMenuPlacement; radius 16 without a side, rows 48
// high, 112 to 280 wide in steps of 56; a tap outside closes it without a value.
Item {
    id: frame
    objectName: "popupMenuFrame"
    required property QtObject entry
    readonly property var props: entry ? entry.properties : ({})
    readonly property real menuWidth: Math.max(112, Math.min(280, Math.ceil(rows.widestLabel / 56) * 56))
    readonly property real menuHeight: Math.min(rows.height + 16, frame.height - 16)
    readonly property rect place: KitOverlays.popupMenuPlacement(props.position || ({}), frame.width, frame.height,
                                                                 menuWidth, menuHeight)

    OverlayBarrier { entry: frame.entry }

    KitShadow {
        target: card
        radius: card.radius
        shadows: [{color: "#26000000", dx: 0, dy: 2, blur: 6, spread: 2}, {color: "#4D000000", dx: 0, dy: 1, blur: 2, spread: 0}]
    }

    Rectangle {
        id: card
        objectName: "popupMenu"
        x: frame.place.x
        y: frame.place.y
        width: frame.menuWidth
        height: frame.menuHeight
        radius: 16
        color: Colors.surface
        clip: true

        Flickable {
            anchors.fill: parent
            contentHeight: rows.height + 16
            boundsBehavior: Flickable.StopAtBounds
            MenuRows {
                id: rows
                y: 8
                width: card.width
                rowHeight: 48
                items: frame.props.items || []
                entry: frame.entry
            }
        }
    }
}

import QtQuick
import Mirel
import ".."

// The dropdown menu as a plain overlay entry (no navigator): a transparent full-window layer that
// closes it without a value when tapped, and the menu card at the place C++ computed (`menu`:
// x, y, width 220): white, radius 16, elevation shadow, at most 320 high, rows in a list padded
// 6 vertically.
Item {
    id: frame
    objectName: "dropdownMenuFrame"
    required property QtObject entry
    readonly property var props: entry ? entry.properties : ({})
    readonly property var menu: props.menu || ({x: 0, y: 0, width: 220, height: 0})

    OverlayBarrier { entry: frame.entry }

    KitShadow {
        target: card
        radius: card.radius
        shadows: [{color: Colors.shadowNear, dx: 0, dy: 5, blur: 10, spread: 0}, {color: Colors.shadowFar, dx: 0, dy: 3, blur: 14, spread: 2}]
    }

    Rectangle {
        id: card
        objectName: "dropdownMenu"
        x: frame.menu.x
        y: frame.menu.y
        width: frame.menu.width
        height: Math.min(320, rows.height + 12)
        radius: 16
        color: Colors.surface
        clip: true

        Flickable {
            id: list
            anchors.fill: parent
            contentHeight: rows.height + 12
            boundsBehavior: Flickable.StopAtBounds
            MenuRows {
                id: rows
                y: 6
                width: list.width
                items: frame.props.items || []
                entry: frame.entry
            }
        }
    }
}

import QtQuick
import Mirel
import ".."

// A plain snack bar across the bottom of the window (showSnackBarInfo, showSnackBarError): the
// message (plain text, Mont 14 pt, white) with 16 pt at the sides and 14 above and below, on the
// framework's snack-bar fill #FF2B3133, or #FFF44336 for an error. It rises in 250 ms from the
// bottom edge, or from the top of the bottom bar of the page in front (the item the page names
// `snackBarAbove`, as a scaffold keeps its snack bar above its bottom bar), so that it never
// covers that bar's buttons. A floating bar (`floating`) is a card 15 pt in from the sides with
// corners rounded 4 that stands 10 pt above that edge, or above the newest bottom sheet's top
// edge, so that it never covers a sheet's buttons.
Item {
    id: frame
    objectName: "messengerSnackBarFrame"
    required property QtObject entry
    readonly property bool error: entry ? entry.properties.error === true : false
    readonly property bool floating: entry ? entry.properties.floating === true : false
    // The top of the bottom bar of the page in front of the window's page stack, in this frame;
    // the frame's foot when the page names none.
    function pageFloor() {
        const window = frame.Window.window
        let level = window && window.contentItem ? [window.contentItem] : []
        for (let depth = 0; depth < 4 && level.length > 0; ++depth) {
            let next = []
            for (const item of level) {
                if (!item)
                    continue
                if (item.objectName === "pageStack" && item.currentItem) {
                    const host = item.currentItem
                    const page = host.content !== undefined ? host.content : host
                    const above = page ? page.snackBarAbove : null
                    if (!above || !above.visible)
                        return frame.height
                    return Math.min(frame.height, frame.mapFromItem(above, 0, 0).y)
                }
                const children = item.children || []
                for (let i = 0; i < children.length; ++i)
                    next.push(children[i])
            }
            level = next
        }
        return frame.height
    }
    // The lowest edge the bar may reach: the page's bottom bar and, for a floating bar, the top of
    // the newest bottom sheet under it.
    readonly property real floor: {
        let floor = Math.min(frame.height, frame.pageFloor())
        const layer = frame.parent ? frame.parent.parent : null
        if (!frame.floating || !layer || !layer.slots)
            return floor
        for (const slot of layer.slots) {
            const other = slot.item
            if (other && other !== frame && other.floatAbove !== undefined && slot.z < (frame.parent ? frame.parent.z : 0))
                floor = Math.min(floor, other.floatAbove)
        }
        return floor
    }

    property real rise: 0
    NumberAnimation on rise {
        from: 0
        to: 1
        duration: 250
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1]
    }

    // A plain bar rises out of its floor line: nothing of it shows below, over the page's bar.
    Item {
        width: frame.width
        height: frame.floating ? frame.height : frame.floor
        clip: !frame.floating
        Rectangle {
            id: bar
            objectName: "messengerSnackBar"
            x: frame.floating ? 15 : 0
            width: frame.floating ? frame.width - 30 : frame.width
            height: Math.max(48, text.implicitHeight + 28)
            y: frame.floor - frame.rise * (frame.floating ? height + 10 : height)
            radius: frame.floating ? 4 : 0
            color: frame.error ? Colors.error : "#FF2B3133"
            MouseArea { anchors.fill: parent } // the bar takes its clicks

            MontText {
                id: text
                objectName: "messengerSnackBarText"
                x: 16
                width: bar.width - 32
                anchors.verticalCenter: parent.verticalCenter
                text: frame.entry ? frame.entry.properties.message || "" : ""
                fontSize: 14
                color: Colors.textOnColor
            }
        }
    }
}

import QtQuick
import Mirel
import ".."

// A plain snack bar across the bottom of the window (showSnackBarInfo, showSnackBarError): the
// message (plain text, Mont 14 pt, white) with 16 pt at the sides and 14 above and below, on the
// framework's snack-bar fill #FF2B3133, or #FFF44336 for an error. It rises from the bottom edge
// in 250 ms. A floating bar (`floating`) is a card 15 pt in from the sides with corners rounded 4
// that stands 10 pt above the bottom, or above the newest bottom sheet's top edge, so that it
// never covers a sheet's buttons.
Item {
    id: frame
    objectName: "messengerSnackBarFrame"
    required property QtObject entry
    readonly property bool error: entry ? entry.properties.error === true : false
    readonly property bool floating: entry ? entry.properties.floating === true : false
    // The lowest edge a floating bar may reach: the top of the newest bottom sheet under it.
    readonly property real floor: {
        let floor = frame.height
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

    Rectangle {
        id: bar
        objectName: "messengerSnackBar"
        x: frame.floating ? 15 : 0
        width: frame.floating ? frame.width - 30 : frame.width
        height: Math.max(48, text.implicitHeight + 28)
        y: frame.floating ? frame.floor - frame.rise * (height + 10) : frame.height - frame.rise * height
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

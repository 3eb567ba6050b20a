import QtQuick
import Mirel
import ".."

// A plain snack bar across the bottom of the window (showSnackBarInfo, showSnackBarError): the
// message (plain text, Mont 14 pt, white) with 16 pt at the sides and 14 above and below, on the
// framework's snack-bar fill #FF2B3133, or #FFF44336 for an error. It rises from the bottom edge
// in 250 ms.
Item {
    id: frame
    objectName: "messengerSnackBarFrame"
    required property QtObject entry
    readonly property bool error: entry ? entry.properties.error === true : false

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
        x: 0
        width: frame.width
        height: Math.max(48, text.implicitHeight + 28)
        y: frame.height - frame.rise * height
        color: frame.error ? "#FFF44336" : "#FF2B3133"
        MouseArea { anchors.fill: parent } // the bar takes its clicks

        MontText {
            id: text
            objectName: "messengerSnackBarText"
            x: 16
            width: bar.width - 32
            anchors.verticalCenter: parent.verticalCenter
            text: frame.entry ? frame.entry.properties.message || "" : ""
            fontSize: 14
            color: "#FFFFFFFF"
        }
    }
}

import QtQuick
import Mirel
import QtQuick.Controls.Basic
import QtQuick.Controls.Basic.impl

// The kit's small activity indicator: a busy indicator of the given size in one colour, running
// while visible. The Basic indicator sizes its dots as a twelfth of its side, rounded down, so
// below 12 pt it drew nothing (the snack bar's 10 pt spinner, the bot chip's 8 pt one): a smaller
// spinner is drawn at 12 pt and scaled down to its size.
BusyIndicator {
    id: spinner
    property color color: Colors.textOnColor

    implicitWidth: 20
    implicitHeight: 20
    padding: 0
    running: visible
    palette.dark: color

    contentItem: Item {
        readonly property real side: Math.min(width, height)
        BusyIndicatorImpl {
            objectName: "kitSpinnerDots"
            readonly property real drawn: Math.max(12, parent.side)
            anchors.centerIn: parent
            width: drawn
            height: drawn
            scale: parent.side > 0 ? parent.side / drawn : 0
            pen: spinner.palette.dark
            fill: spinner.palette.dark
            running: spinner.running
            opacity: spinner.running ? 1 : 0
            Behavior on opacity { OpacityAnimator { duration: 250 } }
        }
    }
}

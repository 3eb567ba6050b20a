import QtQuick

import Mirel
// The inline progress widget (`loader(colour, size)`): a square box of `size` (12 unless told)
// holding an iOS-style activity indicator of radius `size` in `color`, centred. As on iOS the
// indicator's ticks reach `size` from the centre, past the box.
Item {
    id: root
    property color color: Colors.inkBlack
    property real size: 12
    // Runs only while shown in a shown window.
    property bool running: visible && Window.window !== null && Window.window.visible

    implicitWidth: size
    implicitHeight: size

    // Eight ticks from a third of the radius to the radius, the brightest turning once a second.
    readonly property var tickAlphas: [47, 47, 47, 47, 72, 106, 152, 200]
    property real step: 0

    NumberAnimation on step {
        running: root.running
        loops: Animation.Infinite
        from: 0
        to: 8
        duration: 1000
    }

    Repeater {
        model: 8
        delegate: Rectangle {
            required property int index
            readonly property real radius_: root.size
            width: 2 * radius_ / 10
            height: radius_ - radius_ / 3
            radius: width / 2
            x: root.width / 2 - width / 2
            y: root.height / 2 - radius_
            color: Qt.rgba(root.color.r, root.color.g, root.color.b,
                           root.color.a * root.tickAlphas[(index - Math.floor(root.step) + 16) % 8] / 255)
            transform: Rotation {
                origin.x: width / 2
                origin.y: radius_
                angle: index * 45
            }
        }
    }
}

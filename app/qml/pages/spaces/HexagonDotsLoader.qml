import QtQuick

import Mirel
// A loading indicator: six dots on the corners of a hexagon, lit one after the other.
Item {
    id: root
    property real size: 40
    property color color: Colors.inkBlack
    // Turns only while shown in a shown window.
    property bool running: visible && Window.window !== null && Window.window.visible
    property int lit: 0

    implicitWidth: size
    implicitHeight: size

    Timer {
        interval: 120
        repeat: true
        running: root.running
        onTriggered: root.lit = (root.lit + 1) % 6
    }

    Repeater {
        model: 6
        delegate: Rectangle {
            required property int index
            readonly property real angle: Math.PI / 3 * index - Math.PI / 2
            readonly property real dot: root.size / 6
            width: dot
            height: dot
            radius: dot / 2
            color: root.color
            x: root.size / 2 + Math.cos(angle) * (root.size / 2 - dot / 2) - dot / 2
            y: root.size / 2 + Math.sin(angle) * (root.size / 2 - dot / 2) - dot / 2
            opacity: ((index - root.lit + 6) % 6) === 0 ? 1 : 0.3
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }
}

import QtQuick

import Mirel
// An 8-point dot with a halo that grows from 8 to 16 points and fades while `pulsing`
// (900 ms each way) and its window is on screen; still, the halo rests at its smallest.
Item {
    id: root
    property color color: Colors.recording
    property bool pulsing: false
    property real t: 0
    readonly property bool onScreen: Window.visibility !== Window.Hidden
    width: 16
    height: 16

    SequentialAnimation on t {
        running: root.pulsing && root.onScreen
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 900 }
        NumberAnimation { from: 1; to: 0; duration: 900 }
        onRunningChanged: if (!running) root.t = 0
    }

    Rectangle {
        objectName: "halo"
        anchors.centerIn: parent
        width: 8 + 8 * root.t
        height: width
        radius: width / 2
        color: root.color
        opacity: (1 - root.t) * 0.4
    }
    Rectangle {
        anchors.centerIn: parent
        width: 8
        height: 8
        radius: 4
        color: root.color
    }
}

import QtQuick

import Mirel
// AudioWaveWidget: five thin white bars that pulse on their own (the recording button's mark).
// The outer two grow from 6 to 12 pt over 1200 ms, the inner three from 2 to 20 pt over 700,
// 800 and 900 ms, and back; the bars stay centred on the row's middle line.
Row {
    id: root

    readonly property var durations: [1200, 700, 800, 900, 1200]
    // Animates only while shown in a shown window.
    readonly property bool running: visible && Window.window !== null && Window.window.visible

    height: 20
    Repeater {
        model: 5
        Item {
            id: slot
            required property int index
            readonly property bool edge: index === 0 || index === 4
            readonly property real low: edge ? 6 : 2
            readonly property real high: edge ? 12 : 20
            property real barHeight: low
            width: 1.5 + 1.5 + 1.5
            height: root.height
            Rectangle {
                objectName: "audioWaveBar_" + slot.index
                x: 1.5
                y: (slot.height - height) / 2
                width: 1.5
                height: slot.barHeight
                radius: 1.5
                color: Colors.surface
            }
            SequentialAnimation on barHeight {
                running: root.running
                loops: Animation.Infinite
                NumberAnimation {
                    from: slot.low; to: slot.high; duration: root.durations[slot.index]
                    easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
                }
                NumberAnimation {
                    from: slot.high; to: slot.low; duration: root.durations[slot.index]
                    easing.type: Easing.BezierSpline; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
                }
            }
        }
    }
}

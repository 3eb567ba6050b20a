import QtQuick

import Mirel
// AnimatedWaveformWidget: a 24 × 24 badge of five bars that pulse on their own in `color`; each
// bar grows from half its peak to its peak and back, centred on the badge's middle line.
Item {
    id: root

    property color color: Colors.brand
    // Animates only while shown in a shown window.
    readonly property bool running: visible && Window.window !== null && Window.window.visible

    readonly property var durations: [500, 400, 300, 400, 500]
    readonly property var peaks: [6.67, 16.67, 13.33, 6.67, 10.0]
    readonly property var bases: [6.67, 1.67, 3.33, 6.67, 5.0]
    readonly property var lefts: [2.0, 5.5, 9.0, 12.5, 16.0]

    implicitWidth: 24
    implicitHeight: 24
    width: 24
    height: 24

    Rectangle {
        objectName: "waveformBadge"
        anchors.fill: parent
        radius: 4.36
        color: "#FFFAF8F8"
    }

    Item {
        anchors.centerIn: parent
        width: 20
        height: 20
        Repeater {
            model: 5
            Rectangle {
                id: bar
                required property int index
                readonly property real peak: root.peaks[index]
                property real barHeight: peak / 2
                objectName: "waveformBar_" + index
                x: root.lefts[index]
                y: root.bases[index] + (peak - barHeight) / 2
                width: 2
                height: barHeight
                radius: 1
                color: root.color

                SequentialAnimation on barHeight {
                    running: root.running
                    loops: Animation.Infinite
                    NumberAnimation {
                        from: bar.peak / 2; to: bar.peak; duration: root.durations[bar.index]
                        easing.type: Easing.BezierSpline; easing.bezierCurve: [0.445, 0.05, 0.55, 0.95, 1, 1]
                    }
                    // The same curve run backwards.
                    NumberAnimation {
                        from: bar.peak; to: bar.peak / 2; duration: root.durations[bar.index]
                        easing.type: Easing.BezierSpline; easing.bezierCurve: [0.45, 0.05, 0.555, 0.95, 1, 1]
                    }
                }
            }
        }
    }
}

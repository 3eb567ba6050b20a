import QtQuick

import Mirel
// The shared loading skeleton (`loadingWidget`): padding 8; a 10 pt gap, then bars 120, 240 and
// 100 pt wide, each 8 pt high with radius 10 and a 10 pt margin below, 5 pt apart, start-aligned.
// A shimmer runs across them: #B3F5F1F1 with a #99D3CFCF band sweeping from left to right on
// an ease-in-out-sine curve.
Item {
    id: root
    // The shimmer runs only while the skeleton is shown in a shown window.
    property bool running: visible && Window.window !== null && Window.window.visible
    readonly property color baseColor: Colors.shimmerBase
    readonly property color highlightColor: Colors.shimmerHighlight
    readonly property real band: 240 // the shimmer spans the widest bar

    // -1: the band left of the bars; 1: right of them.
    property real phase: -1

    implicitWidth: column.implicitWidth + 16
    implicitHeight: column.implicitHeight + 16

    NumberAnimation on phase {
        running: root.running
        loops: Animation.Infinite
        from: -1
        to: 1
        duration: 1500
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.445, 0.05, 0.55, 0.95, 1, 1]
        onRunningChanged: if (!running) root.phase = -1
    }

    component Bar: Rectangle {
        id: bar
        property real barWidth
        width: barWidth
        height: 8
        radius: 10
        // The band's stops in the shimmer's width, carried into this bar's own width (kept in 0..1).
        function at(p) { return Math.max(0, Math.min(1, (p + root.phase) * root.band / bar.barWidth)) }
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: bar.at(0.35); color: root.baseColor }
            GradientStop { position: bar.at(0.5); color: root.highlightColor }
            GradientStop { position: bar.at(0.65); color: root.baseColor }
        }
    }

    Column {
        id: column
        x: 8
        y: 8
        Item { width: 1; height: 10 }
        Bar { objectName: "shimmerBar1"; barWidth: 120 }
        Item { width: 1; height: 10 + 5 }
        Bar { objectName: "shimmerBar2"; barWidth: 240 }
        Item { width: 1; height: 10 + 5 }
        Bar { objectName: "shimmerBar3"; barWidth: 100 }
        Item { width: 1; height: 10 }
    }
}

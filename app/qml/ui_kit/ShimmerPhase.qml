import QtQuick

// The shimmer's clock for one skeleton: `phase` runs from -1 to 1 every 1.5 s on an
// ease-in-out-sine curve, only while `running`, which a skeleton binds to its own visibility, so
// nothing animates while the skeleton is hidden or its window is not shown.
QtObject {
    id: clock
    property bool running: false
    property real phase: -1
    property NumberAnimation animation: NumberAnimation {
        target: clock
        property: "phase"
        running: clock.running
        loops: Animation.Infinite
        from: -1
        to: 1
        duration: 1500
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.445, 0.05, 0.55, 0.95, 1, 1]
        onRunningChanged: if (!running) clock.phase = -1
    }
}

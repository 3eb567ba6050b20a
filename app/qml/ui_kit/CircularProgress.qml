import QtQuick
import Mirel
import QtQuick.Shapes

// An indeterminate circular progress indicator: an arc of `strokeWidth` in `color` that grows,
// shrinks and turns, inside a square of the item's size, in the app's progress colour unless
// `color` is given. Runs while shown in a shown window.
Item {
    id: root
    property color color: Colors.progressIndicator
    property real strokeWidth: 4
    property bool running: visible && Window.window !== null && Window.window.visible

    implicitWidth: 36
    implicitHeight: 36

    // The arc's tail and head in degrees, grown and shrunk in turn while the whole turns.
    property real head: 0
    property real tail: 0

    SequentialAnimation {
        running: root.running
        loops: Animation.Infinite
        ParallelAnimation {
            NumberAnimation { target: root; property: "head"; from: 10; to: 280; duration: 667; easing.type: Easing.Bezier; easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1] }
            NumberAnimation { target: root; property: "tail"; from: 0; to: 0; duration: 667 }
        }
        ParallelAnimation {
            NumberAnimation { target: root; property: "head"; from: 280; to: 290; duration: 667 }
            NumberAnimation { target: root; property: "tail"; from: 0; to: 280; duration: 667; easing.type: Easing.Bezier; easing.bezierCurve: [0.4, 0, 0.2, 1, 1, 1] }
        }
    }

    Shape {
        id: arc
        anchors.fill: parent
        RotationAnimator on rotation {
            running: root.running
            loops: Animation.Infinite
            from: 0
            to: 360
            duration: 1568
        }
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: arc.width / 2
                centerY: arc.height / 2
                radiusX: Math.max(0, arc.width / 2 - root.strokeWidth / 2)
                radiusY: Math.max(0, arc.height / 2 - root.strokeWidth / 2)
                startAngle: root.tail - 90
                sweepAngle: Math.max(1, root.head - root.tail)
            }
        }
    }
}

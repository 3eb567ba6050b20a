import QtQuick
import Mirel
import QtQuick.Shapes

// A determinate ring: the track all round, the value arc from the top, clockwise.
Item {
    id: root
    property real value: 0          // 0..1
    property real strokeWidth: 3
    property color trackColor: Colors.border
    property color valueColor: Colors.metric
    implicitWidth: 24
    implicitHeight: 24

    Shape {
        id: shape
        anchors.fill: parent
        readonly property real radius: Math.max(0, Math.min(width, height) / 2 - root.strokeWidth / 2)
        ShapePath {
            strokeColor: root.trackColor
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            PathAngleArc { centerX: shape.width / 2; centerY: shape.height / 2; radiusX: shape.radius; radiusY: shape.radius; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: root.valueColor
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: shape.width / 2; centerY: shape.height / 2; radiusX: shape.radius; radiusY: shape.radius
                startAngle: -90; sweepAngle: 360 * Math.max(0, Math.min(1, root.value))
            }
        }
    }
}

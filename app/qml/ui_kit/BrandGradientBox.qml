import QtQuick
import QtQuick.Shapes
import Mirel

// A rounded box filled with the brand gradient: `brand` to `brandGradientEnd` from the top-left to
// the bottom-right corner, stops 0.8 and 0.99 (the toast's and the notification snack bar's card).
Shape {
    id: box
    property real radius: 12
    readonly property real r: Math.min(radius, width / 2, height / 2)

    ShapePath {
        strokeWidth: -1
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: box.width
            y2: box.height
            GradientStop { position: 0.8; color: Colors.brand }
            GradientStop { position: 0.99; color: Colors.brandGradientEnd }
        }
        startX: box.r
        startY: 0
        PathLine { x: box.width - box.r; y: 0 }
        PathArc { x: box.width; y: box.r; radiusX: box.r; radiusY: box.r }
        PathLine { x: box.width; y: box.height - box.r }
        PathArc { x: box.width - box.r; y: box.height; radiusX: box.r; radiusY: box.r }
        PathLine { x: box.r; y: box.height }
        PathArc { x: 0; y: box.height - box.r; radiusX: box.r; radiusY: box.r }
        PathLine { x: 0; y: box.r }
        PathArc { x: box.r; y: 0; radiusX: box.r; radiusY: box.r }
    }
}

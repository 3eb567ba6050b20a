import QtQuick
import Mirel
import "../../ui_kit"

// The live sections' green dot (8 pt) with its soft glow of the same green at 40 % (blur 4,
// spread 1): rings out to 9 pt from its centre whose stacked alphas follow the blurred edge.
// Plain shapes, so every renderer draws it, once.
Item {
    id: dot
    implicitWidth: 8
    implicitHeight: 8

    Repeater {
        model: [[9, 0.04], [8, 0.0625], [7, 0.133], [6, 0.231], [5, 0.333]]
        Rectangle {
            required property var modelData
            x: dot.width / 2 - modelData[0]
            y: dot.height / 2 - modelData[0]
            width: 2 * modelData[0]
            height: width
            radius: modelData[0]
            color: Qt.alpha(Colors.success, modelData[1])
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Colors.success
    }
}

import QtQuick

// Scales its content up and down for as long as `running` and shown in a shown window: 600 ms each
// way on the ease-in-out curve (0.42, 0, 0.58, 1), between `minScale` and `maxScale`.
Item {
    id: root
    default property alias content: holder.data
    property bool running: true
    property real minScale: 0.85
    property real maxScale: 1.1

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        objectName: "pulsingHolder"
        anchors.fill: parent
        transformOrigin: Item.Center
        scale: root.minScale

        SequentialAnimation on scale {
            running: root.running && root.visible && root.Window.window !== null && root.Window.window.visible
            loops: Animation.Infinite
            NumberAnimation {
                from: root.minScale; to: root.maxScale; duration: 600
                easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
            }
            NumberAnimation {
                from: root.maxScale; to: root.minScale; duration: 600
                easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
            }
        }
    }
}

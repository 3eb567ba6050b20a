import QtQuick
import Mirel
import "../../ui_kit"

// The calendar page's loading placeholder: one header bar and two tile shapes (corners 12, each
// with an icon square), pulsing while shown in a shown window.
Column {
    id: root
    objectName: "syncCalendarShimmer"
    readonly property color bone: Colors.border
    spacing: 12

    QtObject {
        id: pulse
        property real value: 1
    }
    SequentialAnimation {
        running: root.visible && root.Window.window !== null && root.Window.window.visible
        loops: Animation.Infinite
        NumberAnimation { target: pulse; property: "value"; from: 1; to: 0.45; duration: 700; easing.type: Easing.InOutQuad }
        NumberAnimation { target: pulse; property: "value"; from: 0.45; to: 1; duration: 700; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running) pulse.value = 1
    }

    Rectangle {
        width: 140
        height: 16
        radius: 6
        color: root.bone
        opacity: pulse.value
    }
    Repeater {
        model: 2
        delegate: Rectangle {
            width: root.width
            height: 64
            radius: 12
            color: Colors.surface
            border.width: 1
            border.color: root.bone
            Rectangle {
                id: square
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: 6
                color: root.bone
                opacity: pulse.value
            }
            Rectangle {
                anchors { left: square.right; leftMargin: 12; verticalCenter: parent.verticalCenter }
                width: parent.width * 0.45
                height: 14
                radius: 6
                color: root.bone
                opacity: pulse.value
            }
        }
    }
}

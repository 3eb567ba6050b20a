import QtQuick
import Mirel
import "../../ui_kit"

// SpacesCardShimmer: the placeholder of one space card (white, radius 24): grey boxes where the
// title row, two text lines, the momentum bar and the footer go, pulsing while `running`.
Rectangle {
    id: shimmer
    property bool running: true
    readonly property color base: Colors.border

    implicitWidth: 360
    implicitHeight: bones.implicitHeight + 32
    radius: 24
    color: Colors.surface

    component Bone: Rectangle {
        radius: 6
        color: shimmer.base
        opacity: pulse.value
    }

    QtObject {
        id: pulse
        property real value: 1
    }
    SequentialAnimation {
        // Pulses only while shown in a shown window.
        running: shimmer.running && shimmer.visible && shimmer.Window.window !== null && shimmer.Window.window.visible
        loops: Animation.Infinite
        NumberAnimation { target: pulse; property: "value"; from: 1; to: 0.45; duration: 700; easing.type: Easing.InOutQuad }
        NumberAnimation { target: pulse; property: "value"; from: 0.45; to: 1; duration: 700; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running) pulse.value = 1
    }

    Column {
        id: bones
        x: 16
        y: 16
        width: shimmer.width - 32
        spacing: 12
        Row {
            width: parent.width
            spacing: 12
            Bone { width: parent.width * 0.5; height: 18 }
            Bone { width: 64; height: 18; radius: 9 }
        }
        Bone { width: parent.width; height: 14 }
        Bone { width: parent.width * 0.7; height: 14 }
        Bone { width: parent.width; height: 4; radius: 2 }
        Row {
            width: parent.width
            spacing: 12
            Bone { width: 96; height: 14 }
            Bone { width: 80; height: 14 }
        }
    }
}

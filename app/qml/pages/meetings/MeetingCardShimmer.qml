import QtQuick
import Mirel
import "../../ui_kit"

// MeetingCardShimmer: the skeleton of one meeting card: the card's bordered box (radius 12) with
// light grey boxes where the title, the time row and a pill go, shimmering while `running`.
Rectangle {
    id: shimmer
    property bool running: true
    readonly property color base: Colors.border

    implicitWidth: 360
    implicitHeight: 112
    radius: 12
    color: Colors.surface
    border.width: 1
    border.color: Colors.border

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
        x: 16
        y: 16
        width: shimmer.width - 32
        spacing: 10
        Row {
            width: parent.width
            spacing: 12
            Bone { width: parent.width - 36; height: 18 }
            Bone { width: 24; height: 18 }
        }
        Bone { width: parent.width * 0.55; height: 14 }
        Bone { width: 120; height: 28; radius: 14 }
    }
}

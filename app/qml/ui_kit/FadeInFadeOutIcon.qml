import QtQuick
import Mirel

// FadeInFadeOutIcon: an 8 pt dot in `color` that fades from 0.1 to 1 and back, 1 s each way
// (cubic 0.42, 0, 0.58, 1), for as long as it shows.
Item {
    id: root
    property color color: Colors.danger
    // Animates only while shown in a shown window.
    readonly property bool running: visible && Window.window !== null && Window.window.visible

    implicitWidth: 8
    implicitHeight: 8

    SvgIcon {
        id: dot
        objectName: "fadeInFadeOutDot"
        anchors.fill: parent
        size: 8
        name: "0xE163"
        color: root.color
        opacity: 0.1

        SequentialAnimation on opacity {
            running: root.running
            loops: Animation.Infinite
            NumberAnimation {
                from: 0.1
                to: 1.0
                duration: 1000
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.42, 0, 0.58, 1.0, 1, 1]
            }
            NumberAnimation {
                from: 1.0
                to: 0.1
                duration: 1000
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.42, 0, 0.58, 1.0, 1, 1]
            }
        }
    }
}

import QtQuick
import Mirel

// loaderLine(show): 1 pt high either way, so the layout does not move when loading starts or
// ends. While `show`, the brand gradient (as the line's #FFEEEDED modulates it) sweeps left to
// right once a second, its start colour filling the line left of the sweep; otherwise the plain
// line (LinePlaceHolder).
Item {
    id: root
    property bool show: true

    width: parent ? parent.width : implicitWidth
    implicitHeight: 1
    height: 1

    LinePlaceHolder {
        objectName: "linePlaceHolder"
        width: root.width
        visible: !root.show
    }

    Rectangle {
        id: line
        objectName: "loaderLine"
        visible: root.show
        width: root.width
        height: 1
        clip: true
        readonly property var colors: KitCards.loaderLineColors()
        property real progress: 0
        color: colors.start

        Rectangle {
            objectName: "loaderLineSweep"
            x: line.progress * line.width
            width: line.width
            height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: line.colors.start }
                GradientStop { position: 1; color: line.colors.end }
            }
        }

        NumberAnimation on progress {
            running: root.show && root.visible && root.Window.window !== null && root.Window.window.visible
            from: 0
            to: 1
            duration: 1000
            loops: Animation.Infinite
        }
    }
}

import QtQuick
import Mirel
import "../../ui_kit"

// The round selection tick of a meeting row: filled blue with a white check when selected, a grey
// ring otherwise; the look changes over 200 ms. A tap anywhere in the circle emits tapped().
Rectangle {
    id: root

    property bool selected: false
    property real size: 24
    signal tapped()

    width: size
    height: size
    radius: size / 2
    color: selected ? Colors.accent : "transparent"
    border.width: 1.5
    border.color: selected ? Colors.accent : Colors.inputBorder
    Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    SvgIcon {
        objectName: "selectionTick"
        anchors.centerIn: parent
        name: "0xE156"
        size: root.size * 0.6
        color: Colors.textOnColor
        opacity: root.selected ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}

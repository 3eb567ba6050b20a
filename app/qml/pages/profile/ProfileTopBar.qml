import QtQuick
import Mirel
import "../../ui_kit"

// The app bar of the profile pages: a back button, the title, and optionally an icon action at
// the right.
Rectangle {
    id: root
    property string title
    property string actionIcon
    signal back()
    signal action()

    height: 56
    color: Colors.surface

    Item {
        objectName: "topBarBack"
        anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
        width: 48; height: 48
        SvgIcon { anchors.centerIn: parent; name: "0xE093"; size: 20; color: Colors.textPrimary }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.back() }
    }
    InterMediumText {
        objectName: "topBarTitle"
        anchors.centerIn: parent
        text: root.title
        fontSize: 16
        color: Colors.textPrimary
    }
    Item {
        objectName: "topBarAction"
        visible: root.actionIcon.length > 0
        anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
        width: 48; height: 48
        SvgIcon { anchors.centerIn: parent; name: root.actionIcon; size: 22 }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.action() }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: Colors.border
    }
}

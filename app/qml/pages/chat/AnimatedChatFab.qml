import QtQuick
import Mirel
import "../../ui_kit"

// The floating chat button of a meeting or space page, drawn from its AnimatedChatFabState
// (`fab`): a dark pill with the chat icon and the label, narrowing to a round icon button while
// the page is scrolled down. A tap opens the chat. The host places it at the state's margins.
Item {
    id: root
    objectName: "animatedChatFab"
    property QtObject fab
    readonly property bool expanded: fab ? fab.expanded : true

    readonly property real collapsedWidth: 56
    implicitHeight: 56
    implicitWidth: expanded ? Math.max(collapsedWidth, label.implicitWidth + 20 + 8 + 40) : collapsedWidth
    // No animation before the first frame; then 250 ms, ease in and out.
    property bool animate: false
    Component.onCompleted: Qt.callLater(function () { root.animate = true })
    Behavior on implicitWidth { enabled: root.animate; NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

    Rectangle {
        id: pill
        anchors.fill: parent
        radius: height / 2
        color: mouse.containsMouse ? "#243A41" : "#15272D"
        Behavior on color { enabled: root.animate; ColorAnimation { duration: 250; easing.type: Easing.InOutQuad } }

        SvgIcon {
            id: icon
            objectName: "chatFabIcon"
            x: root.expanded ? 20 : (pill.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            name: "ic_chats"
            size: 20
            color: "#FFFFFF"
        }
        InterText {
            id: label
            objectName: "chatFabLabel"
            anchors { left: icon.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
            text: root.fab ? root.fab.label : ""
            fontSize: 14
            fontWeight: 500
            color: "#FFFFFF"
            wrapMode: Text.NoWrap
            opacity: root.expanded ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        clip: true
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (root.fab) root.fab.open()
    }
}

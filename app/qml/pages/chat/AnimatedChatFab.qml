import QtQuick
import Mirel
import "../../ui_kit"

// The floating chat button of a meeting or space page, drawn from its AnimatedChatFabState
// (`fab`): 56 high, extended a dark pill with the label in white and the chat image at its
// right end, folded only the chat image on nothing while the page is scrolled down. Size, fill
// and label fade change over 250 ms, not before the first frame. A tap anywhere on it opens the
// chat. The host places it at the state's margins.
Item {
    id: root
    objectName: "animatedChatFab"
    property QtObject fab
    readonly property bool expanded: fab ? fab.expanded : true

    // The chat image keeps its 74 × 86 proportions inside the 56 high bar.
    readonly property real iconWidth: 74
    readonly property real labelInset: 20
    implicitHeight: 56
    implicitWidth: expanded ? label.implicitWidth + labelInset + iconWidth : iconWidth
    property bool animate: false
    Component.onCompleted: Qt.callLater(function () { root.animate = true })
    Behavior on implicitWidth { enabled: root.animate; NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

    Rectangle {
        id: pill
        objectName: "chatFabPill"
        anchors.fill: parent
        radius: 28
        color: root.expanded ? Colors.textPrimary : "#0015272D"
        Behavior on color { enabled: root.animate; ColorAnimation { duration: 250; easing.type: Easing.InOutQuad } }
        clip: true

        InterText {
            id: label
            objectName: "chatFabLabel"
            anchors { left: parent.left; leftMargin: root.labelInset; verticalCenter: parent.verticalCenter }
            text: root.fab ? root.fab.label : ""
            textFormat: Text.PlainText
            fontSize: 14
            fontWeight: 500
            color: Colors.textOnColor
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            opacity: root.expanded ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { enabled: root.animate; NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
        }
        SvgIcon {
            objectName: "chatIconImage"
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: root.iconWidth
            name: "assets/images/chat_icon.svg"
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (root.fab) root.fab.open()
    }
}

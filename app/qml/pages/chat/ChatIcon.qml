import QtQuick
import Mirel
import "../../ui_kit"

// chatIcon: the floating chat button of meeting pages, the chat image (74 × 86) on nothing: no
// fill, no elevation, no hover or press colour. `clicked` opens the meeting's chat.
Item {
    id: root
    objectName: "chatIconButton"
    signal clicked()
    implicitWidth: 74
    implicitHeight: 86
    SvgIcon {
        anchors.fill: parent
        name: "assets/images/chat_icon.svg"
        width: 74
        height: 86
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.clicked() }
}

import QtQuick
import Mirel
import "../../ui_kit"

// chatIcon: the floating chat button of meeting pages, the chat image (74 × 86) on nothing: no
// fill, no elevation, no focus, hover or press colour. `clicked` opens the meeting's chat.
// `location` is where the page puts it ({right, bottom} from the page's edges) so that the image
// ends `visualRightMargin` from the right edge.
Item {
    id: root
    objectName: "chatIconButton"
    signal clicked()
    property real visualRightMargin: 16
    readonly property var location: ChatFabRules.location(visualRightMargin, width)
    width: 74
    height: 86
    SvgIcon {
        objectName: "chatIconImage"
        anchors.fill: parent
        name: "assets/images/chat_icon.svg"
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.clicked() }
}

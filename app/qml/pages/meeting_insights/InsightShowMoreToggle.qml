import QtQuick
import Mirel
import "../../ui_kit"

// A rounded outlined pill: "Show less" when expanded, else "Show <n> more" (a hidden count
// above 0) or "Show more"; its chevron turns half a turn when expanded.
Rectangle {
    id: toggle
    property bool expanded: false
    property int hiddenCount: 0
    signal toggled()

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32
    radius: height / 2
    color: hover.hovered ? Colors.background : Colors.surface
    border.width: 1
    border.color: hover.hovered ? Colors.inputBorder : Colors.border

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        InterText {
            objectName: "showMoreLabel"
            text: toggle.expanded ? "Show less" : (toggle.hiddenCount > 0 ? "Show " + toggle.hiddenCount + " more" : "Show more")
            fontSize: 13
            fontWeight: 500
            color: Colors.textPrimary
        }
        SvgIcon {
            objectName: "showMoreChevron"
            anchors.verticalCenter: parent.verticalCenter
            name: "assets/images/ic_arrow_down.svg"
            size: 16
            color: Colors.textPrimary
            rotation: toggle.expanded ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 200 } }
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: toggle.toggled() }
}

import QtQuick
import Mirel
import "../../ui_kit"

// One info-table row: a text label at the start (after an icon, when `icon` holds one), its value
// (children) at the end.
Item {
    id: row
    property string label
    // An item drawn before the label (the time row's platform icon).
    property Item icon: null
    readonly property real labelX: icon && icon.visible ? 16 + icon.width + 8 : 16
    property bool tappable: false
    signal tapped()
    height: Math.max(labelText.implicitHeight, 28) + 20
    InterText {
        id: labelText
        x: row.labelX
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        fontSize: 14
        fontWeight: 500
        color: Colors.textPrimary
    }
    // A tappable row answers over its whole width with a rounded (12) ink while pressed.
    Rectangle {
        objectName: "infoRowInk"
        anchors.fill: parent
        radius: 12
        color: rowTap.pressed ? Colors.pressedOverlay : rowHover.hovered ? Colors.hoverOverlay : "transparent"
    }
    HoverHandler { id: rowHover; enabled: row.tappable; cursorShape: Qt.PointingHandCursor }
    TapHandler { id: rowTap; enabled: row.tappable; onTapped: row.tapped() }
}

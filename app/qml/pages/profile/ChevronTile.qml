import QtQuick
import Mirel
import "../../ui_kit"

// A compact settings row: the title (16, regular, primary text colour) and at the end the
// optional `trailing` item, an 8-point gap and a grey chevron. A tap runs `tapped()`.
// `count` >= 0 shows that number before the chevron; `countLoading` a small spinner instead
// (the meeting languages row). `chevron: false` makes it a plain row (the title alone).
Item {
    id: root
    property string title
    property string trailingIcon
    property bool chevron: true
    property int count: -1
    property bool countLoading: false
    signal tapped()

    implicitHeight: 48
    implicitWidth: 320

    InterText {
        objectName: "chevronTileTitle"
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter; right: ends.left; rightMargin: 8 }
        text: root.title
        fontSize: 16
        color: Colors.textPrimary
        elide: Text.ElideRight
    }
    Row {
        id: ends
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        spacing: 8
        KitSpinner {
            objectName: "chevronTileSpinner"
            visible: root.countLoading
            width: 12; height: 12
            color: Colors.muted
            anchors.verticalCenter: parent.verticalCenter
        }
        InterText {
            objectName: "chevronTileCount"
            visible: !root.countLoading && root.count >= 0
            text: String(root.count)
            fontSize: 14
            color: Colors.muted
            anchors.verticalCenter: parent.verticalCenter
        }
        SvgIcon {
            visible: root.trailingIcon.length > 0
            name: root.trailingIcon
            size: 20
            anchors.verticalCenter: parent.verticalCenter
        }
        SvgIcon {
            objectName: "chevronTileChevron"
            visible: root.chevron
            name: "0xE15F"
            size: 16
            color: Colors.muted
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}

import QtQuick
import Mirel
import "../../ui_kit"

// A round action behind a swipeable row: a 40 by 40 circle (8 inside, 16 left and right
// outside) holding a 24 by 24 icon. `kind` "addToSpace" is the violet add-to-space button with a
// white spaces icon; "delete" the red delete button with its own icon colours.
Item {
    id: root
    property string kind: "addToSpace"
    readonly property bool isDelete: kind === "delete"

    implicitWidth: 16 + 40 + 16
    implicitHeight: 40

    Rectangle {
        objectName: root.isDelete ? "swipeDeleteCircle" : "swipeAddToSpaceCircle"
        x: 16
        width: 40
        height: 40
        radius: 40
        color: root.isDelete ? Colors.danger : Colors.brand
        border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
        border.color: root.isDelete ? Colors.dangerBorder : Colors.brand

        SvgIcon {
            objectName: root.isDelete ? "swipeDeleteIcon" : "swipeAddToSpaceIcon"
            anchors.centerIn: parent
            size: 24
            name: root.isDelete ? "ic_delete" : "ic_spaces"
            color: root.isDelete ? "transparent" : Colors.textOnColor
        }
    }
}

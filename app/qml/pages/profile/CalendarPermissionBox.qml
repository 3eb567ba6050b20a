import QtQuick
import Mirel
import "../../ui_kit"

// The body of the connect sheet: a bordered box with an info icon, "Mirel will be able to:" and
// one line per permission.
Rectangle {
    id: root
    property var lines: []

    objectName: "calendarPermissionBox"
    implicitWidth: 320
    implicitHeight: content.implicitHeight + 32
    radius: 12
    color: Colors.surface
    border.width: 1
    border.color: Colors.border

    SvgIcon {
        id: info
        anchors { left: parent.left; leftMargin: 16; top: parent.top; topMargin: 16 }
        name: "ic_info_outline"
        size: 20
    }
    Column {
        id: content
        anchors { left: info.right; leftMargin: 12; right: parent.right; rightMargin: 16; top: parent.top; topMargin: 16 }
        spacing: 6
        InterMediumText {
            width: parent.width
            text: "Mirel will be able to:"
            fontSize: 14
            color: Colors.textPrimary
        }
        Repeater {
            model: root.lines
            delegate: InterText {
                required property var modelData
                required property int index
                objectName: "calendarPermission_" + index
                width: content.width
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                fontSize: 14
                color: Colors.textSecondary
            }
        }
    }
}

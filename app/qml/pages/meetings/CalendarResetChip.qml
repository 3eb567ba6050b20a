import QtQuick
import Mirel
import "../../ui_kit"

// The pill after the calendar button while a day is selected: the day as "d MMM" and a close icon.
// A tap anywhere on it emits tapped(); what that does is its row's choice.
Rectangle {
    id: root

    property var day: null          // a Date
    property real chipHeight: 40
    signal tapped()

    implicitWidth: row.implicitWidth + 28
    implicitHeight: chipHeight
    radius: 20
    color: Colors.surface
    border.width: 1
    border.color: Colors.border

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        InterText {
            objectName: "resetChipLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: CalendarDropdownRules.dayChipLabel(root.day)
            fontSize: 14
            fontWeight: 500
            color: Colors.textPrimary
            wrapMode: Text.NoWrap
        }
        SvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "0xE16A"
            size: 16
            color: Colors.textSecondary
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}

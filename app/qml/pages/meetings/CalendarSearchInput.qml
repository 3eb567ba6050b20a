import QtQuick
import Mirel
import "../../ui_kit"

// The search row of the wide meetings page, in one rounded white box: the search icon, the field
// with its hint and clear button, the sort chip (`sortLabel`; a tap emits sortClicked()), the
// calendar button (40 round with a thin border) and, while a day is selected, the reset chip
// ("d MMM" and a close icon) whose tap clears the day through daySelected(null). `selectedDay` and
// `meetingDays` (Dates) come from the owner; monthFocused reports the first of each month the
// calendar panel moves to.
Rectangle {
    id: root

    property string hint: qsTr("Search meetings by type, space, participants, outcomes etc.")
    property string sortLabel
    property var selectedDay: null
    property var meetingDays: []
    readonly property string text: search.text
    readonly property alias calendarButton: calendar
    // The text field itself (focus, a text put in by the owner).
    readonly property alias searchField: search.field

    signal searchTextChanged(string text)
    signal sortClicked()
    signal daySelected(var day)
    signal monthFocused(var month)

    function clear() { search.clear() }

    implicitHeight: 56
    radius: 32
    color: Colors.surface
    border.width: 1
    border.color: Colors.border

    MeetingSearchTextField {
        id: search
        anchors { left: parent.left; leftMargin: 16; right: sortChip.left; rightMargin: 12; top: parent.top; bottom: parent.bottom }
        hint: root.hint
        onSearchTextChanged: (text) => root.searchTextChanged(text)
    }

    Rectangle {
        id: sortChip
        objectName: "sortChip"
        anchors { right: calendar.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        width: sortText.implicitWidth + 32
        height: 40
        radius: 20
        color: Colors.calendarField
        InterText {
            id: sortText
            objectName: "sortChipLabel"
            anchors.centerIn: parent
            text: root.sortLabel
            fontSize: 14
            fontWeight: 500
            color: Colors.textPrimary
            wrapMode: Text.NoWrap
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.sortClicked()
        }
    }

    CalendarDropdownButton {
        id: calendar
        objectName: "searchCalendarButton"
        anchors { right: chip.visible ? chip.left : parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        size: 40
        radius: 20
        borderWidth: 1
        borderColor: Colors.border
        tooltip: qsTr("Calendar")
        selectedDay: root.selectedDay
        meetingDays: root.meetingDays
        onDaySelected: (day) => root.daySelected(day)
        onMonthShown: (first) => root.monthFocused(first)
    }

    CalendarResetChip {
        id: chip
        objectName: "resetChip"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        visible: !!root.selectedDay
        day: root.selectedDay
        chipHeight: 40
        radius: 20
        onTapped: root.daySelected(null)
    }
}

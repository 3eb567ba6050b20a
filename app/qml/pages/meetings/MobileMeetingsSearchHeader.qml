import QtQuick
import Mirel
import "../../ui_kit"

// The search row above the meeting lists of the narrow layouts: a white search pill filling the
// width, the calendar button and, while a day is selected, the reset chip ("d MMM" and a close
// icon) whose tap asks the owner to reset the day through resetRequested(). The row keeps no list
// state: `selectedDay` and `meetingDays` (Dates) come from the owner; the calendar's choices go
// back through daySelected (a Date at local midnight or null) and monthFocused (the first of each
// month the panel moves to).
Item {
    id: root

    property string hint: qsTr("Search meetings...")
    property var selectedDay: null
    property var meetingDays: []
    readonly property string text: search.text
    readonly property alias calendarButton: calendar
    // The text field itself (focus, a text put in by the owner).
    readonly property alias searchField: search.field

    signal searchTextChanged(string text)
    signal daySelected(var day)
    signal monthFocused(var month)
    signal resetRequested()

    function clear() { search.clear() }

    implicitHeight: 48

    Rectangle {
        id: pill
        objectName: "searchPill"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: calendar.left; rightMargin: 12 }
        radius: 32
        color: Colors.surface
        border.width: 1
        border.color: Colors.border

        MeetingSearchTextField {
            id: search
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            hint: root.hint
            onSearchTextChanged: (text) => root.searchTextChanged(text)
        }
    }
    KitShadow {
        target: pill
        z: -1
        radius: 32
        shadows: UIKitScope.theme ? UIKitScope.theme.cardShadow : []
    }

    MobileCalendarButton {
        id: calendar
        objectName: "searchCalendarButton"
        anchors { right: chip.visible ? chip.left : parent.right; rightMargin: chip.visible ? 8 : 0; verticalCenter: parent.verticalCenter }
        selectedDay: root.selectedDay
        meetingDays: root.meetingDays
        onDaySelected: (day) => root.daySelected(day)
        onMonthShown: (first) => root.monthFocused(first)
    }

    CalendarResetChip {
        id: chip
        objectName: "resetChip"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        visible: !!root.selectedDay
        day: root.selectedDay
        chipHeight: 48
        radius: 24
        onTapped: root.resetRequested()
    }
}

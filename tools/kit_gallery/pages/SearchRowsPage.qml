import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "qrc:/Mirel/qml/ui_kit"
import "qrc:/Mirel/qml/pages/meetings"

// The meeting search rows with 5 March 2026 selected: the mobile header (with and without a
// search text) and the wide page's row with its sort chip. The rows act as on a screen: a picked
// day, the reset chips and the sort chip change the page's own state; what they report is printed
// below them.
Item {
    id: page
    implicitHeight: 520
    property var selectedDay: new Date(2026, 2, 5)
    property bool alphabetical: false
    property string reported: "–"
    readonly property var meetingDays: [new Date(2026, 2, 3), new Date(2026, 2, 5), new Date(2026, 2, 12),
                                        new Date(2026, 2, 19), new Date(2026, 2, 26)]

    Column {
        x: 16
        y: 16
        width: page.width - 32
        spacing: 12

        Text {
            textFormat: Text.PlainText
            font: TextStyles.font("Inter", 12, 500)
            color: "#FF7E818B"
            text: "MobileMeetingsSearchHeader"
        }
        MobileMeetingsSearchHeader {
            objectName: "galleryMobileHeader"
            width: Math.min(parent.width, 440)
            selectedDay: page.selectedDay
            meetingDays: page.meetingDays
            onSearchTextChanged: (text) => page.reported = "search \"" + text + "\""
            onDaySelected: (day) => { page.selectedDay = day; page.reported = "day " + CalendarDropdownRules.dayChipLabel(day) }
            onMonthFocused: (month) => page.reported = "month " + CalendarDropdownRules.monthTitle(month)
            onResetRequested: { page.selectedDay = null; page.reported = "reset" }
        }
        MobileMeetingsSearchHeader {
            objectName: "galleryMobileHeaderTyped"
            width: Math.min(parent.width, 440)
            selectedDay: page.selectedDay
            meetingDays: page.meetingDays
            Component.onCompleted: searchField.text = "design review"
            onResetRequested: page.selectedDay = null
        }
        Item { width: 1; height: 12 }
        Text {
            textFormat: Text.PlainText
            font: TextStyles.font("Inter", 12, 500)
            color: "#FF7E818B"
            text: "CalendarSearchInput"
        }
        CalendarSearchInput {
            objectName: "galleryWideRow"
            width: parent.width
            selectedDay: page.selectedDay
            meetingDays: page.meetingDays
            sortLabel: page.alphabetical ? "Sort: Alphabetical" : "Sort: Chronological"
            onSortClicked: page.alphabetical = !page.alphabetical
            onSearchTextChanged: (text) => page.reported = "search \"" + text + "\""
            onDaySelected: (day) => { page.selectedDay = day; page.reported = day ? "day " + CalendarDropdownRules.dayChipLabel(day) : "day cleared" }
            onMonthFocused: (month) => page.reported = "month " + CalendarDropdownRules.monthTitle(month)
        }
        Item { width: 1; height: 12 }
        Text {
            textFormat: Text.PlainText
            font: TextStyles.font("Inter", 12, 400)
            color: "#FF7E818B"
            text: "Reported: " + page.reported
        }
    }
}

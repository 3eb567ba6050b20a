import QtQuick

import Mirel
// The calendar button of the mobile search header: 48 round on a fixed light fill, no border.
CalendarDropdownButton {
    size: 48
    radius: 24
    backgroundColor: Colors.calendarField
    borderWidth: 0
    tooltip: qsTr("Calendar")
}

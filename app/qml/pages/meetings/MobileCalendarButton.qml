import QtQuick

// The calendar button of the mobile search header: 48 round on a fixed light fill, no border.
CalendarDropdownButton {
    size: 48
    radius: 24
    backgroundColor: "#F4F4F6"
    borderWidth: 0
    tooltip: qsTr("Calendar")
}

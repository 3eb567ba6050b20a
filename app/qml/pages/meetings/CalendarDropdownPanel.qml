import QtQuick
import QtQuick.Controls
import Mirel
import "../../ui_kit"

// The month calendar that drops down from CalendarDropdownButton. Weeks start on Sunday; the
// month title and weekday names follow the current locale. Days in `meetingDays` carry a dot.
// Picking a day reports it (a Date at local midnight) and closes; "Clear" reports null and closes.
// The chips, the wheel and touchpad swipes over the grid browse the months.
// A tap outside the panel and Escape close it too.
Popup {
    id: root

    property var selectedDay: null          // Date or null
    property var meetingDays: []            // Dates
    property real panelPadding: 16
    // The first of the month shown (a Date at local midnight).
    property date focusedDay: root.dateOnly(root.selectedDay ? root.selectedDay : new Date())

    signal daySelected(var day)
    signal focusedMonthChanged(var firstOfMonth)

    readonly property real panelHeight: CalendarDropdownRules.heightForMonth(focusedDay.getFullYear(),
                                                                             focusedDay.getMonth() + 1)
    readonly property var meetingKeys: {
        const keys = {};
        const days = root.meetingDays || [];
        for (let i = 0; i < days.length; ++i) {
            const d = days[i];
            if (d && !isNaN(d.getTime()))
                keys[root.dayKey(d.getFullYear(), d.getMonth(), d.getDate())] = true;
        }
        return keys;
    }

    function dateOnly(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()); }
    function dayKey(y, m, d) { return y + "-" + m + "-" + d; }
    function sameDay(a, y, m, d) {
        return !!a && a.getFullYear() === y && a.getMonth() === m && a.getDate() === d;
    }
    function setFocusedDay(day) {
        const monthBefore = root.focusedDay.getFullYear() * 12 + root.focusedDay.getMonth();
        root.focusedDay = day;
        if (day.getFullYear() * 12 + day.getMonth() !== monthBefore)
            root.focusedMonthChanged(new Date(day.getFullYear(), day.getMonth(), 1));
    }
    // The grid runs from January 2000 to December 2100; a move past either end does nothing.
    function showMonth(offset) {
        const first = CalendarDropdownRules.shiftMonth(root.focusedDay, offset);
        if (first)
            root.setFocusedDay(first);
    }
    function pick(y, m, d) {
        const day = new Date(y, m, d);
        root.setFocusedDay(day);
        root.daySelected(day);
        root.close();
    }
    function clearDay() {
        root.setFocusedDay(root.dateOnly(new Date()));
        root.daySelected(null);
        root.close();
    }

    // A selection that changes from outside moves the panel to its day (a cleared one keeps the
    // month shown); only the user's own moves are reported as shown months.
    onSelectedDayChanged: if (root.selectedDay) root.focusedDay = root.dateOnly(root.selectedDay)
    onOpened: monthWheel.reset()

    width: 360
    height: panelHeight
    padding: panelPadding
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    background: Item {
        KitShadow {
            target: panelBox
            radius: 26
            shadows: [{color: "#0A6F5BEF", dx: 0, dy: 8, blur: 10}, {color: "#066F5BEF", dx: 0, dy: 18, blur: 24}]
        }
        Rectangle {
            id: panelBox
            anchors.fill: parent
            radius: 26
            color: Colors.surface
            border.width: 1
            border.color: Colors.border
        }
    }

    contentItem: Column {
        spacing: 0
        clip: true

        Item {
            width: parent.width
            height: 32
            Rectangle {
                objectName: "calendarClear"
                visible: !!root.selectedDay
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                height: 32
                width: clearText.implicitWidth + 24
                radius: 16
                color: Colors.calendarField
                InterText {
                    id: clearText
                    anchors.centerIn: parent
                    text: qsTr("Clear")
                    fontSize: 14
                    color: Colors.textPrimary
                }
                MouseArea { anchors.fill: parent; onClicked: root.clearDay() }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Rectangle {
                    objectName: "calendarPrevious"
                    width: 32; height: 32; radius: 16
                    opacity: CalendarDropdownRules.shiftMonth(root.focusedDay, -1) ? 1 : 0.4
                    color: Colors.calendarField
                    SvgIcon { anchors.centerIn: parent; name: "md_chevron_right"; size: 20; color: Colors.textPrimary; rotation: 180 }
                    MouseArea { anchors.fill: parent; onClicked: root.showMonth(-1) }
                }
                InterText {
                    objectName: "calendarMonthTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: CalendarDropdownRules.monthTitle(root.focusedDay)
                    fontSize: 16
                    color: Colors.textPrimary
                }
                Rectangle {
                    objectName: "calendarNext"
                    width: 32; height: 32; radius: 16
                    opacity: CalendarDropdownRules.shiftMonth(root.focusedDay, 1) ? 1 : 0.4
                    color: Colors.calendarField
                    SvgIcon { anchors.centerIn: parent; name: "md_chevron_right"; size: 20; color: Colors.textPrimary }
                    MouseArea { anchors.fill: parent; onClicked: root.showMonth(1) }
                }
            }
        }

        Item { width: 1; height: 10 }

        // The grid's locale only fixes the Sunday start; names come from the current locale.
        DayOfWeekRow {
            width: parent.width
            height: 30
            locale: Qt.locale("en_US")
            delegate: InterText {
                required property int day
                text: CalendarDropdownRules.weekdayLabel(Qt.locale().dayName(day, Locale.ShortFormat))
                fontSize: 14
                color: "#7E808A"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }

        // The grid always lays out six weeks and starts a week early when the 1st is a Sunday;
        // only the month's own weeks show through this window. Wheel turns and touchpad swipes
        // over it browse the months.
        Item {
            width: parent.width
            height: Math.max(0, root.availableHeight - 32 - 10 - 30)
            clip: true

            MonthWheel { id: monthWheel }
            MouseArea {
                objectName: "calendarGridWheel"
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                z: 1
                onWheel: (wheel) => {
                    const months = monthWheel.turn(wheel.angleDelta, wheel.pixelDelta)
                    if (months !== 0)
                        root.showMonth(months)
                }
            }

            MonthGrid {
                id: grid
                objectName: "calendarGrid"
                y: new Date(root.focusedDay.getFullYear(), root.focusedDay.getMonth(), 1).getDay() === 0 ? -52 : 0
                width: parent.width
                height: 6 * 52
                locale: Qt.locale("en_US")
                year: root.focusedDay.getFullYear()
                month: root.focusedDay.getMonth()
                spacing: 0
                delegate: Item {
                    id: cell
                    required property int day
                    required property int month
                    required property int year
                    required property bool today
                    readonly property bool inMonth: month === grid.month
                    readonly property bool selected: root.sameDay(root.selectedDay, year, month, day)
                    readonly property bool hasMeeting: root.meetingKeys[root.dayKey(year, month, day)] === true
                    objectName: "calendarDay-" + year + "-" + (month + 1) + "-" + day
                    implicitHeight: 52

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 6
                        radius: Math.min(width, height) / 2
                        color: "transparent"
                        border.width: cell.selected || cell.today ? 1.6 : 0
                        border.color: cell.selected ? Colors.brand : Colors.textPrimary
                    }
                    InterText {
                        anchors.centerIn: parent
                        text: cell.day
                        fontSize: 16
                        color: cell.selected ? Colors.brand : cell.inMonth ? Colors.textPrimary : "#BFBFBF"
                    }
                    Rectangle {
                        objectName: "meetingDot"
                        // Days of the next or previous month shown around this one carry none.
                        visible: cell.hasMeeting && cell.inMonth
                        width: 4; height: 4; radius: 2
                        color: Colors.brand
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6 + 2
                    }
                    // The cell's own fields are the local day (the grid's dates are not local midnights).
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.pick(cell.year, cell.month, cell.day)
                    }
                }
            }
        }
    }
}

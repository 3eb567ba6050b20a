import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "qrc:/Mirel/qml/ui_kit"
import "qrc:/Mirel/qml/pages/meetings"

// The calendar panel open under the mobile search header: March 2026 with 5 March selected and
// dots on the meeting days. Picks, clears and months change the page's state as on a screen.
Item {
    id: page
    implicitHeight: 560
    property var selectedDay: new Date(2026, 2, 5)
    readonly property var meetingDays: [new Date(2026, 2, 3), new Date(2026, 2, 5), new Date(2026, 2, 12),
                                        new Date(2026, 2, 19, 15, 30), new Date(2026, 2, 26), new Date(2026, 3, 2)]

    MobileMeetingsSearchHeader {
        id: header
        objectName: "galleryCalendarHeader"
        x: 16
        y: 16
        width: Math.min(page.width - 32, 440)
        selectedDay: page.selectedDay
        meetingDays: page.meetingDays
        onDaySelected: (day) => page.selectedDay = day
        onResetRequested: page.selectedDay = null
    }

    // Opened once the window has placed the header.
    Timer {
        interval: 50
        running: true
        onTriggered: header.calendarButton.toggle()
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Mirel

// The kit's date picker: a small card over the window with the month's name, arrows to the
// previous and next month, the weekday row and the month's days. Days outside `firstDay` ..
// `lastDay` are greyed out and take no tap; tapping another day answers `picked(year, month,
// day)` and closes; "Cancel", Escape or a tap outside close without an answer (`cancelled()`).
// Days are written "yyyy-MM-dd". Open it with `openAt(selectedDay)`.
Popup {
    id: picker

    property string selectedDay
    property string firstDay
    property string lastDay
    property int shownYear: 2000
    property int shownMonth: 0 // 0-based, as MonthGrid wants it

    signal picked(int year, int month, int day)
    signal cancelled()

    property bool answered: false

    function dayKey(y, m, d) { // m 1-based
        return y + "-" + (m < 10 ? "0" : "") + m + "-" + (d < 10 ? "0" : "") + d
    }
    function parts(text) {
        const p = text.split("-")
        return p.length === 3 ? [parseInt(p[0]), parseInt(p[1]), parseInt(p[2])] : [2000, 1, 1]
    }
    function openAt(day) {
        selectedDay = day
        const p = parts(day)
        shownYear = p[0]
        shownMonth = p[1] - 1
        answered = false
        open()
    }
    function monthKey(y, m) { return y * 12 + m }
    readonly property bool canGoBack: {
        const f = parts(firstDay)
        return firstDay.length > 0 && monthKey(shownYear, shownMonth) > monthKey(f[0], f[1] - 1)
    }
    readonly property bool canGoForward: {
        const l = parts(lastDay)
        return lastDay.length > 0 && monthKey(shownYear, shownMonth) < monthKey(l[0], l[1] - 1)
    }
    function step(delta) {
        const k = monthKey(shownYear, shownMonth) + delta
        shownYear = Math.floor(k / 12)
        shownMonth = k % 12
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    dim: true
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 328
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (!answered) cancelled()

    T.Overlay.modal: Rectangle { color: Colors.scrim }

    background: Rectangle {
        radius: 16
        color: Colors.surface
        border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
        border.color: Colors.border
    }

    contentItem: Column {
        spacing: 8

        Item {
            width: parent.width
            height: 36
            InterText {
                objectName: "datePickerMonth"
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 16
                fontWeight: 500
                color: Colors.textPrimary
                text: Qt.locale("en_US").standaloneMonthName(picker.shownMonth, Locale.LongFormat) + " " + picker.shownYear
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                AbstractButton {
                    objectName: "datePickerPrevious"
                    width: 32; height: 32
                    enabled: picker.canGoBack
                    opacity: enabled ? 1 : 0.3
                    onClicked: picker.step(-1)
                    contentItem: SvgIcon { name: "md_chevron_right"; size: 20; color: Colors.textPrimary; rotation: 180 }
                    background: Item {}
                }
                AbstractButton {
                    objectName: "datePickerNext"
                    width: 32; height: 32
                    enabled: picker.canGoForward
                    opacity: enabled ? 1 : 0.3
                    onClicked: picker.step(1)
                    contentItem: SvgIcon { name: "md_chevron_right"; size: 20; color: Colors.textPrimary }
                    background: Item {}
                }
            }
        }

        DayOfWeekRow {
            width: parent.width
            locale: Qt.locale("en_US")
            delegate: Text {
                required property string shortName
                text: shortName.charAt(0)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font: TextStyles.font("Inter", 12, 400)
                color: Colors.textSecondary
            }
        }

        MonthGrid {
            id: grid
            width: parent.width
            month: picker.shownMonth
            year: picker.shownYear
            locale: Qt.locale("en_US")
            spacing: 2
            // Six rows of days; the grid does not size itself inside the card.
            height: 6 * 36 + 5 * spacing
            delegate: AbstractButton {
                id: cell
                required property var model
                readonly property string key: picker.dayKey(model.year, model.month + 1, model.day)
                readonly property bool inRange: key >= picker.firstDay && key <= picker.lastDay
                readonly property bool selected: key === picker.selectedDay
                objectName: "day-" + key
                implicitHeight: 36
                visible: model.month === grid.month
                enabled: inRange && visible
                onClicked: {
                    picker.answered = true
                    picker.picked(model.year, model.month + 1, model.day)
                    picker.close()
                }
                background: Rectangle {
                    anchors.centerIn: parent
                    width: 34
                    height: 34
                    radius: 17
                    color: cell.selected ? Colors.textPrimary : (cell.hovered && cell.enabled ? "#F2F1F1" : "transparent")
                    border.width: cell.model.today && !cell.selected ? 1 : 0
                    border.color: Colors.textPrimary
                }
                contentItem: Text {
                    text: cell.model.day
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: TextStyles.font("Inter", 14, 400)
                    color: cell.selected ? Colors.textOnColor : (cell.inRange ? Colors.textPrimary : Colors.inputBorder)
                }
            }
        }

        Item {
            width: parent.width
            height: 36
            AbstractButton {
                objectName: "datePickerCancel"
                anchors.right: parent.right
                height: 36
                width: cancelText.implicitWidth + 24
                onClicked: picker.close()
                background: Item {}
                contentItem: InterText {
                    id: cancelText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    fontSize: 14
                    fontWeight: 500
                    color: Colors.accent
                    text: "Cancel"
                }
            }
        }
    }
}

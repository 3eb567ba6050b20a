import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "qrc:/Mirel/qml/ui_kit"

// The kit's date picker (range 14 Dec 2026 to 14 Dec 2027, 20 Dec chosen) and time picker
// (3:30 PM), both open; what they answer is printed below them.
Item {
    id: page
    implicitHeight: 880
    property string answer: "–"

    KitDatePicker {
        id: date
        objectName: "galleryDatePicker"
        modal: false
        dim: false
        y: 16
        firstDay: "2026-12-14"
        lastDay: "2027-12-14"
        closePolicy: Popup.NoAutoClose
        onPicked: (y, m, d) => page.answer = "date " + y + "-" + m + "-" + d
    }
    KitTimePicker {
        id: time
        objectName: "galleryTimePicker"
        modal: false
        dim: false
        y: 470
        closePolicy: Popup.NoAutoClose
        onPicked: (h, m) => page.answer = "time " + h + ":" + m
    }
    Text {
        y: 820
        x: 16
        textFormat: Text.PlainText
        font: TextStyles.font("Inter", 12, 400)
        color: "#FF7E818B"
        text: "Answer: " + page.answer
    }
    Component.onCompleted: {
        date.openAt("2026-12-20")
        time.openAt(15, 30)
    }
}

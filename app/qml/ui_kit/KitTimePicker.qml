import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Mirel

// The kit's time picker: a small card over the window with three wheels (hour 1–12, minute,
// AM/PM), "Cancel" and "OK". "OK" answers `picked(hour, minute)` with the hour 0–23 and closes;
// "Cancel", Escape or a tap outside close without an answer (`cancelled()`). Open it with
// `openAt(hour, minute)`. The wheels turn by drag and by the mouse wheel.
Popup {
    id: picker

    signal picked(int hour, int minute)
    signal cancelled()

    property bool answered: false

    property int startHour: 0
    property int startMinute: 0
    function openAt(hour, minute) {
        startHour = hour
        startMinute = minute
        answered = false
        open()
        setWheels()
    }
    // The wheels take their index only once they have their items: set again when shown.
    function setWheels() {
        const at = [[hourWheel, (startHour + 11) % 12], [minuteWheel, startMinute], [periodWheel, startHour >= 12 ? 1 : 0]]
        for (const [wheel, index] of at) {
            wheel.currentIndex = index
            wheel.positionViewAtIndex(index, Tumbler.Center)
        }
    }
    onOpened: setWheels()
    // The wheels' reading as a 24-hour time.
    function chosenHour() { return (hourWheel.currentIndex + 1) % 12 + (periodWheel.currentIndex === 1 ? 12 : 0) }
    function chosenMinute() { return minuteWheel.currentIndex }
    function accept() {
        answered = true
        picked(chosenHour(), chosenMinute())
        close()
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    dim: true
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 280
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

    component Wheel: Tumbler {
        id: wheel
        property var labels: []
        model: labels
        visibleItemCount: 3
        implicitWidth: 64
        implicitHeight: 120
        wrap: labels.length > 2
        // A turn of the mouse wheel steps the wheel: a notch (120) a value, up for the one
        // before; a touchpad's smaller turns add up to a notch. Tumbler leaves the wheel alone.
        function step(by) {
            const n = labels.length
            if (n === 0)
                return
            currentIndex = wrap ? ((currentIndex + by) % n + n) % n : Math.max(0, Math.min(n - 1, currentIndex + by))
        }
        // Over the wheel's own list, which would otherwise take the turn as a scroll of its own.
        Item {
            anchors.fill: parent
            z: 1
            WheelHandler {
                objectName: "timeWheelTurns"
                target: null
                property real turned: 0
                onWheel: (event) => {
                    turned += event.angleDelta.y
                    while (turned >= 120) { wheel.step(-1); turned -= 120 }
                    while (turned <= -120) { wheel.step(1); turned += 120 }
                }
            }
        }
        delegate: Component {
            Text {
                required property var modelData
                required property int index
                text: modelData
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font: TextStyles.font("Inter", 18, index === wheel.currentIndex ? 500 : 400)
                color: index === wheel.currentIndex ? Colors.textPrimary : Colors.textHint
                opacity: 1.0 - Math.abs(Tumbler.displacement) / (wheel.visibleItemCount / 2)
            }
        }
    }

    contentItem: Column {
        spacing: 12

        InterText {
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
            text: "Select time"
        }

        Item {
            width: parent.width
            height: wheels.implicitHeight
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: 40
                radius: 8
                color: Colors.background
                border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
                border.color: Colors.border
            }
            Row {
                id: wheels
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                Wheel {
                    id: hourWheel
                    objectName: "timePickerHour"
                    labels: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"]
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: ":"
                    font: TextStyles.font("Inter", 18, 500)
                    color: Colors.textPrimary
                }
                Wheel {
                    id: minuteWheel
                    objectName: "timePickerMinute"
                    labels: Array.from({length: 60}, (_, i) => (i < 10 ? "0" : "") + i)
                }
                Wheel {
                    id: periodWheel
                    objectName: "timePickerPeriod"
                    labels: ["AM", "PM"]
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            AbstractButton {
                objectName: "timePickerCancel"
                height: 36
                width: cancelLabel.implicitWidth + 24
                onClicked: picker.close()
                background: Item {}
                contentItem: InterText {
                    id: cancelLabel
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    fontSize: 14
                    fontWeight: 500
                    color: Colors.textSecondary
                    text: "Cancel"
                }
            }
            AbstractButton {
                objectName: "timePickerOk"
                height: 36
                width: okLabel.implicitWidth + 24
                onClicked: picker.accept()
                background: Item {}
                contentItem: InterText {
                    id: okLabel
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    fontSize: 14
                    fontWeight: 500
                    color: Colors.accent
                    text: "OK"
                }
            }
        }
    }
}

import QtQuick
import Mirel
import QtQuick.Controls.Basic

// An iOS-style switch: a 51 × 31 pill unless sized otherwise (the track fills the control, the
// knob is 4 less than its height), the white knob with a soft shadow sliding over it, the track
// in `onColor` when checked, light grey otherwise. `toggled()` follows a click or Space.
Switch {
    id: control
    property color onColor: Colors.accent
    property color offColor: "#E9E9EA"

    padding: 0
    spacing: 0
    implicitWidth: 51
    implicitHeight: 31
    focusPolicy: Qt.StrongFocus

    indicator: Rectangle {
        implicitWidth: 51
        implicitHeight: 31
        width: control.width
        height: control.height
        radius: height / 2
        color: control.checked ? control.onColor : control.offColor
        Behavior on color { ColorAnimation { duration: 120 } }

        Rectangle {
            id: knob
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: Colors.surface
            border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
            border.color: Colors.hairline
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Item {}
}

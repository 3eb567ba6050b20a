import QtQuick
import Mirel

// The press feedback of a tap target drawn as an ink well: a shade of the primary text colour
// over the target while it is held, fading in and out. It takes no input: `pressed` follows the
// target's own MouseArea or TapHandler. `radius` rounds it like the target (half the width for a
// round one).
Rectangle {
    id: ink
    property bool pressed: false
    anchors.fill: parent
    color: Colors.textPrimary
    opacity: pressed ? 0.08 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 120 } }
}

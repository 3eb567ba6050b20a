import QtQuick
import Mirel
import QtQuick.Controls.Basic

// The kit's small activity indicator: a busy indicator of the given size in one colour, running
// while visible.
BusyIndicator {
    property color color: Colors.textOnColor

    implicitWidth: 20
    implicitHeight: 20
    padding: 0
    running: visible
    palette.dark: color
}

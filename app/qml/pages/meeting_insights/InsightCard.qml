import QtQuick

import Mirel
// The shared look of the insight cards: white, a 1 px #EEEDED border, radius 12.
Rectangle {
    color: Colors.surface
    radius: 12
    border.width: 1
    border.color: Colors.border
    clip: true
}

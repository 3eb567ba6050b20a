import QtQuick

// The shared look of the insight cards: white, a 1 px #EEEDED border, radius 12.
Rectangle {
    color: "#FFFFFFFF"
    radius: 12
    border.width: 1
    border.color: "#FFEEEDED"
    clip: true
}

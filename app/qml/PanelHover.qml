import QtQuick

// A hoverable, clickable area with the pointing-hand cursor; `hovered` follows the mouse.
MouseArea {
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
    readonly property bool hovered: containsMouse
}

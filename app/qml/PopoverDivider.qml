import QtQuick

// A 1-point line in white at 8%, 4 points above and below.
Item {
    width: parent ? parent.width : 0
    height: 9
    Rectangle {
        y: 4
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.08)
    }
}

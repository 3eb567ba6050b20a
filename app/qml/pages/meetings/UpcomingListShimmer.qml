import QtQuick

// Grey placeholder cards while meetings load.
Column {
    id: root
    property int rows: 5
    property real gap: 12
    spacing: gap
    Repeater {
        model: root.rows
        delegate: Rectangle {
            width: root.width
            height: 108
            radius: 16
            color: "#F4F3F3"
        }
    }
}

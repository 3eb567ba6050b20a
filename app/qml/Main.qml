import QtQuick

// The main column until the dashboard and sign-in screens arrive.
Rectangle {
    color: "#FBF9F9"

    Column {
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Mirel"
            font.pixelSize: 28
            font.weight: Font.DemiBold
            color: "#15272D"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Starting…"
            font.pixelSize: 14
            color: "#6B7A80"
        }
    }
}

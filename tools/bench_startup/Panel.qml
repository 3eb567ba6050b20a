import QtQuick

Rectangle {
    radius: 12
    color: "#ffffff"

    Text {
        anchors.centerIn: parent
        text: "Bare panel"
    }
}

import QtQuick

Rectangle {
    color: "#fbf9f9"

    Text {
        anchors.centerIn: parent
        text: "Bare main window"
        font.pixelSize: 18
    }
}

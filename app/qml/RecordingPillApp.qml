import QtQuick

// Panel application: shows the last state relayed by the host until the full panel arrives.
Rectangle {
    id: root
    required property QtObject panel
    color: "#FFFFFF"
    radius: 32
    border.width: 0

    Text {
        anchors.centerIn: parent
        text: "Recording"
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: "#15272D"
    }
}

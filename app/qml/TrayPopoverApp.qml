import QtQuick
import Mirel

// Panel application: shows the last state relayed by the host until the full panel arrives.
// The root is the UI kit's scope holding this engine's own theme.
UIKitScope {
    id: root
    required property QtObject panel

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
        radius: 12
        border.width: 0

        Text {
            anchors.centerIn: parent
            text: "Meetings"
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#15272D"
        }
    }
}

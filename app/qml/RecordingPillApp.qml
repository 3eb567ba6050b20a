import QtQuick
import Mirel

// Panel application: shows the last state relayed by the host until the full panel arrives.
// The root is the UI kit's scope holding this engine's own theme.
UIKitScope {
    id: root
    required property QtObject panel

    Rectangle {
        anchors.fill: parent
        color: "#15272D"
        radius: 32
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)

        Text {
            anchors.centerIn: parent
            text: "Recording"
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#FFFFFF"
        }
    }
}

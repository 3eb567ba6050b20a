import QtQuick
import Mirel

// Panel application: shows the last state relayed by the host, as plain text, until the full
// panel arrives. The root is the UI kit's scope holding this engine's own theme.
UIKitScope {
    id: root
    required property QtObject panel

    Rectangle {
        anchors.fill: parent
        color: "#15272D"
        radius: 32
        clip: true
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)

        Column {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6

            Text {
                text: "Recording"
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: "#FFFFFF"
            }
            Text {
                objectName: "stateText"
                width: parent.width
                text: root.panel ? root.panel.stateText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 12
                font.pixelSize: 11
                color: "#FFFFFF"
                opacity: 0.75
            }
        }
    }
}

import QtQuick
import Mirel

// Panel application: shows the last state relayed by the host, as plain text, until the full
// panel arrives. The root is the UI kit's scope holding this engine's own theme.
UIKitScope {
    id: root
    required property QtObject panel

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
        radius: 12
        clip: true
        border.width: 0

        Column {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6

            Text {
                text: "Meetings"
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: "#15272D"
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
                color: "#15272D"
                opacity: 0.75
            }
        }
    }
}

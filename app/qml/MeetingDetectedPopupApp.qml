import QtQuick
import Mirel

// Panel application: shows the last state relayed by the host, as plain text, until the full
// panel arrives. The root is the UI kit's scope holding this engine's own theme.
UIKitScope {
    id: root
    required property QtObject panel

    // The relays this placeholder can be seen driving: the take-notes action and the dismissal.
    function takeNotes() { panel.send("action", {"actionId": "TAKE_NOTES"}) }
    function dismiss() { panel.send("dismiss") }

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
        radius: 14
        clip: true
        border.width: 0

        Column {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6

            Text {
                text: "Meeting detected"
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
            Row {
                spacing: 8
                Rectangle {
                    objectName: "takeNotesButton"
                    width: takeNotesLabel.implicitWidth + 24
                    height: 28
                    radius: 14
        clip: true
                    color: "#15272D"
                    Text {
                        id: takeNotesLabel
                        anchors.centerIn: parent
                        text: "Take notes"
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: "#FFFFFF"
                    }
                    TapHandler { onTapped: root.takeNotes() }
                }
                Rectangle {
                    objectName: "dismissButton"
                    width: 28
                    height: 28
                    radius: 14
        clip: true
                    color: "#EEF1F2"
                    Text {
                        anchors.centerIn: parent
                        text: "\u00D7"
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: "#15272D"
                    }
                    TapHandler { onTapped: root.dismiss() }
                }
            }
        }
    }
}

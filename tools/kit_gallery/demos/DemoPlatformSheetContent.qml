import QtQuick
import QtQuick.Controls.Basic
import Mirel

// A plain sheet's content: each option closes it with its value.
Column {
    id: content
    property QtObject overlay: null
    padding: 24
    spacing: 8

    Text {
        text: "Join settings"
        font.pixelSize: 20
        font.weight: Font.Medium
        textFormat: Text.PlainText
    }
    Repeater {
        model: ["join", "remove"]
        delegate: Button {
            required property string modelData
            objectName: "platformOption_" + modelData
            text: modelData === "join" ? "Send the bot" : "Remove the bot"
            onClicked: content.overlay.close(modelData)
        }
    }
}

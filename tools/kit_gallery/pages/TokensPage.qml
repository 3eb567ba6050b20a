import QtQuick
import Mirel

// Every colour token with its name and value, then the barrier colour and the card shadow.
Column {
    id: page
    readonly property var tokens: {
        const out = []
        const colors = UIKitScope.theme.colors
        for (const key in colors) {
            const value = colors[key]
            if (value !== null && typeof value === "object" && value.a !== undefined)
                out.push({ name: key, value: value })
        }
        return out
    }
    padding: 16
    spacing: 8

    Text {
        text: "Colour tokens"
        font: UIKitScope.theme.typography.h3.font
        color: UIKitScope.theme.colors.textPrimary
    }

    Repeater {
        model: page.tokens
        Row {
            required property var modelData
            spacing: 12
            Rectangle {
                objectName: "swatch_" + modelData.name
                width: 40; height: 28; radius: 6
                color: modelData.value
                border.width: 1
                border.color: UIKitScope.theme.colors.border
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.name + "  " + modelData.value.toString().toUpperCase()
                font: UIKitScope.theme.typography.bodyM.font
                color: UIKitScope.theme.colors.textPrimary
            }
        }
    }

    Row {
        spacing: 12
        Rectangle { objectName: "swatch_barrier"; width: 40; height: 28; radius: 6; color: UIKitScope.theme.barrierColor }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "barrier"
            font: UIKitScope.theme.typography.bodyM.font
            color: UIKitScope.theme.colors.textPrimary
        }
    }
}

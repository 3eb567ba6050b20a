import QtQuick
import Mirel

// The type scale: each text style with its size, weight and line height.
Column {
    id: page
    padding: 16
    spacing: 12

    Repeater {
        model: ["h2", "h3", "bodyM", "bodyS", "labelM", "labelL", "buttonLabel"]
        Text {
            required property string modelData
            objectName: "style_" + modelData
            text: modelData + " · " + UIKitScope.theme.typography[modelData].pixelSize + "/"
                  + UIKitScope.theme.typography[modelData].weight + "/"
                  + UIKitScope.theme.typography[modelData].lineHeight
            font: UIKitScope.theme.typography[modelData].font
            lineHeightMode: Text.FixedHeight
            lineHeight: UIKitScope.theme.typography[modelData].pixelSize * UIKitScope.theme.typography[modelData].lineHeight
            color: UIKitScope.theme.colors.textPrimary
        }
    }
}

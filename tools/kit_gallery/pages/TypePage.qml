import QtQuick
import Mirel

// The type scale: each text style with its size, weight and line height.
Column {
    id: page
    // The page is shown under the gallery's scope, which hands it the theme.
    property var theme
    readonly property var styles: ["h2", "h3", "bodyM", "bodyS", "labelM", "labelL", "buttonLabel"]
    padding: 16
    spacing: 12

    Repeater {
        model: page.styles
        Text {
            required property string modelData
            readonly property var style: page.theme.typography[modelData]
            objectName: "style_" + modelData
            text: modelData + " · " + style.pixelSize + "/" + style.weight + "/" + style.lineHeight
            font: style.font
            lineHeightMode: Text.FixedHeight
            lineHeight: style.pixelSize * style.lineHeight
            color: page.theme.colors.textPrimary
        }
    }
}

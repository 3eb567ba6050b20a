import QtQuick
import Mirel

// UIText: the caller's text as plain text in bodyM (14/400/1.5) and textPrimary, with
// `options` (a UITextOptions map: textAlign, maxLines, overflow, style, color, fontSize,
// fontWeight, height, letterSpacing) applied by KitStyle.uiText.
Text {
    id: root
    property var options: null
    readonly property var resolved: KitStyle.uiText(UIKitScope.theme, options)

    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font: resolved.font
    color: resolved.color
    lineHeightMode: resolved.lineHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: resolved.lineHeight > 0 ? resolved.lineHeight : 1.0
    horizontalAlignment: resolved.horizontalAlignment
    maximumLineCount: resolved.maximumLineCount
    elide: resolved.elide
    clip: resolved.clip
}

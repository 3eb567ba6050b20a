import QtQuick
import Mirel

// AppText: the wide layout's text, plain, in Inter 14/400 and textPrimary with `options` (a
// TextBaseOptions map: UITextOptions' keys plus decoration) applied by KitStyle.appText.
Text {
    id: root
    property var options: null
    property var resolved: KitStyle.appText(UIKitScope.theme, options)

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

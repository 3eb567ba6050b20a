import QtQuick
import Mirel

// UIRichText: `span` ({text, style, children: [span, ...]}) inside a root run in bodyM and
// textPrimary with `options` applied; start-aligned, one line, ellipsis. KitStyle builds the
// runs' markup from the data with every text escaped, so a caller's text never acts as markup.
Text {
    id: root
    property var span: null
    property var options: null
    readonly property var resolved: KitStyle.uiText(UIKitScope.theme, options)

    text: KitStyle.richRuns(UIKitScope.theme, span)
    textFormat: Text.StyledText
    font: resolved.font
    color: resolved.color
    lineHeightMode: resolved.lineHeight > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: resolved.lineHeight > 0 ? resolved.lineHeight : 1.0
    horizontalAlignment: Text.AlignLeft
    maximumLineCount: 1
    elide: Text.ElideRight
}

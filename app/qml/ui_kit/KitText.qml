import QtQuick
import Mirel

// The common body of the older text helpers: plain text in a kit family (through the font alias
// table), black and weight 400 unless told otherwise, no decoration. `lineHeightMultiple` is the
// helpers' `height` (0: unset); `letterSpacingValue` likewise (NaN: unset).
Text {
    property string fontFamily: "Inter"
    property int fontSize: 20
    property int fontWeight: 400
    property real lineHeightMultiple: 0
    property real letterSpacingValue: NaN

    color: Colors.inkBlack
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font: {
        const f = TextStyles.font(fontFamily, fontSize, fontWeight)
        if (!isNaN(letterSpacingValue))
            f.letterSpacing = letterSpacingValue
        return f
    }
    lineHeightMode: lineHeightMultiple > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: lineHeightMultiple > 0 ? fontSize * lineHeightMultiple : 1.0
}

import QtQuick
import Mirel

// messageTextWidget: "label: " in MontSemiBold 14 #FF535353 followed by the value in Mont 14,
// height 1.3, textSecondary; one start-aligned text. Both are escaped runs built by KitStyle.
Text {
    property string label
    property string value

    text: KitStyle.messageRuns(UIKitScope.theme, label, value)
    textFormat: Text.RichText
    wrapMode: Text.WordWrap
    horizontalAlignment: Text.AlignLeft
    font: KitStyle.font("Mont", 14, 400)
    color: KitStyle.color(UIKitScope.theme, "textSecondary")
}

import QtQuick
import Mirel

// TitleText: an AppText sized by `level` (28 for 1 or lower, 24 for 2, 28 otherwise) unless the
// options give a size, weight 700 and textPrimary unless they give others. textAlign, maxLines
// and overflow ("ellipsis", ...) win over the options' when set.
AppText {
    property int level: 1
    property var textAlign
    property var maxLines
    property var overflow
    resolved: KitStyle.titleText(UIKitScope.theme, level, textAlign, maxLines, overflow, options)
}

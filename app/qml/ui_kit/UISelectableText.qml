import QtQuick
import Mirel

// UISelectableText: selectable, read-only plain text in bodyM raised to 16 pt, textPrimary (chat
// answers).
TextEdit {
    readonly property var resolved: KitStyle.uiText(UIKitScope.theme, { fontSize: 16 })

    readOnly: true
    selectByMouse: true
    persistentSelection: false
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    font: resolved.font
    color: resolved.color
    selectionColor: KitStyle.color(UIKitScope.theme, { token: "accent", alpha: 64 })
    selectedTextColor: resolved.color
}

import QtQuick
import Mirel

// UIAvatar: a circle of `size` in accentSurface (or `background`) with the name's initial, or
// the whole trimmed name with `fullText`, centred in textPrimary (or `foreground`) at
// size × 0.4, weight 500.
Rectangle {
    id: root
    property string name
    property real size: 40
    property var background: null
    property var foreground: null
    property bool fullText: false

    width: size
    height: size
    radius: size / 2
    color: KitStyle.color(UIKitScope.theme, background !== null && background !== undefined ? background : "accentSurface")

    Text {
        objectName: "avatarText"
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        text: KitStyle.avatarText(root.name, root.fullText)
        font: KitStyle.font("Inter", root.size * 0.4, 500)
        color: KitStyle.color(UIKitScope.theme,
                              root.foreground !== null && root.foreground !== undefined ? root.foreground : "textPrimary")
    }
}

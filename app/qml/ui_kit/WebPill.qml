import QtQuick
import Mirel

// WebPill: the wide layout's pill on AppText: variant "glass" or "metric", padding 8 × 2 unless
// `padding` ({horizontal, vertical}) is given, 6 pt after an icon, text 14 pt weight 500 in the
// foreground colour unless `options` (a TextBaseOptions map) are given.
Rectangle {
    id: root
    property string label
    property string variant: "glass"
    property string icon
    property var padding: null
    property var backgroundColor: null
    property var borderColor: null
    property var textColor: null
    property var iconColor: null
    property var options: null
    property real iconSize: 14

    readonly property real horizontalPadding: padding && padding.horizontal !== undefined ? padding.horizontal : 8
    readonly property real verticalPadding: padding && padding.vertical !== undefined ? padding.vertical : 2
    readonly property var colors: KitStyle.webPillColors(UIKitScope.theme, variant, {
        backgroundColor: backgroundColor, borderColor: borderColor, textColor: textColor, iconColor: iconColor })

    implicitWidth: row.implicitWidth + 2 * horizontalPadding + 2
    implicitHeight: Math.max(20, row.implicitHeight + 2 * verticalPadding + 2)
    radius: Math.min(999, height / 2)
    color: colors.background
    border.width: 1
    border.color: colors.border

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: root.horizontalPadding + 1
        spacing: root.icon.length > 0 ? 6 : 0

        SvgIcon {
            visible: root.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: root.iconSize
            color: root.colors.icon
        }
        AppText {
            objectName: "pillText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            options: root.options ? root.options : { fontSize: 14, fontWeight: 500, color: root.colors.text }
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}

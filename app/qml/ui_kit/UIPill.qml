import QtQuick
import Mirel

// UIPill: a fully rounded label. Colours from the overrides (token names, "#AARRGGBB" or colour
// values) else from the variant ("defaultVariant", "metric"); the icon takes the text colour
// unless given its own. An optional leading `icon` (an SvgIcon name) is followed by 6 pt; the
// text is `span` through UIRichText when given, else `label` through UIText, in `textStyle`
// (a style map) with the text colour, else 14 pt weight 500.
Rectangle {
    id: root
    property string label
    property string variant: "defaultVariant"
    property string icon
    property var span: null
    property var backgroundColor: null
    property var borderColor: null
    property var textColor: null
    property var iconColor: null
    property var textStyle: null
    property real horizontalPadding: 9
    property real verticalPadding: 2
    property real iconSize: 14

    readonly property var colors: KitStyle.uiPillColors(UIKitScope.theme, variant, {
        backgroundColor: backgroundColor, borderColor: borderColor, textColor: textColor, iconColor: iconColor })
    readonly property var textOptions: {
        const style = textStyle ? Object.assign({}, textStyle) : { fontSize: 14, fontWeight: 500 }
        style.color = colors.text
        return { style: style }
    }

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
        width: Math.min(implicitWidth, root.width - 2 * root.horizontalPadding - 2)
        spacing: root.icon.length > 0 ? 6 : 0

        SvgIcon {
            objectName: "pillIcon"
            visible: root.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: root.iconSize
            color: root.colors.icon
        }
        UIText {
            objectName: "pillText"
            visible: root.span === null || root.span === undefined
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            options: root.textOptions
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        UIRichText {
            objectName: "pillRichText"
            visible: !!root.span
            anchors.verticalCenter: parent.verticalCenter
            span: root.span
            options: root.textOptions
        }
    }
}

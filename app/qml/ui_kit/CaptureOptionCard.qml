import QtQuick
import QtQuick.Controls.Basic
import Mirel

// CaptureOptionCard: a card of the capture sheet, radius 16, padding 16: the SVG icon (24 × 24,
// tinted only with `iconColor`), the title (16 pt, weight 500, height 1.5, letter spacing -0.32)
// over the subtitle 4 pt below (14 pt, weight 400, height 1.42, letter spacing -0.28), and the
// chevron (0xE15F, 28 pt). Colours left unset take the card's defaults for a dark sheet (see
// KitWidgetRules.captureOptionCardStyle): white texts and chevron on white at alpha 8, a 0.5 pt
// border only with a border colour. The tap action is `clicked()`.
AbstractButton {
    id: card

    property string iconPath
    property string title
    property string subtitle
    property var backgroundColor
    property var titleColor
    property var subtitleColor
    property var iconColor
    property var chevronColor
    property var borderColor

    readonly property var style: KitWidgetRules.captureOptionCardStyle({
        backgroundColor: backgroundColor, titleColor: titleColor, subtitleColor: subtitleColor,
        iconColor: iconColor, chevronColor: chevronColor, borderColor: borderColor })

    width: parent ? parent.width : implicitWidth
    padding: 16
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: Item {
        implicitWidth: 24 + 8 + Math.max(titleText.implicitWidth, subtitleText.implicitWidth) + 8 + 28
        implicitHeight: Math.max(28, texts.implicitHeight)

        SvgIcon {
            id: icon
            objectName: "captureOptionCardIcon"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: card.iconPath
            size: 24
            color: card.style.iconColor
        }
        Column {
            id: texts
            anchors.left: icon.right
            anchors.leftMargin: 8
            anchors.right: chevron.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                id: titleText
                objectName: "captureOptionCardTitle"
                width: parent.width
                text: card.title
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: card.style.titleColor
                font: {
                    const f = TextStyles.font("Inter", 16, 500)
                    f.letterSpacing = -0.32
                    return f
                }
                lineHeightMode: Text.FixedHeight
                lineHeight: 16 * 1.5
            }
            Text {
                id: subtitleText
                objectName: "captureOptionCardSubtitle"
                width: parent.width
                text: card.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: card.style.subtitleColor
                font: {
                    const f = TextStyles.font("Inter", 14, 400)
                    f.letterSpacing = -0.28
                    return f
                }
                lineHeightMode: Text.FixedHeight
                lineHeight: 14 * 1.42
            }
        }
        SvgIcon {
            id: chevron
            objectName: "captureOptionCardChevron"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "0xE15F"
            size: 28
            color: card.style.chevronColor
        }
    }

    background: Rectangle {
        objectName: "captureOptionCardBackground"
        radius: 16
        color: card.style.backgroundColor
        border.width: KitStyle.hairline(card.style.borderWidth, Screen.devicePixelRatio)
        border.color: card.style.borderColor
    }
}

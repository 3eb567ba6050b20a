import QtQuick
import Mirel
import ".."

// The toast (CustomToast): 16 pt from the sides, 12 pt below the top, padding 16 × 14, radius 12,
// the brand gradient and one shadow (#33000000, 0/4, blur 12); the message (plain text, white,
// 14/500, line height 1.4) and a close icon (18 pt, white at 0xB3) 12 pt after it. It slides down
// from one toast height above its place in 500 ms (ease-out cubic); it leaves at once. Only the
// card takes clicks.
Item {
    id: frame
    objectName: "toastFrame"
    required property QtObject entry

    property real slide: 1 // the card's height above its place, as a fraction
    NumberAnimation on slide {
        from: 1
        to: 0
        duration: 500
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]
    }

    KitShadow {
        target: card
        radius: 12
        shadows: [{ color: Colors.shadowNear, dx: 0, dy: 4, blur: 12, spread: 0 }]
    }

    Item {
        id: card
        objectName: "toastCard"
        x: 16
        y: 12 - frame.slide * height
        width: frame.width - 32
        height: row.height + 28

        BrandGradientBox {
            anchors.fill: parent
            radius: 12
        }
        MouseArea { anchors.fill: parent } // the card takes its clicks

        Row {
            id: row
            x: 16
            y: 14
            spacing: 12
            Text {
                objectName: "toastMessage"
                anchors.verticalCenter: parent.verticalCenter
                width: card.width - 32 - 12 - 18
                text: frame.entry ? frame.entry.properties.message || "" : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Colors.textOnColor
                font: TextStyles.font("Inter", 14, 500)
                lineHeightMode: Text.FixedHeight
                lineHeight: 14 * 1.4
            }
            SvgIcon {
                objectName: "toastClose"
                anchors.verticalCenter: parent.verticalCenter
                name: "0xE16A"
                size: 18
                color: "#B3FFFFFF"
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: frame.entry.dismiss()
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The pill-shaped action button of the profile screens: a raised pill (corner radius 32, 1-px
// border, 8 pt either side of the label) at least `minimumWidth` by `minimumHeight`. Colours
// default to a dark text colour fill, white text and a dark text colour border.
Button {
    id: root

    property string label
    property color backgroundColor: Colors.textPrimary
    property color textColor: Colors.textOnColor
    property color borderColor: Colors.textPrimary
    property real minimumWidth: 50
    property real minimumHeight: 24

    text: label // for accessibility; the label is drawn by contentItem
    leftPadding: 8
    rightPadding: 8
    topPadding: 0
    bottomPadding: 0
    implicitWidth: Math.max(minimumWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(minimumHeight, implicitContentHeight)
    hoverEnabled: true

    contentItem: InterMediumText {
        objectName: "actionButtonLabel"
        text: root.label
        fontSize: 14
        color: root.textColor
        wrapMode: Text.NoWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {
        implicitWidth: root.minimumWidth
        implicitHeight: root.minimumHeight

        // Raised: one soft shadow under the pill.
        KitShadow {
            target: pill
            radius: pill.radius
            shadows: [{ color: Colors.shadowNear, dx: 0, dy: 1, blur: 3, spread: 0 }]
        }
        Rectangle {
            id: pill
            objectName: "actionButtonPill"
            anchors.fill: parent
            radius: Math.min(32, height / 2)
            color: root.backgroundColor
            border.width: 1
            border.color: root.borderColor
        }
        // Pressed and hovered: the label's colour over the fill, lightly.
        Rectangle {
            anchors.fill: pill
            radius: pill.radius
            color: root.textColor
            opacity: root.pressed ? 0.12 : root.hovered ? 0.06 : 0
        }
    }
}

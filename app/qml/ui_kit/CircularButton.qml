import QtQuick
import QtQuick.Controls.Basic
import Mirel

// circularButton: an elevated button, 48 pt high unless given a height, radius 32. The label is
// interMediumText 16 pt in `textColor`, after the 20 × 20 icon at `imagePath` when there is one.
// While `isLoading` a small spinner in `loaderColour` lies over the label (20 pt to the left with
// an icon) and the button is disabled: presses are ignored, the fill drops to alpha 100 of 255.
// `isStreched`: as wide as its parent. The press action is `clicked()`. With
// `loaderReplacesContent` the spinner stands alone, centred, in place of the icon and label.
Button {
    id: button

    required property color backgroundColor
    required property color textColor
    property color btnBorderColor: "transparent" // transparent: no side
    property string imagePath
    property bool isLoading: false
    property bool isStreched: false
    property color loaderColour: Colors.textOnColor
    property bool loaderReplacesContent: false

    readonly property bool hasIcon: imagePath.length > 0

    enabled: !isLoading
    width: isStreched && parent ? parent.width : implicitWidth
    implicitHeight: 48
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 16
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            // Hidden by opacity so that the button keeps its size.
            opacity: button.isLoading && button.loaderReplacesContent ? 0 : 1
            spacing: button.hasIcon ? 8 : 0
            SvgIcon {
                objectName: "circularButtonIcon"
                visible: button.hasIcon
                name: button.imagePath
                size: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            InterMediumText {
                id: label
                objectName: "circularButtonLabel"
                fontSize: 16
                text: button.text
                color: button.textColor
                wrapMode: Text.NoWrap
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        KitSpinner {
            objectName: "circularButtonSpinner"
            visible: button.isLoading
            color: button.loaderColour
            x: button.loaderReplacesContent ? (parent.width - width) / 2
                                            : row.x + label.x + (label.width - width) / 2 + KitWidgetRules.circularButtonSpinnerShift(button.hasIcon)
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Rectangle {
        objectName: "circularButtonBackground"
        radius: 32
        color: KitWidgetRules.circularButtonFill(button.backgroundColor, button.enabled)
        border.width: button.btnBorderColor.a > 0 ? 1 : 0
        border.color: button.btnBorderColor
    }
}

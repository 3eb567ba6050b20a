import QtQuick
import QtQuick.Controls.Basic
import Mirel
import ".."

// The dialog card: inset 24 horizontally and 16 vertically from the area it fills, centred, at
// most `maxWidth` wide and the area's height less 32 high; white, radius 12, the card shadow; the
// content padded 24 and scrolling vertically; a close button (tooltip "Close") 8 from the top
// right corner when `showCloseButton`, which emits closeRequested.
Item {
    id: dialog
    property var content: null
    property QtObject entry: null
    property real maxWidth: 560
    property bool showCloseButton: true
    signal closeRequested()

    KitShadow {
        target: card
        radius: card.radius
        shadows: UIKitScope.theme ? UIKitScope.theme.cardShadow : []
    }

    Rectangle {
        id: card
        objectName: "uiDialogCard"
        width: Math.max(0, Math.min(dialog.maxWidth, dialog.width - 48))
        height: Math.max(0, Math.min(scroller.contentHeight, dialog.height - 32))
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        radius: 12
        color: Colors.surface
        clip: true

        MouseArea { anchors.fill: parent }

        Flickable {
            id: scroller
            objectName: "uiDialogScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.height + 48
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            OverlayContentLoader {
                id: body
                x: 24
                y: 24
                width: scroller.width - 48
                height: item ? item.implicitHeight : 0
                entry: dialog.entry
                content: dialog.content
            }
        }

        AbstractButton {
            id: closeButton
            objectName: "uiDialogClose"
            readonly property string tooltipText: "Close"
            visible: dialog.showCloseButton
            width: 40
            height: 40
            padding: 8
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 8
            anchors.rightMargin: 8
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: tooltipText
            background: Rectangle {
                radius: 20
                color: closeButton.pressed ? Colors.pressedOverlay : closeButton.hovered ? Colors.hoverOverlay : "transparent"
            }
            contentItem: SvgIcon {
                name: "md_close"
                size: 24
                color: Colors.textPrimary
            }
            onClicked: dialog.closeRequested()
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import ".."

// The framework alert dialog (the app's Material 3 light theme): a barrier of #8A000000 that
// reports taps; a card of radius 28 on #FFE3E9EA, 280 to 560 pt wide and kept 40 pt from the
// window's sides and 24 from its top and bottom; the title (24/400, #FF191C1D) with 24 pt around
// it and 16 below; the text (14/400, line height 20, #FF3F484A), scrolling when the card is at
// its height limit; the text buttons at the end, 8 pt apart, 24 pt from the card's edges, their
// labels 14/500 in #FF006874 or in `interText` when the action asks for it. A button closes the
// entry with its value. Texts are plain.
Item {
    id: frame
    objectName: "alertDialogFrame"
    required property QtObject entry
    readonly property var actions: entry ? entry.properties.actions || [] : []

    Rectangle {
        objectName: "alertDialogBarrier"
        anchors.fill: parent
        color: Colors.barrier
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: frame.entry.barrierTapped()
        }
    }

    Rectangle {
        id: card
        objectName: "alertDialogCard"
        readonly property real naturalWidth: Math.max(title.implicitWidth, content.implicitWidth, buttons.implicitWidth) + 48
        width: Math.max(Math.min(280, frame.width - 80), Math.min(naturalWidth, 560, frame.width - 80))
        height: Math.min(title.height + 40 + content.implicitHeight + 24 + (frame.actions.length ? buttons.height + 24 : 0),
                         frame.height - 48)
        anchors.centerIn: parent
        radius: 28
        color: "#FFE3E9EA"

        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons } // the card takes its clicks

        Text {
            id: title
            objectName: "alertDialogTitle"
            x: 24
            y: 24
            width: card.width - 48
            text: frame.entry ? frame.entry.properties.title || "" : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: TextStyles.font("Inter", 24, 400)
            lineHeightMode: Text.FixedHeight
            lineHeight: 32
            color: "#FF191C1D"
        }

        Flickable {
            id: scroller
            objectName: "alertDialogScroller"
            x: 24
            y: title.y + title.height + 16
            width: card.width - 48
            height: card.height - y - 24 - (frame.actions.length ? buttons.height + 24 : 0)
            contentHeight: content.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Text {
                id: content
                objectName: "alertDialogContent"
                width: scroller.width
                text: frame.entry ? frame.entry.properties.content || "" : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: TextStyles.font("Inter", 14, 400)
                lineHeightMode: Text.FixedHeight
                lineHeight: 20
                color: "#FF3F484A"
            }
        }

        Row {
            id: buttons
            objectName: "alertDialogActions"
            visible: frame.actions.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            spacing: 8
            Repeater {
                model: frame.actions
                delegate: Button {
                    id: action
                    required property var modelData
                    objectName: "alertAction_" + modelData.label
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 10
                    bottomPadding: 10
                    implicitWidth: Math.max(48, implicitContentWidth + leftPadding + rightPadding)
                    implicitHeight: Math.max(40, implicitContentHeight + topPadding + bottomPadding)
                    contentItem: Text {
                        text: action.modelData.label
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font: action.modelData.interText ? TextStyles.font("Inter", 20, 400) : TextStyles.font("Inter", 14, 500)
                        color: action.modelData.interText ? Colors.inkBlack : Colors.dialogAction
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: action.down ? "#1F006874" : (action.hovered ? "#14006874" : "transparent")
                    }
                    onClicked: frame.entry.close(action.modelData.value)
                }
            }
        }
    }
}

import QtQuick
import Mirel
import "../../ui_kit"

// The card of the new insights while they are checked, offered, generated or unavailable: padded
// 16, centred; a 24 spinner (stroke 2.5) while checking or generating; the title, 8, the text and,
// with an action, 16 above a text button ("Generate insights" or "Retry").
InsightCard {
    id: card
    property var content: ({})
    signal generateRequested()
    signal retryRequested()
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16; y: 16
        width: card.width - 32
        CircularProgress {
            objectName: "generateSpinner"
            visible: !!card.content.spinner
            anchors.horizontalCenter: parent.horizontalCenter
            width: 24; height: 24
            strokeWidth: 2.5
            color: Colors.textPrimary
        }
        Item { visible: !!card.content.spinner && !!card.content.title; width: 1; height: 8 }
        InterText {
            objectName: "generateTitle"
            visible: text.length > 0
            width: column.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: card.content.title || ""
            fontSize: 18
            fontWeight: 600
            color: Colors.textPrimary
        }
        Item { visible: !!card.content.title && !!card.content.text; width: 1; height: 8 }
        InterText {
            objectName: "generateText"
            visible: text.length > 0
            width: column.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: card.content.text || ""
            fontSize: 14
            color: Colors.textTertiary
        }
        Item { visible: !!card.content.buttonLabel; width: 1; height: 16 }
        // A text button: the label in the brand colour, 40 high, padded 12 at the sides.
        Rectangle {
            objectName: "generateButton"
            visible: !!card.content.buttonLabel
            anchors.horizontalCenter: parent.horizontalCenter
            width: buttonText.implicitWidth + 24
            height: 40
            radius: 20
            color: buttonHover.hovered ? Colors.brandHovered : "transparent"
            InterText {
                id: buttonText
                anchors.centerIn: parent
                text: card.content.buttonLabel || ""
                fontSize: 14
                fontWeight: 500
                color: Colors.brand
            }
            HoverHandler { id: buttonHover; cursorShape: Qt.PointingHandCursor }
            TapHandler {
                onTapped: card.content.action === "retry" ? card.retryRequested() : card.generateRequested()
            }
        }
    }
}

import QtQuick
import Mirel
import "../../ui_kit"

// The card of the new insights while they are checked, offered, generated or unavailable.
InsightCard {
    id: card
    property var content: ({})
    signal generateRequested()
    signal retryRequested()
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        x: 24; y: 24
        width: card.width - 48
        spacing: 12
        KitSpinner { color: Colors.textPrimary; visible: !!card.content.spinner; anchors.horizontalCenter: parent.horizontalCenter }
        InterText {
            objectName: "generateTitle"
            width: column.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: card.content.title || ""
            fontSize: 18
            fontWeight: 600
            color: Colors.textPrimary
        }
        InterText {
            objectName: "generateText"
            width: column.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: card.content.text || ""
            fontSize: 14
            color: Colors.textTertiary
        }
        Rectangle {
            objectName: "generateButton"
            visible: !!card.content.buttonLabel
            anchors.horizontalCenter: parent.horizontalCenter
            width: buttonText.implicitWidth + 40
            height: 44
            radius: 22
            color: Colors.textPrimary
            InterText {
                id: buttonText
                anchors.centerIn: parent
                text: card.content.buttonLabel || ""
                fontSize: 15
                fontWeight: 500
                color: Colors.textOnColor
            }
            TapHandler {
                onTapped: card.content.action === "retry" ? card.retryRequested() : card.generateRequested()
            }
        }
    }
}

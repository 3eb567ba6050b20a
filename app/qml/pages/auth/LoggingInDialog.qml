import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The logging-in dialog's content: "Logging you in" and the animated dots; "Cancel" while a
// browser sign-in can be given up.
Column {
    id: content
    objectName: "loggingInDialog"
    property QtObject model
    property QtObject overlay
    spacing: 16

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        InterText {
            objectName: "loggingInText"
            text: "Logging you in"
            fontSize: 16
            color: Colors.textPrimary
        }
        InterText {
            objectName: "animatedDots"
            text: content.model ? content.model.dots.text : "   "
            fontSize: 16
            color: Colors.textPrimary
        }
    }

    Button {
        id: cancel
        objectName: "loggingInCancel"
        visible: content.model ? content.model.cancellable : false
        anchors.horizontalCenter: parent.horizontalCenter
        flat: true
        contentItem: InterMediumText {
            text: "Cancel"
            fontSize: 16
            color: Colors.accent
        }
        background: Item {}
        onClicked: content.model.cancel()
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// One sentence of the voice setup: the status picture, the header line, the sentence, the bottom
// line and, once the check answered, "Set up later" (after a miss) and "Continue" / "Done".
// SetUpVoiceModel decides and records.
Rectangle {
    id: root
    objectName: "voiceSetupPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    ProfileTopBar {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: ""
        onBack: root.viewModel.back()
    }

    Column {
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; margins: 24 }
        spacing: 24
        RecordVoiceImage {
            objectName: "voiceStatusImage"
            anchors.horizontalCenter: parent.horizontalCenter
            status: root.viewModel ? root.viewModel.status : "idle"
        }
        InterText {
            objectName: "voiceHeader"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.viewModel ? root.viewModel.header : ""
            fontSize: 14
            color: Colors.textSecondary
        }
        Column {
            width: parent.width
            spacing: 8
            InterMediumText {
                objectName: "voiceSentence"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: root.viewModel ? root.viewModel.sentence : ""
                fontSize: 20
            }
            InterText {
                objectName: "voiceBottom"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.viewModel ? root.viewModel.bottom : ""
                fontSize: 14
                color: Colors.textSecondary
            }
        }
    }

    Row {
        id: buttons
        objectName: "voiceButtons"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 24 }
        spacing: 16
        height: 48
        visible: root.viewModel ? root.viewModel.showButtons : false
        readonly property bool withLater: root.viewModel ? root.viewModel.showSetUpLater : false
        readonly property real cell: withLater ? (width - spacing) / 2 : width
        Item {
            width: buttons.cell
            height: 48
            visible: buttons.withLater
            RoundRectButton {
                objectName: "voiceLater"
                label: "Set up later"
                backgroundColor: Colors.surface
                borderColor: Colors.border
                textColor: Colors.textPrimary
                onClicked: root.viewModel.setUpLater()
            }
        }
        Item {
            width: buttons.cell
            height: 48
            visible: root.viewModel ? root.viewModel.hasSentence : false
            RoundRectButton {
                objectName: "voiceNext"
                label: root.viewModel ? root.viewModel.nextLabel : "Continue"
                backgroundColor: Colors.textPrimary
                borderColor: Colors.textPrimary
                textColor: Colors.textOnColor
                onClicked: root.viewModel.next()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The voice setup's intro: the record picture, the title and subtitle, a note when the service
// has no sentences, and "Set up later" / "Continue". SetUpVoiceIntroModel decides.
Rectangle {
    id: root
    objectName: "voiceIntroPage"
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
            anchors.horizontalCenter: parent.horizontalCenter
            status: "idle"
        }
        Column {
            width: parent.width
            spacing: 8
            InterMediumText {
                objectName: "voiceIntroTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.viewModel ? root.viewModel.title : ""
                fontSize: 20
            }
            InterText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.viewModel ? root.viewModel.subtitle : ""
                fontSize: 14
                color: Colors.textSecondary
            }
        }
        InterText {
            objectName: "voiceIntroMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            visible: text.length > 0
            text: root.viewModel ? root.viewModel.message : ""
            fontSize: 14
            color: Colors.alertRed
        }
    }

    Row {
        id: buttons
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 24 }
        spacing: 16
        height: 48
        Item {
            width: (buttons.width - buttons.spacing) / 2
            height: 48
            RoundRectButton {
                objectName: "voiceIntroLater"
                label: "Set up later"
                backgroundColor: Colors.surface
                borderColor: Colors.border
                textColor: Colors.textPrimary
                onClicked: root.viewModel.setUpLater()
            }
        }
        Item {
            width: (buttons.width - buttons.spacing) / 2
            height: 48
            RoundRectButton {
                objectName: "voiceIntroContinue"
                label: "Continue"
                backgroundColor: Colors.textPrimary
                borderColor: Colors.textPrimary
                textColor: Colors.textOnColor
                onClicked: root.viewModel.continueSetup()
            }
        }
    }
}

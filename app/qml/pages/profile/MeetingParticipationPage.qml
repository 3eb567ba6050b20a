import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../auth"

// Meeting participation: the bot's name in meetings and whether it joins all meetings.
// MeetingParticipationScreenModel fills the fields once per load and saves them.
Rectangle {
    id: root
    objectName: "meetingParticipationPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background
    readonly property var boxShadow: [{ color: Colors.shadowFaint, dx: 0, dy: 2, blur: 10, spread: 0 }]
    // Snack bars (a failed save) stand above "Save Settings" rather than over it.
    readonly property Item snackBarAbove: saveArea

    ProfileTopBar {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: "Meeting Participation"
        onBack: root.viewModel.back()
    }

    Column {
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16; topMargin: 24 }
        spacing: 10

        SectionHeader { width: parent.width; title: "Bot name in meetings" }
        // The name's box and the auto-join box: white, corners 12, a light grey border and a faint
        // shadow.
        Item {
            width: parent.width
            height: botNameField.implicitHeight
            KitShadow { target: botNameField; radius: 12; shadows: root.boxShadow }
            AccountTextField {
                id: botNameField
                objectName: "botNameField"
                width: parent.width
                fill: Colors.surface
                text: root.viewModel ? root.viewModel.botName : ""
                onTextEdited: root.viewModel.botName = text

                // The hint is 14 pt where the typed name is 16.
                InterText {
                    objectName: "botNameHint"
                    anchors { left: parent.left; leftMargin: botNameField.leftPadding; verticalCenter: parent.verticalCenter }
                    visible: botNameField.length === 0 && botNameField.preeditText.length === 0
                    text: "Join as..."
                    fontSize: 14
                    color: Colors.textHint
                }
            }
        }
        InterText { text: "This is how Mirel will appear in meetings."; fontSize: 13; color: Colors.textSecondary }
        Item { width: 1; height: 8 }
        SectionHeader { width: parent.width; title: "How should Mirel join meetings?" }
        Item {
            width: parent.width
            height: 52
            KitShadow { target: autoJoinBox; radius: 12; shadows: root.boxShadow }
            Rectangle {
                id: autoJoinBox
                objectName: "autoJoinBox"
                anchors.fill: parent
                radius: 12
                color: Colors.surface
                border.width: 1
                border.color: Colors.border
                InterText {
                    anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    text: "Auto join all"
                    fontSize: 16
                }
                KitSwitch {
                    objectName: "autoJoinSwitch"
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    scale: 0.8
                    checked: root.viewModel ? root.viewModel.autoJoin : false
                    onToggled: root.viewModel.autoJoin = checked
                }
            }
        }
    }

    Item {
        id: saveArea
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 16; rightMargin: 16; bottomMargin: 40 }
        height: 48
        RoundRectButton {
            objectName: "saveSettingsButton"
            label: root.viewModel && root.viewModel.saving ? "" : "Save Settings"
            backgroundColor: Colors.textPrimary
            borderColor: Colors.textPrimary
            textColor: Colors.textOnColor
            onClicked: root.viewModel.save()
        }
        KitSpinner { anchors.centerIn: parent; width: 22; height: 22; visible: root.viewModel && root.viewModel.saving }
    }
}

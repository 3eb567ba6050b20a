import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../auth"

// Change password: current, new and confirmation fields (each with an eye button), the rule's
// help text, the mismatch warning and the button. ChangePasswordScreenModel runs the checks.
Rectangle {
    id: root
    objectName: "changePasswordPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    // Snack bars (a refused password) stand above "Change password" rather than over it.
    readonly property Item snackBarAbove: changePasswordArea
    color: Colors.background

    ProfileTopBar {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: "Change password"
        onBack: root.viewModel.back()
    }

    Column {
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; margins: 16 }
        spacing: 12

        Repeater {
            model: [
                { hint: "Current password", field: 0 },
                { hint: "New password", field: 1 },
                { hint: "Confirm New password", field: 2 }
            ]
            delegate: Column {
                id: slot
                required property var modelData
                width: parent.width
                spacing: 8
                AccountTextField {
                    objectName: "passwordField" + slot.modelData.field
                    width: parent.width
                    fill: Colors.surface
                    placeholderText: slot.modelData.hint
                    rightPadding: 48
                    echoMode: root.viewModel && root.viewModel.hidden[slot.modelData.field] ? TextInput.Password : TextInput.Normal
                    onTextEdited: {
                        if (slot.modelData.field === 0) root.viewModel.currentPassword = text
                        else if (slot.modelData.field === 1) root.viewModel.newPassword = text
                        else root.viewModel.confirmation = text
                    }
                    SvgIcon {
                        objectName: "eye" + slot.modelData.field
                        anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                        size: 20
                        name: root.viewModel && root.viewModel.hidden[slot.modelData.field] ? "0xE8F5" : "0xE8F4"
                        color: Colors.textSecondary
                        MouseArea { anchors.fill: parent; onClicked: root.viewModel.toggleHidden(slot.modelData.field) }
                    }
                }
                InterText {
                    visible: slot.modelData.field === 1
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Must be at least 8 characters with 1 uppercase, 1 lowercase, 1 number, and 1 special character."
                    fontSize: 13
                    color: Colors.textSecondary
                }
                InterText {
                    objectName: "mismatchWarning"
                    visible: slot.modelData.field === 2 && root.viewModel && root.viewModel.showMismatch
                    text: "Both passwords must match to continue."
                    fontSize: 13
                    color: Colors.textSecondary
                }
            }
        }
    }

    Item {
        id: changePasswordArea
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 24 }
        height: 48
        RoundRectButton {
            objectName: "changePasswordButton"
            label: root.viewModel && root.viewModel.loading ? "" : "Change password"
            backgroundColor: Colors.textPrimary
            borderColor: Colors.textPrimary
            textColor: Colors.textOnColor
            onClicked: if (!root.viewModel.loading) root.viewModel.submit()
        }
        KitSpinner {
            anchors.centerIn: parent
            width: 22; height: 22
            visible: root.viewModel && root.viewModel.loading
        }
    }
}

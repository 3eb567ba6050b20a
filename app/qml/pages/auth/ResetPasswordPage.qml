import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The new password after a checked reset code. The view model (ResetPasswordScreenModel) holds
// both fields, their eye flags, the match hint, the button's state and colour, and the submit.
Rectangle {
    id: root
    objectName: "resetPasswordPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    Connections {
        target: root.viewModel
        function onReleaseFocus() { root.forceActiveFocus() }
    }

    // The top row: back arrow, the centred title, a spacer as wide as the arrow's button.
    Item {
        id: topRow
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 48 + 16
        Item {
            objectName: "resetBack"
            x: 8
            y: 8
            width: 48
            height: 48
            SvgIcon {
                anchors.centerIn: parent
                name: "0xE093"
                size: 20
                color: Colors.textPrimary
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.viewModel.goBack()
            }
        }
        InterText {
            anchors.centerIn: parent
            text: "Mirel"
            fontSize: 14
            fontWeight: 600
            color: Colors.textPrimary
        }
    }
    Rectangle {
        id: divider
        anchors { top: topRow.bottom; left: parent.left; right: parent.right }
        height: 1
        color: Colors.border
    }

    Flickable {
        id: scroller
        anchors { top: divider.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: Math.max(form.implicitHeight + 48, height)
        clip: true

        ColumnLayout {
            id: form
            x: 16
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            width: scroller.width - 32
            spacing: 0

            SvgIcon {
                name: "assets/images/ic_mirel_big.svg"
                width: 42
                height: 40
                color: Colors.textPrimary
                Layout.preferredWidth: 42
                Layout.preferredHeight: 40
                Layout.alignment: Qt.AlignHCenter
            }
            Item { Layout.preferredHeight: 40 }
            InterMediumText {
                objectName: "resetTitle"
                text: "Create a new password"
                fontSize: 24
                color: Colors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 12 }
            InterText {
                objectName: "resetExplanation"
                text: "Choose a strong password to keep your account secure."
                fontSize: 16
                color: Colors.textSecondary
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 40 }
            AccountTextField {
                id: passwordField
                objectName: "newPasswordField"
                placeholderText: "New password"
                echoMode: root.viewModel && !root.viewModel.hidePassword ? TextInput.Normal : TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
                rightPadding: 16 + 22 + 8
                Layout.fillWidth: true
                text: root.viewModel ? root.viewModel.password : ""
                onTextEdited: root.viewModel.password = text
                onAccepted: confirmationField.forceActiveFocus()

                SvgIcon {
                    objectName: "newPasswordEye"
                    name: root.viewModel && root.viewModel.hidePassword ? "0xE8F5" : "0xE8F4"
                    size: 22
                    color: Colors.textPrimary
                    anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.viewModel.togglePasswordVisibility()
                    }
                }
            }
            Item { Layout.preferredHeight: 12 }
            AccountTextField {
                id: confirmationField
                objectName: "confirmPasswordField"
                placeholderText: "Confirm New password"
                echoMode: root.viewModel && !root.viewModel.hideConfirmation ? TextInput.Normal : TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
                rightPadding: 16 + 22 + 8
                Layout.fillWidth: true
                text: root.viewModel ? root.viewModel.confirmation : ""
                onTextEdited: root.viewModel.confirmation = text
                onAccepted: root.viewModel.submitFromKeyboard()

                SvgIcon {
                    objectName: "confirmPasswordEye"
                    name: root.viewModel && root.viewModel.hideConfirmation ? "0xE8F5" : "0xE8F4"
                    size: 22
                    color: Colors.textPrimary
                    anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.viewModel.toggleConfirmationVisibility()
                    }
                }
            }
            Item { Layout.preferredHeight: 8 }
            InterText {
                objectName: "passwordRule"
                text: "Must be at least 8 characters with 1 uppercase, 1 lowercase, 1 number, and 1 special character."
                fontSize: 12
                color: Colors.textSecondary
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 4 }
            InterText {
                objectName: "matchHint"
                visible: text.length > 0
                text: root.viewModel ? root.viewModel.matchHint : ""
                fontSize: 13
                color: Colors.textSecondary
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 40 }
            Button {
                objectName: "setPasswordButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                enabled: root.viewModel ? root.viewModel.canSubmit : false
                contentItem: Item {
                    InterMediumText {
                        objectName: "setPasswordLabel"
                        anchors.centerIn: parent
                        visible: !(root.viewModel && root.viewModel.loading)
                        text: "Set Password"
                        fontSize: 16
                        color: Colors.textOnColor
                    }
                    CircularProgress {
                        objectName: "setPasswordProgress"
                        anchors.centerIn: parent
                        visible: root.viewModel ? root.viewModel.loading : false
                        width: 20
                        height: 20
                        strokeWidth: 2
                        color: Colors.accent
                    }
                }
                background: Rectangle {
                    objectName: "setPasswordBackground"
                    radius: 24
                    color: root.viewModel ? root.viewModel.buttonColor : Colors.textHint
                }
                onClicked: root.viewModel.submit()
            }
        }
    }
}

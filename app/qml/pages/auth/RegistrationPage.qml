import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The registration form. The fields write into the view model (RegistrationScreenModel), which
// holds the validity, the button's state and colour, and what a submit checks and sends.
Rectangle {
    id: root
    objectName: "registrationPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.surface

    component EyeButton: SvgIcon {
        property bool hidden: true
        signal toggled()
        name: hidden ? "0xE8F5" : "0xE8F4"
        size: 22
        color: Colors.textPrimary
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: parent.toggled()
        }
    }

    Item {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        IosBack {
            objectName: "registrationBack"
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
        }
    }

    Flickable {
        id: scroller
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: Math.max(height, form.implicitHeight + 48)
        clip: true

        ColumnLayout {
            id: form
            x: 16
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            width: scroller.width - 32
            spacing: 0

            SvgIcon {
                name: "assets/images/ic_mirel_big.svg"
                width: 108
                height: 32
                Layout.preferredWidth: 108
                Layout.preferredHeight: 32
                Layout.alignment: Qt.AlignHCenter
            }
            Item { Layout.preferredHeight: 40 }
            InterMediumText {
                objectName: "registrationTitle"
                text: "Create your account"
                fontSize: 24
                color: Colors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 40 }
            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                AccountTextField {
                    id: firstNameField
                    objectName: "firstNameField"
                    placeholderText: "First name"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: root.viewModel ? root.viewModel.firstName : ""
                    onTextEdited: root.viewModel.firstName = text
                    onAccepted: lastNameField.forceActiveFocus()
                }
                AccountTextField {
                    id: lastNameField
                    objectName: "lastNameField"
                    placeholderText: "Last name"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: root.viewModel ? root.viewModel.lastName : ""
                    onTextEdited: root.viewModel.lastName = text
                    onAccepted: emailField.forceActiveFocus()
                }
            }
            Item { Layout.preferredHeight: 12 }
            AccountTextField {
                id: emailField
                objectName: "emailField"
                placeholderText: "Work email"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                Layout.fillWidth: true
                text: root.viewModel ? root.viewModel.email : ""
                onTextEdited: root.viewModel.email = text
                onAccepted: passwordField.forceActiveFocus()
            }
            Item { Layout.preferredHeight: 12 }
            AccountTextField {
                id: passwordField
                objectName: "passwordField"
                placeholderText: "Password"
                echoMode: root.viewModel && !root.viewModel.hidePassword ? TextInput.Normal : TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
                rightPadding: 16 + 22 + 8
                Layout.fillWidth: true
                text: root.viewModel ? root.viewModel.password : ""
                onTextEdited: root.viewModel.password = text
                onAccepted: confirmationField.forceActiveFocus()

                EyeButton {
                    objectName: "passwordEye"
                    hidden: root.viewModel ? root.viewModel.hidePassword : true
                    onToggled: root.viewModel.togglePasswordVisibility()
                }
            }
            Item { Layout.preferredHeight: 6 }
            InterText {
                objectName: "passwordRule"
                text: "Must be at least 8 characters with 1 uppercase, 1 lowercase, 1 number, and 1 special character."
                fontSize: 12
                color: Colors.textSecondary
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 12 }
            AccountTextField {
                id: confirmationField
                objectName: "confirmationField"
                placeholderText: "Confirm Password"
                echoMode: root.viewModel && !root.viewModel.hideConfirmation ? TextInput.Normal : TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhHiddenText
                rightPadding: 16 + 22 + 8
                Layout.fillWidth: true
                text: root.viewModel ? root.viewModel.confirmation : ""
                onTextEdited: root.viewModel.confirmation = text
                onAccepted: root.viewModel.submitFromKeyboard()

                EyeButton {
                    objectName: "confirmationEye"
                    hidden: root.viewModel ? root.viewModel.hideConfirmation : true
                    onToggled: root.viewModel.toggleConfirmationVisibility()
                }
            }
            Item { Layout.preferredHeight: 32 }
            Button {
                objectName: "createAccountButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                enabled: root.viewModel ? root.viewModel.canSubmit : false
                contentItem: Item {
                    InterMediumText {
                        objectName: "createAccountLabel"
                        anchors.centerIn: parent
                        visible: !(root.viewModel && root.viewModel.loading)
                        text: "Create Account"
                        fontSize: 16
                        color: Colors.textOnColor
                    }
                    CircularProgress {
                        objectName: "createAccountProgress"
                        anchors.centerIn: parent
                        visible: root.viewModel ? root.viewModel.loading : false
                        width: 20
                        height: 20
                        strokeWidth: 2
                        color: Colors.accent
                    }
                }
                background: Rectangle {
                    objectName: "createAccountBackground"
                    radius: 24
                    color: root.viewModel ? root.viewModel.buttonColor : Colors.inputBorder
                }
                onClicked: root.viewModel.submit()
            }
            Item { Layout.preferredHeight: 40 }
            Row {
                Layout.alignment: Qt.AlignHCenter
                InterText {
                    text: "Already have an account? "
                    fontSize: 14
                    color: Colors.textPrimary
                }
                InterMediumText {
                    objectName: "logInLink"
                    text: "Log In"
                    fontSize: 14
                    color: Colors.accent
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.viewModel.logIn()
                    }
                }
            }
        }
    }
}

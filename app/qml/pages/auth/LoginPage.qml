import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The e-mail sign-in form. The fields write into the view model (LoginScreenModel), which holds
// the validity, the button's state and colour, and what a submit sends.
Rectangle {
    id: root
    objectName: "loginPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.surface

    Item {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        IosBack {
            objectName: "loginBack"
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
        }
    }

    Flickable {
        id: scroller
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        contentHeight: form.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: form
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 0

            SvgIcon {
                name: "assets/images/ic_mirel_big.svg"
                width: 108
                height: 32
                Layout.preferredWidth: 108
                Layout.preferredHeight: 32
                Layout.alignment: Qt.AlignHCenter
            }
            Item { Layout.preferredHeight: 12 }
            InterMediumText {
                objectName: "loginTitle"
                text: "Let's get you back in"
                fontSize: 24
                color: Colors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 24 }
            AccountTextField {
                id: emailField
                objectName: "emailField"
                placeholderText: "Email"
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
                onAccepted: root.viewModel.submitFromKeyboard()

                SvgIcon {
                    objectName: "passwordEye"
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
            InterMediumText {
                objectName: "forgotPassword"
                text: "Forgot password?"
                fontSize: 14
                color: Colors.textTertiary
                Layout.alignment: Qt.AlignRight
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.viewModel.forgotPassword()
                }
            }
            Item { Layout.preferredHeight: 24 }
            Button {
                id: signIn
                objectName: "signInButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                enabled: root.viewModel ? root.viewModel.canSubmit : false
                contentItem: Item {
                    InterMediumText {
                        objectName: "signInLabel"
                        anchors.centerIn: parent
                        visible: !(root.viewModel && root.viewModel.loading)
                        text: "Sign In"
                        fontSize: 16
                        color: Colors.textOnColor
                    }
                    CircularProgress {
                        objectName: "signInProgress"
                        anchors.centerIn: parent
                        visible: root.viewModel ? root.viewModel.loading : false
                        width: 20
                        height: 20
                        strokeWidth: 2
                        color: Colors.accent
                    }
                }
                background: Rectangle {
                    objectName: "signInBackground"
                    radius: 24
                    color: root.viewModel ? root.viewModel.buttonColor : Colors.textHint
                }
                onClicked: root.viewModel.submit()
            }
            Item { Layout.preferredHeight: 24 }
            Row {
                Layout.alignment: Qt.AlignHCenter
                InterText {
                    text: "Don't have an account? "
                    fontSize: 14
                    color: Colors.textPrimary
                }
                InterMediumText {
                    objectName: "signUpLink"
                    text: "Sign up"
                    fontSize: 14
                    color: Colors.accent
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.viewModel.signUp()
                    }
                }
            }
        }
    }
}

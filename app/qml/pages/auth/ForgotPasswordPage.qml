import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The forgotten-password form: the account's address, to which the service mails a reset code.
// The view model (ForgotPasswordScreenModel) holds the validity, the button's state and colour,
// and what a submit does.
Rectangle {
    id: root
    objectName: "forgotPasswordPage"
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

    Rectangle {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface
        Item {
            objectName: "forgotBack"
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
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
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Colors.border
        }
    }

    Flickable {
        id: scroller
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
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
                objectName: "forgotTitle"
                text: "Forgot your password?"
                fontSize: 24
                color: Colors.textPrimary
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 12 }
            InterText {
                objectName: "forgotExplanation"
                text: "Enter your registered email and we'll send you a verification code."
                fontSize: 16
                color: Colors.textSecondary
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 40 }
            AccountTextField {
                id: emailField
                objectName: "forgotEmailField"
                placeholderText: "Email"
                fill: Colors.surface
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                Layout.fillWidth: true
                text: root.viewModel ? root.viewModel.email : ""
                onTextEdited: root.viewModel.email = text
                onAccepted: root.viewModel.submit()
            }
            Item { Layout.preferredHeight: 40 }
            Button {
                objectName: "continueButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                enabled: root.viewModel ? root.viewModel.canSubmit : false
                contentItem: Item {
                    InterMediumText {
                        objectName: "continueLabel"
                        anchors.centerIn: parent
                        visible: !(root.viewModel && root.viewModel.loading)
                        text: "Continue"
                        fontSize: 16
                        color: Colors.textOnColor
                    }
                    CircularProgress {
                        objectName: "continueProgress"
                        anchors.centerIn: parent
                        visible: root.viewModel ? root.viewModel.loading : false
                        width: 20
                        height: 20
                        strokeWidth: 2
                        color: Colors.accent
                    }
                }
                background: Rectangle {
                    objectName: "continueBackground"
                    radius: 24
                    color: root.viewModel ? root.viewModel.buttonColor : Colors.textHint
                }
                onClicked: root.viewModel.submit()
            }
            Item { Layout.preferredHeight: 40 }
            Row {
                Layout.alignment: Qt.AlignHCenter
                InterText {
                    text: "I remember my password? "
                    fontSize: 14
                    color: Colors.textPrimary
                }
                InterMediumText {
                    objectName: "signInLink"
                    text: "Sign In"
                    fontSize: 14
                    color: Colors.accent
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.viewModel.goBack()
                    }
                }
            }
        }
    }
}

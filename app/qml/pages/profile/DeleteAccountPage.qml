import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// Account deletion: the confirmation view, then (once a code went out) the code view with six
// digit boxes, the resend line and the confirm button; the wide layout from 834 points.
// DeleteAccountScreenModel holds the boxes, the countdown and every reaction.
Rectangle {
    id: root
    objectName: "deleteAccountPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property bool wide: width >= 834
    color: Colors.background

    ProfileTopBar {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        title: "Confirmation"
        onBack: root.viewModel.back()
    }

    // The confirmation view.
    Column {
        objectName: "deleteConfirmView"
        visible: root.viewModel && !root.viewModel.codeView
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; margins: 24; topMargin: 48 }
        spacing: 16
        SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "icon_space_delete"; width: 40; height: 36 }
        InterMediumText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Are you sure you want to delete your account?"
            fontSize: 24
        }
        InterText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "If you don't log in within 30 days, your account will be permanently deleted."
            fontSize: 15
            color: Colors.textSecondary
        }
        RoundRectButton {
            objectName: "continueToVerify"
            label: "Continue to Verify"
            backgroundColor: Colors.textPrimary
            borderColor: Colors.textPrimary
            textColor: Colors.textOnColor
            onClicked: root.viewModel.continueToVerify()
        }
    }

    // The code view.
    Column {
        objectName: "deleteCodeView"
        visible: root.viewModel && root.viewModel.codeView
        anchors { top: topBar.bottom; topMargin: root.wide ? 40 : 24; horizontalCenter: parent.horizontalCenter }
        width: Math.min(root.wide ? 800 : 420, root.width - (root.wide ? 80 : 32))
        spacing: 16

        Row {
            visible: root.wide
            spacing: 6
            InterText {
                objectName: "breadcrumbDelete"
                text: "Delete Account"; fontSize: 14; color: Colors.accent
                MouseArea { anchors.fill: parent; onClicked: root.viewModel.back() }
            }
            InterText { text: "›"; fontSize: 14; color: Colors.textSecondary }
            InterText { text: "Verify"; fontSize: 14; color: Colors.textPrimary }
        }
        SvgIcon { visible: !root.wide; anchors.horizontalCenter: parent.horizontalCenter; name: "icon_space_delete"; width: 40; height: 36 }
        InterMediumText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Confirmation"
            fontSize: root.wide ? 28 : 24
        }
        InterText {
            objectName: "codeSentText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: "We have sent an OTP to " + (root.viewModel ? root.viewModel.maskedEmail : "") + ". Please\nverify it by entering the OTP below."
            fontSize: 15
            color: Colors.textSecondary
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Repeater {
                model: 6
                delegate: TextField {
                    id: box
                    required property int index
                    objectName: "codeBox" + index
                    width: 48; height: 56
                    horizontalAlignment: TextInput.AlignHCenter
                    font: TextStyles.font("Inter", 20, 600)
                    color: Colors.textPrimary
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: root.viewModel ? root.viewModel.boxes[index] : ""
                    focus: root.viewModel && root.viewModel.focus === index
                    onTextEdited: {
                        root.viewModel.edit(index, text)
                        // Show what the model kept: a letter or sign typed or pasted disappears.
                        text = Qt.binding(function() { return root.viewModel ? root.viewModel.boxes[index] : "" })
                    }
                    Keys.onPressed: (event) => { if (event.key === Qt.Key_Backspace && text.length === 0) root.viewModel.backspace(index) }
                    background: Rectangle { radius: 12; color: Colors.surface; border.width: 1; border.color: Colors.border }
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4
            InterText { text: "Didn't receive OTP?"; fontSize: 14; color: Colors.textSecondary }
            InterText {
                objectName: "resendLine"
                text: root.viewModel && root.viewModel.canResend ? "Resend" : "Resend in " + (root.viewModel ? root.viewModel.secondsLeft : 30) + "s"
                fontSize: 14
                color: root.viewModel && root.viewModel.canResend ? Colors.accent : Colors.textSecondary
                MouseArea { anchors.fill: parent; onClicked: root.viewModel.resend() }
            }
        }
        RoundRectButton {
            objectName: "confirmDeletion"
            label: "Confirm & Schedule Deletion"
            backgroundColor: root.viewModel && root.viewModel.complete ? Colors.textPrimary : Colors.disabledFill
            borderColor: backgroundColor
            textColor: Colors.textOnColor
            onClicked: root.viewModel.confirm()
        }
    }
}

import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The one-time code check: six digit boxes, "Verify" and the resend line. The boxes forward each
// edit and Backspace to the view model (OtpVerificationScreenModel), which keeps the digits and
// the focus, submits the complete code and counts down the resend wait.
Rectangle {
    id: root
    objectName: "otpVerificationPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property color primaryText: Colors.textPrimary
    color: Colors.background

    // Holds the keyboard focus while no box has it.
    Item {
        id: focusSink
        objectName: "otpFocusSink"
    }

    Connections {
        target: root.viewModel
        function onBoxesChanged() { root.followFocus() }
    }
    function followFocus() {
        if (!root.viewModel)
            return
        const index = root.viewModel.focusIndex
        const box = index >= 0 ? boxes.itemAt(index) : null
        if (box)
            box.forceActiveFocus()
        else if (index < 0)
            focusSink.forceActiveFocus()
    }

    Rectangle {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface
        Item {
            objectName: "otpBack"
            width: 48
            height: 48
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            SvgIcon {
                anchors.centerIn: parent
                name: "0xE093"
                size: 20
                color: root.primaryText
            }
            MouseArea {
                anchors.fill: parent
                onClicked: KitWidgetRules.popPage(parent)
            }
        }
        InterText {
            objectName: "otpTopTitle"
            anchors.centerIn: parent
            text: "Mirel"
            fontSize: 14
            fontWeight: 600
            color: root.primaryText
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
                width: 42
                height: 40
                color: root.primaryText
                Layout.preferredWidth: 42
                Layout.preferredHeight: 40
                Layout.alignment: Qt.AlignHCenter
            }
            Item { Layout.preferredHeight: 40 }
            InterMediumText {
                objectName: "otpTitle"
                text: "Verify your identity"
                fontSize: 24
                color: root.primaryText
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 12 }
            InterText {
                objectName: "otpExplanation"
                text: root.viewModel ? root.viewModel.explanation : ""
                fontSize: 16
                color: Colors.textSecondary
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Item { Layout.preferredHeight: 40 }
            RowLayout {
                spacing: 0
                Layout.fillWidth: true
                Repeater {
                    id: boxes
                    model: 6
                    delegate: TextField {
                        id: box
                        required property int index
                        objectName: "otpBox" + index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.leftMargin: 6
                        Layout.rightMargin: 6
                        topPadding: 12
                        bottomPadding: 12
                        leftPadding: 0
                        rightPadding: 0
                        horizontalAlignment: TextInput.AlignHCenter
                        inputMethodHints: Qt.ImhDigitsOnly
                        font: TextStyles.font("Inter", 24, 500)
                        color: root.primaryText
                        text: root.viewModel ? root.viewModel.digits[index] : ""
                        background: Rectangle {
                            radius: 12
                            color: Colors.surface
                            border.width: box.activeFocus ? 1.5 : 1
                            border.color: box.activeFocus ? Colors.accent : Colors.border
                        }
                        onTextEdited: {
                            root.viewModel.edit(index, text)
                            // Show what the model kept (dropped characters disappear).
                            text = Qt.binding(function() { return root.viewModel ? root.viewModel.digits[index] : "" })
                        }
                        onActiveFocusChanged: {
                            if (activeFocus && root.viewModel && root.viewModel.focusIndex !== index)
                                root.viewModel.focusBox(index)
                        }
                        Keys.onPressed: function(event) {
                            event.accepted = event.key === Qt.Key_Backspace && root.viewModel.backspace(index)
                        }
                    }
                }
            }
            Item { Layout.preferredHeight: 40 }
            Button {
                objectName: "verifyButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                enabled: root.viewModel ? root.viewModel.canVerify : false
                contentItem: Item {
                    InterMediumText {
                        objectName: "verifyLabel"
                        anchors.centerIn: parent
                        visible: !(root.viewModel && root.viewModel.loading)
                        text: "Verify"
                        fontSize: 16
                        color: Colors.textOnColor
                    }
                    CircularProgress {
                        objectName: "verifyProgress"
                        anchors.centerIn: parent
                        visible: root.viewModel ? root.viewModel.loading : false
                        width: 20
                        height: 20
                        strokeWidth: 2
                        color: Colors.accent
                    }
                }
                background: Rectangle {
                    radius: 24
                    color: root.viewModel ? root.viewModel.buttonColor : Colors.inputBorder
                }
                onClicked: root.viewModel.verify()
            }
            Item { Layout.preferredHeight: 40 }
            Item {
                objectName: "resendLine"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: waiting.visible ? waiting.implicitWidth : resendText.implicitWidth
                implicitHeight: waiting.visible ? waiting.implicitHeight : resendText.implicitHeight
                readonly property bool allowed: root.viewModel ? root.viewModel.canResend : false

                Row {
                    id: waiting
                    visible: !parent.allowed
                    InterText {
                        text: "Resend code in "
                        fontSize: 14
                        color: Colors.textTertiary
                        wrapMode: Text.NoWrap
                    }
                    InterText {
                        objectName: "resendSeconds"
                        text: (root.viewModel ? root.viewModel.secondsLeft : 30) + "s"
                        fontSize: 14
                        fontWeight: 700
                        color: Colors.textTertiary
                        wrapMode: Text.NoWrap
                    }
                }
                InterMediumText {
                    id: resendText
                    objectName: "resendCode"
                    visible: parent.allowed
                    text: "Resend code"
                    fontSize: 14
                    color: Colors.textTertiary
                    wrapMode: Text.NoWrap
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: parent.allowed ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: root.viewModel.resend()
                }
            }
        }
    }
}

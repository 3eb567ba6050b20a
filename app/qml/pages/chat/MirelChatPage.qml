import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The AI chat (ChatScreenController): the app bar, the history drawer (from the start edge for the
// global assistant, from the end edge for meeting and space chats), the conversation with typed
// answers, the loading line and the follow-up cards, the prompts strip and the input pill. Every
// decision is in the controller; the page draws it and reports taps, typing and the pointer going
// down on the list.
Rectangle {
    id: root
    objectName: "mirelChatPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property QtObject vm: viewModel
    // Snack bars (offline while sending) stand above the input pill, clear of its send button.
    readonly property Item snackBarAbove: inputBox
    color: Colors.surface

    // Tapping outside a control drops the keyboard focus.
    MouseArea {
        anchors.fill: parent
        onPressed: function (mouse) { root.forceActiveFocus(); mouse.accepted = false }
    }

    Connections {
        target: root.vm
        function onScrollToEnd() { list.positionViewAtEnd() }
    }

    Rectangle {
        id: appBar
        objectName: "chatAppBar"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface

        Item {
            id: leading
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            width: 56
            SvgIcon {
                objectName: "chatMenuButton"
                visible: root.vm && root.vm.leadingIsMenu
                anchors.centerIn: parent
                name: "assets/images/ic_menu.svg"
                size: 22
                color: Colors.textPrimary
            }
            IosBack {
                objectName: "chatBackButton"
                visible: !(root.vm && root.vm.leadingIsMenu)
                anchors.centerIn: parent
                action: function () { if (root.vm) root.vm.back() }
            }
            MouseArea {
                anchors.fill: parent
                enabled: root.vm && root.vm.leadingIsMenu
                cursorShape: Qt.PointingHandCursor
                onClicked: root.vm.openHistory()
            }
        }
        InterText {
            objectName: "chatTitle"
            anchors { left: leading.right; right: action.left; verticalCenter: parent.verticalCenter }
            horizontalAlignment: Text.AlignHCenter
            text: root.vm ? root.vm.title : ""
            textFormat: Text.PlainText
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
        Item {
            id: action
            objectName: "chatEndDrawerButton"
            anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
            width: 56
            visible: root.vm && root.vm.hasEndDrawer
            SvgIcon { objectName: "chatEndDrawerIcon"; anchors.centerIn: parent; name: "assets/images/ic_menu.svg"; size: 22; color: Colors.textPrimary }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.vm.openHistory()
            }
        }
    }

    NoInternetAvailable {
        objectName: "chatOffline"
        visible: root.vm && root.vm.isOffline
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        message: "Connect to the internet to chat."
        onRetry: if (root.vm) root.vm.retry()
    }

    Item {
        id: body
        visible: !(root.vm && root.vm.isOffline)
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        Item {
            id: conversation
            anchors { top: parent.top; left: parent.left; right: parent.right; bottom: strip.top }

            SvgIcon {
                objectName: "chatBackgroundLogo"
                anchors.centerIn: parent
                visible: root.vm && root.vm.showLogo
                name: "assets/images/chat_bg_logo.svg"
                size: 64
                color: "#E6E8EA"
            }

            ListView {
                id: list
                objectName: "chatList"
                anchors.fill: parent
                clip: true
                model: root.vm ? root.vm.messages : null
                boundsBehavior: Flickable.StopAtBounds
                delegate: ChatMessageDelegate {
                    width: list.width
                    markdown: root.vm ? root.vm.markdown : null
                    onCopyRequested: function (id) { if (root.vm) root.vm.copy(id) }
                }
                footer: Column {
                    width: list.width
                    Row {
                        objectName: "chatThinking"
                        visible: root.vm && root.vm.thinking
                        x: 16
                        spacing: 8
                        height: visible ? Math.max(24, loadingLabel.implicitHeight + 8) : 0
                        CircularProgress {
                            objectName: "chatThinkingSpinner"
                            width: 16
                            height: 16
                            strokeWidth: 2
                            color: Colors.textPrimary
                            anchors.verticalCenter: parent.verticalCenter
                            running: parent.visible
                        }
                        InterText {
                            id: loadingLabel
                            objectName: "chatLoadingText"
                            width: list.width - 56
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.vm ? root.vm.loadingText : ""
                            textFormat: Text.PlainText
                            fontSize: 16
                            fontWeight: 500
                            color: Colors.textPrimary
                        }
                    }
                    Repeater {
                        model: root.vm ? root.vm.actionableItems : []
                        delegate: Rectangle {
                            required property string modelData
                            objectName: "chatFollowUp"
                            x: 16
                            width: list.width - 32
                            height: followText.implicitHeight + 24
                            radius: 12
                            border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
                            border.color: Colors.chatBorderStrong
                            color: Colors.chatSurface
                            opacity: root.vm && root.vm.busy ? 0.5 : 1
                            SvgIcon {
                                id: bubbleIcon
                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                name: "assets/images/ic_message_chat_circle.svg"
                                size: 16
                            }
                            InterText {
                                id: followText
                                anchors { left: bubbleIcon.right; leftMargin: 8; right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                                text: modelData
                                textFormat: Text.PlainText
                                fontSize: 14
                                fontWeight: 500
                                color: Colors.textPrimary
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: !(root.vm && root.vm.busy)
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.vm.tapActionable(modelData)
                            }
                        }
                    }
                    Item { width: 1; height: 8 }
                }
                // Any pointer going down on the list stops the following of the end.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                    onPressed: function (mouse) { if (root.vm) root.vm.pointerDown(); mouse.accepted = false }
                    onWheel: function (wheel) { if (root.vm) root.vm.pointerDown(); wheel.accepted = false }
                }
            }
        }

        // The prompts strip unrolls upwards over 350 ms.
        Item {
            id: strip
            objectName: "chatPromptsStrip"
            anchors { left: parent.left; right: parent.right; bottom: inputBox.top }
            visible: root.vm && root.vm.promptsStripShown
            property real value: root.vm && root.vm.showPrompts ? 1 : 0
            Behavior on value {
                NumberAnimation { duration: 350; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            }
            height: visible ? chips.implicitHeight * value : 0
            clip: true
            opacity: value
            ChatPromptsStrip {
                id: chips
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                prompts: root.vm ? root.vm.prompts.prompts : []
                disabled: root.vm ? root.vm.busy : false
                onChosen: function (message) { root.vm.choosePrompt(message) }
                // Tipped back about its bottom edge, seen with a perspective of 1/1000: a turn of
                // (1 - value) x -1.2 rad about the horizontal axis through the bottom centre.
                transform: Matrix4x4 {
                    matrix: {
                        const a = (1 - strip.value) * -1.2
                        const c = Math.cos(a), s = Math.sin(a), p = 0.001
                        const ox = chips.width / 2, oy = chips.height
                        const turn = Qt.matrix4x4(1, 0, 0, 0,
                                                  0, c, -s, 0,
                                                  0, s, c, 0,
                                                  0, p * s, p * c, 1)
                        return Qt.matrix4x4(1, 0, 0, ox, 0, 1, 0, oy, 0, 0, 1, 0, 0, 0, 0, 1)
                            .times(turn).times(Qt.matrix4x4(1, 0, 0, -ox, 0, 1, 0, -oy, 0, 0, 1, 0, 0, 0, 0, 1))
                    }
                }
            }
        }

        Rectangle {
            id: inputBox
            objectName: "chatInputBox"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 16; rightMargin: 16 }
            anchors.bottomMargin: root.vm ? root.vm.bottomPadding : 16
            height: Math.max(56, scroller.height + 16)
            radius: 56
            border.width: 1
            border.color: "#E4E7EC"
            color: Colors.surface

            SvgIcon {
                id: plus
                objectName: "chatPromptsToggle"
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "assets/images/ic_plus_square.svg"
                size: 24
                rotation: root.vm && root.vm.showPrompts ? 45 : 0
                Behavior on rotation { NumberAnimation { duration: 200; easing.type: Easing.Linear } }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.vm.togglePrompts() }
            }
            // One to five lines; past five the field scrolls inside the pill.
            ScrollView {
                id: scroller
                objectName: "chatInputScroller"
                anchors { left: plus.right; leftMargin: 8; right: send.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                height: Math.min(Math.max(1, field.lineCount), 5) * field.lineHeight + field.topPadding + field.bottomPadding
                clip: true
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                TextArea {
                    id: field
                    objectName: "chatInput"
                    readonly property real lineHeight: fontMetrics.lineSpacing
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    enabled: !(root.vm && root.vm.busy)
                    placeholderText: root.vm ? root.vm.inputHint : ""
                    background: null
                    cursorDelegate: Rectangle { width: 2; color: Colors.textPrimary; visible: field.cursorVisible }
                    font: TextStyles.font("Inter", 16, 400)
                    FontMetrics { id: fontMetrics; font: field.font }
                    onTextChanged: if (root.vm) root.vm.setInputText(text)
                    Keys.onReturnPressed: function (event) {
                        if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                        root.sendNow()
                    }
                }
            }
            Item {
                id: send
                objectName: "chatSendButton"
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                width: 32
                height: 32
                readonly property bool stopping: root.vm && root.vm.busy
                SvgIcon {
                    objectName: "chatStopIcon"
                    visible: send.stopping
                    anchors.centerIn: parent
                    name: "ic_stop_chat"
                    width: 32
                    height: 32
                }
                SvgIcon {
                    objectName: "chatSendIcon"
                    visible: !send.stopping
                    anchors.centerIn: parent
                    name: "assets/images/ai_chat_send_icon.svg"
                    size: 32
                    opacity: root.vm ? root.vm.sendOpacity : 0.4
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: send.stopping ? root.vm.stop() : root.sendNow()
                }
            }
        }
    }

    function sendNow() {
        if (root.vm && root.vm.send(field.text))
            field.text = ""
    }

    // The history: from the start edge for the global assistant, from the end edge for meeting
    // and space chats.
    ChatHistoryDrawer {
        id: historyDrawer
        anchors.fill: parent
        z: 1
        open: !!root.vm && root.vm.historyOpen
        fromStart: !!root.vm && root.vm.hasStartDrawer
        onCloseRequested: if (root.vm) root.vm.closeHistory()
        ChatHistoryPanel {
            anchors.fill: parent
            history: root.vm ? root.vm.history : null
            onNewChat: root.vm.newChat()
            // The field gave up the keys: the drawer takes them, so Escape still closes it.
            onSearchCancelled: historyDrawer.forceActiveFocus()
        }
    }
}

import QtQuick
import Mirel
import "../../ui_kit"

// One message of the chat list. A question: a right-aligned white bubble with the selectable
// text and the copy icon under it. An answer: the revealed Markdown (the typewriter's prefix,
// kept by the message model, so a delegate made again goes on where typing is), and once it is
// all shown a divider and the copy icon.
Item {
    id: root
    required property string messageId
    required property string visibleText
    required property bool isUser
    required property bool isRenderComplete
    property QtObject markdown
    signal copyRequested(string id)
    objectName: isUser ? "chatUserMessage" : "chatAnswer"
    implicitHeight: column.implicitHeight + 10

    Column {
        id: column
        y: 5
        width: parent.width

        Item {
            width: parent.width
            height: root.isUser ? bubble.height : answer.implicitHeight + 24

            Rectangle {
                id: bubble
                visible: root.isUser
                anchors { right: parent.right; rightMargin: 10 }
                width: Math.min(parent.width * 0.8, userText.implicitWidth + 24)
                height: userText.implicitHeight + 24
                radius: 15
                color: Colors.surface
                border.width: 1
                border.color: Colors.chatBorder
                TextEdit {
                    id: userText
                    objectName: "chatUserText"
                    anchors { fill: parent; margins: 12 }
                    text: root.isUser ? root.visibleText : ""
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font: TextStyles.font("Inter", 16, 400)
                    color: Colors.textPrimary
                }
            }
            MarkdownView {
                id: answer
                objectName: "chatAnswerText"
                visible: !root.isUser
                x: 22
                y: 12
                width: parent.width - 44
                markdown: root.markdown
                inter: true
                text: root.isUser ? "" : root.visibleText
            }
        }
        Rectangle {
            objectName: "chatAnswerDivider"
            visible: !root.isUser && root.isRenderComplete
            x: 16
            width: parent.width - 32
            // Half a point, but never less than one device pixel: a thinner line at a fractional
            // place is dropped by the renderer, so the divider came and went between answers.
            height: KitStyle.hairline(0.5, Screen.devicePixelRatio)
            color: Colors.chatBorder
        }
        Item { width: 1; height: !root.isUser && root.isRenderComplete ? 16 : 0 }
        Item {
            width: parent.width
            height: copyIcon.visible ? 18 : 0
            SvgIcon {
                id: copyIcon
                objectName: "chatCopy"
                visible: root.isUser || root.isRenderComplete
                x: root.isUser ? parent.width - 16 - 18 : 16
                name: "assets/images/copy-01.svg"
                size: 18
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.copyRequested(root.messageId)
                }
            }
        }
    }
}

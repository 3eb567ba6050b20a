import QtQuick
import Mirel
import "../../ui_kit"

// Stands in for the chat page until the chat is built: what a chat was opened with (the chat
// kind, the conversation id, the title, the question to send first and what its bubble shows),
// as plain text.
Rectangle {
    id: root
    objectName: "chatStandInPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property var args: page && page.arguments ? page.arguments : ({})
    readonly property var names: ["chatType", "threadId", "chatId", "title", "initialQuery", "displayQuery"]
    color: "#FFFFFF"

    Item {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        IosBack {
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
        }
        InterText {
            objectName: "chatStandInTitle"
            anchors { left: parent.left; leftMargin: 56; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: root.args.title !== undefined ? "Chat with " + root.args.title : "Ask your CoS"
            fontSize: 16
            fontWeight: 500
            color: "#15272D"
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }

    Column {
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; margins: 24 }
        spacing: 16

        Rectangle {
            objectName: "chatStandInBubble"
            visible: root.args.displayQuery !== undefined
            anchors.right: parent.right
            width: Math.min(parent.width * 0.8, bubbleText.implicitWidth + 32)
            height: bubbleText.implicitHeight + 24
            radius: 16
            color: "#15272D"
            InterText {
                id: bubbleText
                anchors { fill: parent; margins: 12; leftMargin: 16; rightMargin: 16 }
                text: root.args.displayQuery !== undefined ? root.args.displayQuery : ""
                fontSize: 14
                color: "#FFFFFF"
            }
        }

        InterText {
            width: parent.width
            text: "The chat is not built yet. It was opened with:"
            fontSize: 13
            color: "#7E818B"
        }

        Repeater {
            model: root.names.filter(function (n) { return root.args[n] !== undefined })
            delegate: InterText {
                required property string modelData
                width: parent.width
                text: modelData + ": " + root.args[modelData]
                fontSize: 13
                color: "#15272D"
            }
        }
    }
}

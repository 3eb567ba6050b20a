import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The route's chat page (ChatComposerModel): a local composer that sends nothing anywhere.
Rectangle {
    id: root
    objectName: "chatComposerPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.surface

    Column {
        id: header
        x: 8
        width: parent.width - 16
        IosBack {}
        InterText { objectName: "chatComposerHeader"; text: root.viewModel ? root.viewModel.header : ""; textFormat: Text.PlainText; fontSize: 16; color: Colors.textPrimary }
        InterText { text: "Saved in"; fontSize: 13; color: Colors.chatTextMuted }
        InterText { text: "Client discovery call"; fontSize: 13; color: Colors.textPrimary }
    }
    ListView {
        anchors { top: header.bottom; topMargin: 12; left: parent.left; right: parent.right; bottom: input.top }
        clip: true
        spacing: 8
        model: root.viewModel ? root.viewModel.entries : []
        delegate: Rectangle {
            required property string modelData
            x: 16
            width: entry.implicitWidth + 24
            height: entry.implicitHeight + 16
            radius: 12
            color: Colors.chatChip
            InterText { id: entry; anchors.centerIn: parent; text: modelData; textFormat: Text.PlainText; fontSize: 14; color: Colors.textPrimary }
        }
    }
    Row {
        id: input
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
        spacing: 8
        TextField {
            id: field
            objectName: "chatComposerInput"
            width: input.width - 48
            placeholderText: "Chat with Project X..."
            font: TextStyles.font("Inter", 14, 400)
            onTextChanged: if (root.viewModel) root.viewModel.setText(text)
            onAccepted: if (root.viewModel && root.viewModel.send(text)) text = ""
        }
        Rectangle {
            objectName: "chatComposerSend"
            width: 40
            height: 40
            radius: 20
            color: root.viewModel && root.viewModel.hasText ? Colors.textPrimary : Colors.chatBorderStrong
            MouseArea { anchors.fill: parent; onClicked: if (root.viewModel && root.viewModel.send(field.text)) field.text = "" }
        }
    }
}

import QtQuick

import Mirel
// A location that matches no route.
Rectangle {
    id: root
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    PageHeader {
        id: header
        width: parent.width
        router: root.router
        theme: root.theme
        title: "Page not found"
    }

    Column {
        anchors { top: header.bottom; left: parent.left; right: parent.right; margins: 24 }
        spacing: 8
        Text {
            width: parent.width
            text: "Nothing lives at this address:"
            font.pixelSize: 14
            font.family: "Inter"
            color: Colors.textPrimary
        }
        Text {
            width: parent.width
            text: root.page.arguments.location
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            font.pixelSize: 13
            font.family: "Inter"
            color: Colors.textSecondary
        }
    }
}

import QtQuick

import Mirel
// Stands in for a screen that is not built yet: its name, its route and parameters, and what
// will build it. Parameters come from links, so they are shown as plain text.
Rectangle {
    id: root
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel

    readonly property var parameterNames: Object.keys(page.arguments)
    color: Colors.background

    PageHeader {
        id: header
        width: parent.width
        router: root.router
        theme: root.theme
        title: root.page.screen
    }

    Column {
        anchors { top: header.bottom; left: parent.left; right: parent.right; margins: 24 }
        spacing: 12

        Rectangle {
            width: parent.width
            height: badge.implicitHeight + 12
            radius: height / 2
            color: "#F1EDED"
            Text {
                id: badge
                anchors.centerIn: parent
                text: "Placeholder screen"
                font.pixelSize: 12
                font.family: "Inter"
                color: Colors.textSecondary
            }
        }

        Text {
            width: parent.width
            text: root.page.plain ? "Plain page (no route)" : "Route \"" + root.page.routeName + "\"  " + root.page.location
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            font.pixelSize: 14
            font.family: "Inter"
            color: Colors.textPrimary
        }

        Text {
            visible: root.parameterNames.length === 0
            text: "No parameters"
            font.pixelSize: 13
            font.family: "Inter"
            color: Colors.textSecondary
        }

        Repeater {
            model: root.parameterNames
            Text {
                required property string modelData
                width: parent.width
                text: modelData + ": " + root.page.arguments[modelData]
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font.pixelSize: 13
                font.family: "Inter"
                color: Colors.textPrimary
            }
        }

        Text {
            width: parent.width
            visible: text.length > 0
            text: root.pageTable.providedBy(root.page.screen)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            font.family: "Inter"
            color: Colors.textSecondary
        }

        Text {
            visible: root.page.screen === "VoiceNoteRecorderSheet"
            text: "Close"
            font.pixelSize: 14
            font.weight: Font.DemiBold
            font.family: "Inter"
            color: Colors.textPrimary
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.router.pop() }
        }
    }
}

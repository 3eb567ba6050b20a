import QtQuick

import Mirel
// The top bar of the stand-in pages: back (when there is a page below) and a title.
Rectangle {
    id: header
    property QtObject router
    property QtObject theme
    property string title
    property bool canGoBack: router.pages.length > 1

    height: 56
    color: Colors.surface

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Colors.border }

    Text {
        id: back
        visible: header.canGoBack
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        text: "‹ Back"
        font.pixelSize: 14
        font.family: "Inter"
        color: Colors.textSecondary
        MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: header.router.pop() }
    }

    Text {
        anchors.centerIn: parent
        width: parent.width - 2 * 96
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: header.title
        textFormat: Text.PlainText
        font.pixelSize: 17
        font.weight: Font.DemiBold
        font.family: "Inter"
        color: Colors.textPrimary
    }

    Text {
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        text: "Home"
        font.pixelSize: 14
        font.family: "Inter"
        color: Colors.textSecondary
        MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: header.router.go("/") }
    }
}

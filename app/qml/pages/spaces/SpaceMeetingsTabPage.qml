import QtQuick
import Mirel
import "../../ui_kit"

// The meetings tab of a space on a page of its own (developer path "dev:space-meetings-tab/<id>"),
// under a back button, until the space page hosts it.
Rectangle {
    id: root
    objectName: "spaceMeetingsTabPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    color: Colors.background

    IosBack {
        id: back
        anchors { left: parent.left; leftMargin: 4; top: parent.top; topMargin: 8 }
        action: function () { if (root.viewModel) root.viewModel.goBack() }
    }

    // Padded 16 at the sides, as the space page pads its tabs.
    SpaceMeetingsTab {
        anchors { top: back.bottom; topMargin: 8; left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 16; rightMargin: 16 }
        model: root.viewModel
    }
}

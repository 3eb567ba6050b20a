import QtQuick
import Mirel
import "../../ui_kit"

// A developer page that shows one space's overview tab on its own, as the space page hosts it
// (16 of padding around the tab). Opened by MIREL_DEV_ROUTE=dev:space-overview/<spaceId>; the
// view model is the tab's SpaceOverviewTabModel. The tab's add-meeting action has no meetings
// page to jump to here: it is shown as a line under the app bar.
Rectangle {
    id: root
    objectName: "spaceOverviewDevPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    property string note
    color: Colors.background

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface
        IosBack {
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
        }
        InterText {
            anchors { left: parent.left; leftMargin: 56; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: root.note.length > 0 ? root.note : "Overview"
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }

    SpaceOverviewTab {
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
        model: root.viewModel
        onAddMeetingRequested: root.note = "Overview: the space page would show its meetings tab"
    }
}

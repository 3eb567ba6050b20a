import QtQuick
import Mirel
import "../../ui_kit"

// Stands in for the meeting pages the lists open before those pages exist: the live meeting
// page (live notes of the meeting in progress) and the attach-file page. Shows which page it is
// and what it was opened with, as plain text.
Rectangle {
    id: root
    objectName: "meetingStandInPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property var args: page && page.arguments ? page.arguments : ({})
    readonly property string screen: page ? page.screen : ""
    readonly property string heading: screen === "LiveMeetingScreen" ? "Live notes" : screen
    readonly property string detail: screen === "LiveMeetingScreen"
        ? "The live notes of the meeting in progress will show here." : ""
    color: Colors.surface

    Item {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        IosBack {
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
        }
        InterText {
            objectName: "meetingStandInHeading"
            anchors { left: parent.left; leftMargin: 56; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: root.heading
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }

    Column {
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; margins: 24 }
        spacing: 12

        InterText {
            objectName: "meetingStandInDetail"
            width: parent.width
            text: root.detail
            fontSize: 14
            color: Colors.textSecondary
        }
        InterText {
            objectName: "meetingStandInTitle"
            width: parent.width
            visible: root.args.title !== undefined && root.args.title.length > 0
            text: root.args.title !== undefined ? root.args.title : ""
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
        }
        InterText {
            objectName: "meetingStandInMeetingId"
            width: parent.width
            visible: root.args.meetingId !== undefined
            text: root.args.meetingId !== undefined ? "Meeting " + root.args.meetingId : ""
            fontSize: 13
            color: Colors.textSecondary
        }
    }
}

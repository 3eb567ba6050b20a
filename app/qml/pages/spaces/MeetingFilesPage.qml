import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"
import "../meetings"

// "Meeting Files" over MeetingFilesPageModel: a white top bar with the back arrow and the title;
// below it (padding 16, none at the bottom) the list placeholder while loading, the upload zone
// alone when the meeting has no documents, or the zone, the count line and the document rows in
// one scrolling column. After a failure the body stays empty.
Rectangle {
    id: root
    objectName: "meetingFilesPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property string view: viewModel ? viewModel.view : "none"
    color: Colors.border

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface
        SvgIcon {
            objectName: "meetingFilesBack"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE093"
            size: 20
            color: Colors.inkBlack
            TapHandler { onTapped: if (root.viewModel) root.viewModel.back() }
        }
        InterText {
            objectName: "meetingFilesTitle"
            anchors { left: parent.left; leftMargin: 56; verticalCenter: parent.verticalCenter }
            text: "Meeting Files"
            fontSize: 18
            fontWeight: 600
            color: Colors.inkBlack
        }
    }

    Item {
        id: body
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 16; topMargin: 16; rightMargin: 16 }

        MeetingListShimmerLoading {
            objectName: "meetingFilesLoading"
            visible: root.view === "loading"
            running: visible
            width: body.width
        }

        Flickable {
            id: flick
            objectName: "meetingFilesList"
            visible: root.view === "upload" || root.view === "list"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                width: flick.width

                DocumentUploadZone {
                    objectName: "meetingFilesZone"
                    width: column.width
                    zone: root.viewModel ? root.viewModel.zone : null
                }
                Item { width: 1; height: 16; visible: root.view === "list" }
                InterText {
                    objectName: "meetingFilesCount"
                    visible: root.view === "list"
                    text: root.viewModel ? root.viewModel.countText : ""
                    fontSize: 14
                    fontWeight: 500
                    color: Colors.inkBlack
                }
                Item { width: 1; height: 16; visible: root.view === "list" }
                Column {
                    visible: root.view === "list"
                    width: column.width
                    spacing: 8
                    Repeater {
                        model: root.viewModel ? root.viewModel.documentModel : null
                        delegate: DocumentFileRow {
                            required property var modelData
                            objectName: "meetingFileRow_" + modelData.index
                            width: column.width
                            name: modelData.name
                            onDeleteRequested: root.viewModel.deleteDocument(modelData.index)
                        }
                    }
                }
            }
        }
    }
}

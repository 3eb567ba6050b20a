import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The Files tab of a space over SpaceFilesTabModel: the list placeholder while loading, the
// offline view with "Retry", the upload zone alone when the space has no documents, or the zone,
// the heading ("2 FILES IN THIS SPACE") and the document rows in one scrolling column.
Item {
    id: root
    objectName: "spaceFilesTab"
    property QtObject model
    readonly property string view: model ? model.view : "none"
    // A document row is pressed: the space page does not page sideways meanwhile.
    readonly property bool rowHeld: heldRow !== null
    property Item heldRow: null

    SpacesListShimmerLoading {
        objectName: "spaceFilesShimmer"
        visible: root.view === "shimmer"
        running: visible
        width: root.width
        rowCount: 3
    }

    NoInternetAvailable {
        objectName: "spaceFilesOffline"
        visible: root.view === "offline"
        anchors.fill: parent
        message: "Connect to the internet to load this space's files."
        onRetry: if (root.model) root.model.retry()
    }

    Flickable {
        id: flick
        objectName: "spaceFilesList"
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
            spacing: 16

            DocumentUploadZone {
                objectName: "spaceFilesZone"
                width: column.width
                zone: root.model ? root.model.zone : null
            }
            InterText {
                objectName: "spaceFilesHeading"
                visible: root.view === "list"
                text: root.model ? root.model.heading : ""
                fontSize: 14
                fontWeight: 500
                color: Colors.textPrimary
            }
            Column {
                visible: root.view === "list"
                width: column.width
                spacing: 8
                Repeater {
                    model: root.model ? root.model.documentModel : null
                    delegate: DocumentFileRow {
                        id: fileRow
                        required property var modelData
                        objectName: "spaceFileRow_" + modelData.index
                        width: column.width
                        name: modelData.name
                        onDeleteRequested: root.model.deleteDocument(modelData.index)
                        onHeldChanged: {
                            if (held)
                                root.heldRow = fileRow
                            else if (root.heldRow === fileRow)
                                root.heldRow = null
                        }
                    }
                }
            }
        }
    }
}

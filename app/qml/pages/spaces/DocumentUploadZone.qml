import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Mirel
import "../../ui_kit"

// The document upload zone over its model (DocumentUploadZone): one of three faces, chosen by
// `zone.face`: "uploading" (the uploading card and "Cancel"), "chosen" (the chosen file and
// "Upload") or "drop" ("No files yet" when the page lists nothing, then the dashed drop region
// with "Browse Files"). The zone is as tall as its face; the cards are inset 120 on both sides.
Item {
    id: root
    objectName: "documentUploadZone"
    property QtObject zone
    readonly property string face: zone ? zone.face : "drop"
    readonly property real inset: width > 240 + 160 ? 120 : 0
    readonly property int buttonMinimumHeight: zone ? zone.buttonMinimumHeight : 0

    implicitWidth: 600
    implicitHeight: faceLoader.item ? faceLoader.item.implicitHeight : 0

    Loader {
        id: faceLoader
        width: root.width
        sourceComponent: root.face === "uploading" ? uploadingFace : root.face === "chosen" ? chosenFace : dropFace
    }

    component ZoneCard: Rectangle {
        color: Colors.surface
        radius: 12
        border.width: 1
        border.color: Colors.accent
    }

    component FilledButton: Button {
        id: button
        property string label
        property real sidePadding: 24
        property real endPadding: 12
        property real minimumHeight: 0
        leftPadding: sidePadding
        rightPadding: sidePadding
        topPadding: endPadding
        bottomPadding: endPadding
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: Math.max(minimumHeight, implicitContentHeight + topPadding + bottomPadding)
        contentItem: InterText {
            text: button.label
            fontSize: 16
            fontWeight: 500
            color: Colors.background
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle { radius: height / 2; color: Colors.accent }
    }

    Component {
        id: uploadingFace
        Item {
            objectName: "zoneUploadingFace"
            implicitHeight: card.height + 32
            ZoneCard {
                id: card
                x: root.inset
                width: parent.width - 2 * root.inset
                height: uploadingColumn.implicitHeight + 64
                Column {
                    id: uploadingColumn
                    x: 16
                    y: 32
                    width: parent.width - 32
                    HexagonDotsLoader {
                        anchors.horizontalCenter: parent.horizontalCenter
                        size: 40
                    }
                    Item { width: 1; height: 16 }
                    InterText {
                        objectName: "zoneUploadingText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "File uploading ..."
                        fontSize: 16
                        fontWeight: 400
                        color: Colors.textPrimary
                    }
                    Item { width: 1; height: 12 }
                    Button {
                        id: cancelButton
                        objectName: "zoneCancelButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        leftPadding: 40
                        rightPadding: 40
                        topPadding: 12
                        bottomPadding: 12
                        implicitWidth: implicitContentWidth + leftPadding + rightPadding
                        implicitHeight: implicitContentHeight + topPadding + bottomPadding
                        contentItem: InterText {
                            text: "Cancel"
                            fontSize: 16
                            fontWeight: 500
                            color: Colors.textTertiary
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: Colors.background
                            border.width: 1
                            border.color: Colors.border
                        }
                        onClicked: if (root.zone) root.zone.cancelUpload()
                    }
                }
            }
        }
    }

    Component {
        id: chosenFace
        Item {
            objectName: "zoneChosenFace"
            implicitHeight: card.height
            ZoneCard {
                id: card
                x: root.inset
                width: parent.width - 2 * root.inset
                height: chosenColumn.implicitHeight + 64
                Column {
                    id: chosenColumn
                    x: 16
                    y: 32
                    width: parent.width - 32
                    SvgIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "ic_attach_file"
                        size: 24
                    }
                    Item { width: 1; height: 18 }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        InterMediumText {
                            objectName: "zoneFileName"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, chosenColumn.width - 26)
                            text: root.zone ? root.zone.fileName : ""
                            fontSize: 16
                            fontWeight: 500
                            color: Colors.textPrimary
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                        SvgIcon {
                            objectName: "zoneClearFile"
                            anchors.verticalCenter: parent.verticalCenter
                            name: "ic_close"
                            size: 16
                            color: Colors.textPrimary
                            TapHandler { onTapped: if (root.zone) root.zone.clearFile() }
                        }
                    }
                    Item { width: 1; height: 18 }
                    FilledButton {
                        objectName: "zoneUploadButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        label: "Upload"
                        minimumHeight: root.buttonMinimumHeight
                        sidePadding: 48
                        endPadding: 16
                        onClicked: if (root.zone) root.zone.upload()
                    }
                }
            }
        }
    }

    Component {
        id: dropFace
        Column {
            objectName: "zoneDropFace"
            SpaceEmptyStateScreen {
                objectName: "zoneNoFilesYet"
                visible: root.zone ? root.zone.showEmptyState : false
                width: parent.width
                height: visible ? implicitHeight : 0
                title: "No files yet"
                subtitle: "Upload a file. Mirel will organize it in this space."
                icon: "ic_attach_file"
                buttonLabel: ""
            }
            // Room between the empty state and the drop region, as between the empty state's parts.
            Item { width: 1; height: 24; visible: root.zone ? root.zone.showEmptyState : false }
            Item {
                id: region
                objectName: "zoneDropRegion"
                x: root.inset
                width: parent.width - 2 * root.inset
                height: dropBox.implicitHeight + 44

                // The dashed outline: 1 pt, dashes of 5 with gaps of 3, corners of 12.
                Shape {
                    anchors.fill: parent
                    ShapePath {
                        strokeColor: Colors.accent
                        strokeWidth: 1
                        fillColor: "transparent"
                        strokeStyle: ShapePath.DashLine
                        dashPattern: [5, 3]
                        capStyle: ShapePath.FlatCap
                        readonly property real w: region.width - 0.5
                        readonly property real h: region.height - 0.5
                        readonly property real r: 12
                        startX: 0.5 + r; startY: 0.5
                        PathLine { x: region.width - 0.5 - 12; y: 0.5 }
                        PathArc { x: region.width - 0.5; y: 12.5; radiusX: 12; radiusY: 12 }
                        PathLine { x: region.width - 0.5; y: region.height - 0.5 - 12 }
                        PathArc { x: region.width - 0.5 - 12; y: region.height - 0.5; radiusX: 12; radiusY: 12 }
                        PathLine { x: 12.5; y: region.height - 0.5 }
                        PathArc { x: 0.5; y: region.height - 0.5 - 12; radiusX: 12; radiusY: 12 }
                        PathLine { x: 0.5; y: 12.5 }
                        PathArc { x: 12.5; y: 0.5; radiusX: 12; radiusY: 12 }
                    }
                }

                Rectangle {
                    id: dropBox
                    objectName: "zoneDropBox"
                    x: 16
                    y: 22
                    width: parent.width - 32
                    height: parent.height - 44
                    implicitHeight: dropColumn.implicitHeight
                    radius: 12
                    color: root.zone && root.zone.dragOver ? Qt.rgba(0x5B / 255, 0x86 / 255, 0xF0 / 255, 0.08) : "transparent"
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }

                    Column {
                        id: dropColumn
                        anchors.centerIn: parent
                        SvgIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "ic_upload"
                            size: 24
                        }
                        Item { width: 1; height: 16 }
                        InterText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Drag & drop files here"
                            fontSize: 16
                            fontWeight: 400
                            color: Colors.textTertiary
                        }
                        Item { width: 1; height: 12 }
                        InterText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Or"
                            fontSize: 16
                            fontWeight: 400
                            color: Colors.textTertiary
                        }
                        Item { width: 1; height: 12 }
                        FilledButton {
                            objectName: "zoneBrowseButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            label: "Browse Files"
                            minimumHeight: root.buttonMinimumHeight
                            onClicked: if (root.zone) root.zone.browse()
                        }
                    }
                }

                // The whole region takes drags; the model decides what is accepted.
                DropArea {
                    objectName: "zoneDropArea"
                    anchors.fill: parent
                    onEntered: (drag) => { if (root.zone) root.zone.dragMoved(drag) }
                    onPositionChanged: (drag) => { if (root.zone) root.zone.dragMoved(drag) }
                    onExited: if (root.zone) root.zone.dragLeft()
                    onDropped: (drop) => { if (root.zone) root.zone.dropped(drop) }
                }
            }
        }
    }
}

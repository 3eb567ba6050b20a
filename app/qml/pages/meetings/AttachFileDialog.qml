import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The attach-file sheet over an AttachFileDialogModel (`model`): the attachments image, the
// heading, the upload zone (a dashed "Browse Files" box, or the chosen file's row with its clear
// icon) and the "Cancel" / "Upload" buttons. While uploading, "Cancel" and the clear icon are
// greyed and take no tap, and a progress circle stands in for "Upload".
Item {
    id: dialog
    objectName: "attachFileDialog"
    property QtObject model: null
    readonly property bool uploading: model ? model.uploading : false
    readonly property bool hasFile: model ? model.hasFile : false

    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48 + Qt.inputMethod.keyboardRectangle.height

    Column {
        id: column
        x: 24
        y: 24
        width: dialog.width - 48
        spacing: 0

        SvgIcon { name: "assets/images/icon_attachments.webp"; size: 48; width: 48; height: 48 }
        Item { width: 1; height: 16 }
        InterMediumText { text: "Attach a File"; fontSize: 20; color: Colors.textPrimary }
        Item { width: 1; height: 24 }

        // The upload zone without a file: a dashed frame around "Browse Files".
        Item {
            objectName: "browseZone"
            visible: !dialog.hasFile
            width: parent.width
            height: visible ? browseBox.height + 44 : 0
            Canvas {
                anchors.fill: parent
                onWidthChanged: requestPaint()
                onHeightChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.strokeStyle = Colors.accent
                    ctx.lineWidth = 1
                    ctx.setLineDash([5, 3])
                    ctx.beginPath()
                    ctx.roundedRect(0.5, 0.5, width - 1, height - 1, 12, 12)
                    ctx.stroke()
                }
            }
            Rectangle {
                id: browseBox
                x: 16
                y: 22
                width: parent.width - 32
                height: browseButton.height + 32
                radius: 12
                color: "transparent"
                Behavior on height { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
                Button {
                    id: browseButton
                    objectName: "browseButton"
                    anchors.centerIn: parent
                    leftPadding: 24
                    rightPadding: 24
                    topPadding: 12
                    bottomPadding: 12
                    contentItem: Text {
                        text: "Browse Files"
                        textFormat: Text.PlainText
                        color: Colors.background
                        font: TextStyles.font("Inter", 16, 500)
                    }
                    background: Rectangle { radius: height / 2; color: Colors.accent }
                    onClicked: if (dialog.model) dialog.model.browse()
                }
            }
        }

        // The upload zone with a file: its name and the clear icon.
        Rectangle {
            objectName: "fileRow"
            visible: dialog.hasFile
            width: parent.width
            height: visible ? 52 : 0
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: Colors.accent
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                spacing: 8
                SvgIcon { name: "ic_attach_file"; size: 20; width: 20; height: 20 }
                Text {
                    objectName: "fileName"
                    width: parent.width - 56
                    anchors.verticalCenter: parent.verticalCenter
                    text: dialog.model ? dialog.model.fileName : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Colors.textPrimary
                    font: TextStyles.font("Inter", 14, 500)
                }
                SvgIcon {
                    objectName: "clearFileIcon"
                    name: "0xE16A"
                    size: 20
                    width: 20
                    height: 20
                    color: Colors.textTertiary
                    TapHandler { onTapped: if (dialog.model) dialog.model.clearFile() }
                }
            }
        }

        Item { width: 1; height: 24 }
        Row {
            width: parent.width
            spacing: 16
            readonly property real half: (width - spacing) / 2
            CircularButton {
                objectName: "cancelButton"
                width: parent.half
                isStreched: true
                text: "Cancel"
                backgroundColor: Colors.surface
                textColor: dialog.uploading ? Colors.inputBorder : Colors.inkBlack
                btnBorderColor: dialog.uploading ? Colors.inputBorder : Colors.textTertiary
                onClicked: if (dialog.model) dialog.model.cancel()
            }
            Item {
                width: parent.half
                height: uploadButton.height
                CircularButton {
                    id: uploadButton
                    objectName: "uploadButton"
                    width: parent.width
                    isStreched: true
                    visible: !dialog.uploading
                    text: "Upload"
                    backgroundColor: dialog.hasFile ? Colors.inkBlack : Colors.inputBorder
                    textColor: Colors.textOnColor
                    onClicked: if (dialog.model) dialog.model.upload()
                }
                CircularProgress {
                    objectName: "uploadProgress"
                    visible: dialog.uploading
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    strokeWidth: 2.5
                    color: Colors.textPrimary // the app's progress colour
                }
            }
        }
    }
}

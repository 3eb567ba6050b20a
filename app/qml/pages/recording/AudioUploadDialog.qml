import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The audio-file upload sheet over AudioUploadDialogModel (`model`): the microphone, the title and
// the formats line, the dashed drop zone (the chosen file, or "Drag & drop" with "Browse audio
// files"), the failure text and the main button ("Add", or "Uploading <p>%").
Item {
    id: root
    objectName: "audioUploadDialog"
    property QtObject model
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 48

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48

            Item { width: 1; height: 8 }
            SvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "assets/images/ic_microphone.svg"
                size: 40
                color: Colors.textPrimary
            }
            Item { width: 1; height: 16 }
            InterText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Add an audio file"
                fontSize: 20
                fontWeight: 600
                color: Colors.textPrimary
            }
            Item { width: 1; height: 8 }
            InterText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "MP3, M4A, WAV up to 120 minutes. We'll transcribe and generate notes after upload."
                fontSize: 14
                fontWeight: 400
                color: Colors.textSecondary
            }
            Item { width: 1; height: 24 }

            Item {
                id: zone
                objectName: "audioUploadDropZone"
                width: parent.width
                height: zoneBox.height + 48
                readonly property bool dragging: root.model ? root.model.dragging : false

                Canvas {
                    id: dashes
                    anchors.fill: parent
                    property color stroke: zone.dragging ? Colors.accent : Colors.border
                    onStrokeChanged: requestPaint()
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.strokeStyle = stroke
                        ctx.lineWidth = 1
                        ctx.setLineDash([5, 3])
                        const r = 12
                        const w = width - 1, h = height - 1
                        ctx.beginPath()
                        ctx.moveTo(0.5 + r, 0.5)
                        ctx.arcTo(0.5 + w, 0.5, 0.5 + w, 0.5 + h, r)
                        ctx.arcTo(0.5 + w, 0.5 + h, 0.5, 0.5 + h, r)
                        ctx.arcTo(0.5, 0.5 + h, 0.5, 0.5, r)
                        ctx.arcTo(0.5, 0.5, 0.5 + w, 0.5, r)
                        ctx.closePath()
                        ctx.stroke()
                    }
                }

                Rectangle {
                    id: zoneBox
                    x: 16
                    y: 24
                    width: parent.width - 32
                    height: (root.model && root.model.showsFile ? fileFace.implicitHeight : emptyFace.implicitHeight)
                    radius: 12
                    color: zone.dragging ? Qt.rgba(0x5B / 255, 0x86 / 255, 0xF0 / 255, 0.08) : "transparent"
                    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }

                    Column {
                        id: fileFace
                        visible: root.model ? root.model.showsFile : false
                        width: parent.width
                        SvgIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "assets/images/ic_upload.svg"
                            size: 24
                            color: Colors.accent
                        }
                        Item { width: 1; height: 12 }
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 0
                            InterText {
                                objectName: "audioUploadFileName"
                                width: Math.min(implicitWidth, fileFace.width - 40)
                                text: root.model ? root.model.fileName : ""
                                textFormat: Text.PlainText
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                fontSize: 14
                                fontWeight: 500
                                color: Colors.textPrimary
                            }
                            Item { width: root.model && root.model.status === "uploading" ? 12 : 8; height: 1 }
                            SvgIcon {
                                objectName: "audioUploadRemove"
                                visible: root.model ? root.model.status !== "uploading" : false
                                name: "0xE16A"
                                size: 16
                                color: Colors.textSecondary
                                TapHandler { onTapped: if (root.model) root.model.removeFile() }
                            }
                            CircularProgress {
                                objectName: "audioUploadProgress"
                                visible: root.model ? root.model.status === "uploading" : false
                                anchors.verticalCenter: parent.verticalCenter
                                width: 20
                                height: 20
                                strokeWidth: 2
                                color: Colors.textPrimary
                            }
                        }
                    }

                    Column {
                        id: emptyFace
                        visible: !fileFace.visible
                        width: parent.width
                        SvgIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "assets/images/ic_upload.svg"
                            size: 24
                            color: Colors.textSecondary
                        }
                        Item { width: 1; height: 12 }
                        InterText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Drag & drop audio files here"
                            fontSize: 14
                            fontWeight: 400
                            color: Colors.textSecondary
                        }
                        Item { width: 1; height: 8 }
                        InterText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Or"
                            fontSize: 14
                            fontWeight: 400
                            color: Colors.textSecondary
                        }
                        Item { width: 1; height: 8 }
                        Rectangle {
                            objectName: "audioUploadBrowse"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: browseText.implicitWidth + 48
                            height: browseText.implicitHeight + 24
                            radius: 32
                            color: Colors.accent
                            InterText {
                                id: browseText
                                anchors.centerIn: parent
                                text: "Browse audio files"
                                fontSize: 14
                                fontWeight: 500
                                color: Colors.textOnColor
                            }
                            TapHandler { onTapped: if (root.model) root.model.browse() }
                        }
                    }
                }

                DropArea {
                    anchors.fill: parent
                    onEntered: (drag) => { drag.accepted = true; drag.action = Qt.CopyAction; if (root.model) root.model.dragEntered() }
                    onExited: if (root.model) root.model.dragExited()
                    onDropped: (drop) => { drop.action = Qt.CopyAction; drop.accepted = true; if (root.model) root.model.dropped(drop) }
                }
            }

            Item { width: 1; height: 12; visible: errorText.visible }
            InterText {
                id: errorText
                objectName: "audioUploadError"
                visible: root.model ? root.model.errorMessage.length > 0 : false
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.model ? root.model.errorMessage : ""
                textFormat: Text.PlainText
                fontSize: 13
                color: Colors.danger
            }
            Item { width: 1; height: 24 }
            Rectangle {
                objectName: "audioUploadAdd"
                readonly property bool enabledButton: root.model ? root.model.canAdd : false
                width: parent.width
                height: 48
                radius: 32
                color: enabledButton ? Colors.textPrimary : Colors.border
                InterText {
                    objectName: "audioUploadAddText"
                    anchors.centerIn: parent
                    text: root.model ? root.model.buttonText : "Add"
                    fontSize: 16
                    fontWeight: 500
                    color: parent.enabledButton ? Colors.textOnColor : Colors.textSecondary
                }
                TapHandler { enabled: parent.enabledButton; onTapped: if (root.model) root.model.add() }
            }
            Item { width: 1; height: 8 }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// "Frame this meeting": the sheet over a FrameThisMeetingDialogModel (`model`). 32 pt padding
// around a scrolling column: the header with the close icon, the explanation, the two chip
// sections, the notes field, then "Skip for now" and "Save frame". A tap outside a control takes
// the keyboard focus away.
Item {
    id: dialog
    objectName: "frameThisMeetingDialog"
    property QtObject model: null
    readonly property bool saving: model ? model.saving : false

    // The sheet gives its content its implicit height and clips the rest, so the dialog keeps
    // within the window and its body scrolls.
    implicitHeight: Window.height > 0 ? Math.min(column.implicitHeight + 64, Window.height) : column.implicitHeight + 64

    function scrollToBottom() {
        const end = Math.max(0, body.contentHeight - body.height)
        scrollAnimation.stop()
        scrollAnimation.from = body.contentY
        scrollAnimation.to = end
        scrollAnimation.start()
    }

    Connections {
        target: dialog.model
        function onScrollToBottomRequested() { dialog.scrollToBottom() }
    }

    NumberAnimation {
        id: scrollAnimation
        target: body
        property: "contentY"
        duration: 200
        easing.type: Easing.Bezier
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    // Taps that no control takes remove the keyboard focus.
    MouseArea {
        anchors.fill: parent
        onPressed: function(mouse) {
            dialog.forceActiveFocus()
            mouse.accepted = false
        }
    }

    Flickable {
        id: body
        objectName: "frameDialogBody"
        anchors.fill: parent
        anchors.margins: 32
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        // Taps on the body that no control takes.
        MouseArea {
            width: body.contentWidth
            height: Math.max(body.contentHeight, body.height)
            onClicked: dialog.forceActiveFocus()
        }

        Column {
            id: column
            width: body.width
            spacing: 0

            Item {
                width: parent.width
                height: Math.max(title.implicitHeight, 24)
                Text {
                    id: title
                    anchors.left: parent.left
                    anchors.right: closeIcon.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Frame this meeting"
                    textFormat: Text.PlainText
                    color: Colors.textPrimary
                    font: TextStyles.font("InterMedium", 24, 500)
                }
                SvgIcon {
                    id: closeIcon
                    objectName: "frameDialogClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    name: "ic_close"
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: if (dialog.model) dialog.model.skip()
                    }
                }
            }
            Item { width: 1; height: 8 }
            Text {
                width: parent.width
                text: "Help your Chief of Staff understand what matters before this meeting starts."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Colors.textSecondary
                font: TextStyles.font("InterMedium", 14, 400)
            }
            Item { width: 1; height: 24 }

            Repeater {
                model: dialog.model ? dialog.model.sections : []
                delegate: Column {
                    id: section
                    required property var modelData
                    required property int index
                    objectName: "frameSection" + index
                    width: column.width
                    spacing: 0
                    Text {
                        width: parent.width
                        text: section.modelData.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Colors.textPrimary
                        font: TextStyles.font("Inter", 16, 500)
                    }
                    Item { width: 1; height: 8 }
                    Flow {
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: section.modelData.options
                            delegate: Rectangle {
                                id: chip
                                required property var modelData
                                readonly property bool selected: modelData.selected
                                objectName: "frameChip" + section.index + "_" + modelData.label
                                implicitWidth: chipLabel.implicitWidth + 20
                                implicitHeight: chipLabel.implicitHeight + 4
                                width: implicitWidth
                                height: implicitHeight
                                radius: height / 2
                                color: selected ? Colors.accent : "transparent"
                                border.width: 1
                                // Selected: the accent blue, filled; otherwise no fill and a grey outline.
                                border.color: selected ? Colors.accent : Colors.inputBorder
                                Text {
                                    id: chipLabel
                                    anchors.centerIn: parent
                                    text: chip.modelData.label
                                    textFormat: Text.PlainText
                                    color: chip.selected ? Colors.textOnColor : Colors.textPrimary
                                    font: TextStyles.font("Inter", 14, 400)
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: if (dialog.model) dialog.model.toggleChip(section.index, chip.modelData.label)
                                }
                            }
                        }
                    }
                    Item { width: 1; height: 24 }
                }
            }

            Text {
                width: parent.width
                text: "Anything else you want me to know?"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Colors.textPrimary
                font: TextStyles.font("Inter", 16, 500)
            }
            Item { width: 1; height: 8 }
            // Two to four lines show; longer notes scroll inside the field.
            ScrollView {
                id: notesScroll
                readonly property real lineHeight: notes.font.pixelSize * 1.25
                width: parent.width
                readonly property real shownHeight: notes.length > 0 ? notes.contentHeight : hint.implicitHeight
                height: Math.min(Math.max(shownHeight, lineHeight * 2), lineHeight * 4)
                        + notes.topPadding + notes.bottomPadding
                TextArea {
                    id: notes
                    objectName: "frameNotes"
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 10
                    bottomPadding: 10
                    color: Colors.textPrimary
                    font: TextStyles.font("Inter", 14, 400)
                    cursorDelegate: Rectangle {
                        width: 2
                        color: Colors.textPrimary
                        visible: notes.cursorVisible
                    }
                    background: Rectangle {
                        radius: 14
                        color: "transparent"
                        border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio)
                        border.color: notes.activeFocus ? Colors.inputBorder : Colors.border
                    }
                    // The hint wraps over the field's lines (the control's own placeholder elides).
                    Text {
                        id: hint
                        objectName: "frameNotesHint"
                        x: notes.leftPadding
                        y: notes.topPadding
                        width: notes.width - notes.leftPadding - notes.rightPadding
                        visible: notes.length === 0 && notes.preeditText.length === 0
                        text: "We need to decide whether to delay the launch due to API readiness. There\u2019s disagreement between product and engineering."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Colors.textHint
                        font: notes.font
                    }
                    Component.onCompleted: text = dialog.model ? dialog.model.notes : ""
                    onTextChanged: if (dialog.model) dialog.model.notes = text
                    onPressed: if (dialog.model) dialog.model.notesTapped()
                }
            }
            Item { width: 1; height: 24 }

            Button {
                id: skipButton
                objectName: "frameSkip"
                width: parent.width
                height: Math.max(48, implicitHeight)
                topPadding: 16
                bottomPadding: 16
                enabled: !dialog.saving
                text: "Skip for now"
                background: Rectangle {
                    radius: height / 2
                    color: skipButton.down ? Colors.hoverOverlay : "transparent"
                    border.width: 1
                    border.color: skipButton.enabled ? Colors.textPrimary : Colors.textDisabled
                }
                contentItem: Text {
                    text: skipButton.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: skipButton.enabled ? Colors.textPrimary : Colors.textDisabled
                    font: TextStyles.font("Inter", 16, 500)
                }
                onClicked: if (dialog.model) dialog.model.skip()
            }
            Item { width: 1; height: 16 }
            Button {
                id: saveButton
                objectName: "frameSave"
                width: parent.width
                height: Math.max(48, implicitHeight)
                topPadding: 16
                bottomPadding: 16
                text: "Save frame"
                background: Rectangle {
                    radius: height / 2
                    color: saveButton.down ? Colors.primaryPressed : Colors.textPrimary
                }
                contentItem: Item {
                    implicitHeight: saveLabel.implicitHeight
                    implicitWidth: saveLabel.implicitWidth
                    Text {
                        id: saveLabel
                        anchors.fill: parent
                        visible: !dialog.saving
                        text: saveButton.text
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Colors.background
                        font: TextStyles.font("Inter", 16, 500)
                    }
                    CircularProgress {
                        objectName: "frameSaveProgress"
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        strokeWidth: 2
                        color: Colors.textOnColor
                        visible: dialog.saving
                    }
                }
                // A press during a save is ignored by the model.
                onClicked: if (dialog.model) dialog.model.save()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The rename modal over a RenameMeetingDialogModel (`model`): the heading, the outlined title
// field (Enter saves) and the full-width "Save" button, which shows a small white progress
// circle and takes no press while the title is being saved.
Item {
    id: dialog
    objectName: "renameMeetingDialog"
    property QtObject model: null
    readonly property bool saving: model ? model.saving : false

    implicitWidth: 400
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        x: 24
        y: 24
        width: dialog.width - 48
        spacing: 0

        Text {
            width: parent.width
            text: "Edit meeting name"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Colors.textPrimary
            font: TextStyles.font("Inter", 22, 500)
        }
        Item { width: 1; height: 24 }
        Item {
            width: parent.width
            height: field.height + 6
            TextField {
                id: field
                objectName: "renameField"
                y: 6
                width: parent.width
                leftPadding: 16
                rightPadding: 16
                topPadding: 14
                bottomPadding: 14
                color: Colors.textPrimary
                font: TextStyles.font("Inter", 16, 400)
                placeholderText: activeFocus ? "Meeting name" : ""
                placeholderTextColor: Colors.textHint
                selectByMouse: true
                background: Rectangle {
                    radius: 14
                    color: "transparent"
                    border.width: 1
                    border.color: field.activeFocus ? Colors.textPrimary : Colors.inputBorder
                }
                Component.onCompleted: {
                    text = dialog.model ? dialog.model.text : ""
                    forceActiveFocus()
                }
                onTextChanged: if (dialog.model) dialog.model.text = text
                onAccepted: if (dialog.model) dialog.model.save()
            }
            // The outlined field's label: inside while the field is empty and unfocused, else on
            // the border.
            Rectangle {
                readonly property bool floating: field.activeFocus || field.text.length > 0
                x: 12
                y: floating ? 0 : field.y + (field.height - height) / 2
                width: label.implicitWidth + 8
                height: label.implicitHeight
                color: Colors.surface
                Text {
                    id: label
                    x: 4
                    text: "Meeting name"
                    textFormat: Text.PlainText
                    color: field.activeFocus ? Colors.textPrimary : Colors.textSecondary
                    font: TextStyles.font("Inter", parent.floating ? 12 : 16, 400)
                }
            }
        }
        Item { width: 1; height: 24 }
        Button {
            id: saveButton
            objectName: "renameSave"
            width: parent.width
            height: 48
            enabled: !dialog.saving
            text: "Save"
            background: Rectangle {
                radius: 30
                color: saveButton.down ? Colors.primaryPressed : Colors.textPrimary
            }
            contentItem: Item {
                Text {
                    anchors.fill: parent
                    visible: !dialog.saving
                    text: saveButton.text
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Colors.textOnColor
                    font: TextStyles.font("Inter", 16, 500)
                }
                CircularProgress {
                    objectName: "renameSaveProgress"
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    strokeWidth: 2
                    color: Colors.textOnColor
                    visible: dialog.saving
                }
            }
            onClicked: if (dialog.model) dialog.model.save()
        }
    }
}

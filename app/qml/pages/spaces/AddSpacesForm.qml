import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The create-or-edit space sheet over a SpaceFormModel (`model`): the spaces image, the heading
// and its explanation, the title and description fields, the primary button ("Create" / "Save")
// and, when editing, "Delete". The model validates and sends; the view only binds.
Item {
    id: form
    objectName: "addSpacesForm"
    property QtObject model: null
    readonly property bool editMode: model ? model.editMode : false

    implicitWidth: 400
    implicitHeight: Math.min(column.implicitHeight + 32 + 48, 640) + Qt.inputMethod.keyboardRectangle.height

    // A tap outside the fields takes the keyboard focus away.
    TapHandler { onTapped: form.forceActiveFocus() }

    Flickable {
        anchors.fill: parent
        anchors.bottomMargin: Qt.inputMethod.keyboardRectangle.height
        contentHeight: column.implicitHeight + 32 + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: 16
            y: 32
            width: form.width - 32
            spacing: 24

            SvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "assets/images/add_spaces_logo.webp"
                size: 48
                width: 48
                height: 48
            }

            Column {
                width: parent.width
                spacing: 16
                InterMediumText {
                    objectName: "spaceFormHeading"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: form.model ? form.model.heading : ""
                    fontSize: 24
                    color: Colors.textPrimary
                }
                InterText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Spaces keep your meetings, voice notes and sources in one place. Use them to collaborate \nwith others."
                    fontSize: 16
                    color: Colors.textPrimary
                }
            }

            Column {
                width: parent.width
                spacing: 12
                Column {
                    width: parent.width
                    spacing: 6
                    FormTextField {
                        id: titleField
                        objectName: "spaceTitleField"
                        width: parent.width
                        label: "Title"
                        text: form.model ? form.model.title : ""
                        onTextEdited: if (form.model) form.model.title = text
                        background: Rectangle {
                            radius: 8
                            color: Colors.background
                            border.width: 1
                            border.color: titleError.visible ? Colors.error : Colors.border
                        }
                    }
                    Text {
                        id: titleError
                        objectName: "spaceTitleError"
                        visible: text.length > 0
                        leftPadding: 12
                        text: form.model ? form.model.titleError : ""
                        textFormat: Text.PlainText
                        color: Colors.error
                        font: TextStyles.font("Inter", 12, 400)
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 120
                    radius: 8
                    color: Colors.background
                    border.width: 1
                    border.color: Colors.border
                    Flickable {
                        id: descriptionScroll
                        anchors.fill: parent
                        contentHeight: descriptionField.implicitHeight
                        clip: true
                        TextArea.flickable: TextArea {
                            id: descriptionField
                            objectName: "spaceDescriptionField"
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            leftPadding: 12
                            rightPadding: 12
                            topPadding: 12
                            bottomPadding: 12
                            color: Colors.textPrimary
                            font: TextStyles.font("Inter", 16, 400)
                            background: null
                            text: form.model ? form.model.description : ""
                            onTextChanged: if (form.model && form.model.description !== text) form.model.description = text
                        }
                    }
                    FloatingFieldLabel {
                        objectName: "spaceDescriptionLabel"
                        text: "Description (optional)"
                        floated: descriptionField.activeFocus || descriptionField.text.length > 0
                                 || descriptionField.preeditText.length > 0
                        restingY: descriptionField.topPadding
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 12
                CircularButton {
                    objectName: "spaceFormPrimary"
                    isStreched: true
                    text: form.model ? form.model.primaryLabel : ""
                    backgroundColor: Colors.textPrimary
                    textColor: Colors.background
                    enabled: form.model ? !form.model.busy : false
                    onClicked: form.model.submit()
                }
                CircularButton {
                    objectName: "spaceFormDelete"
                    visible: form.editMode
                    isStreched: true
                    text: "Delete"
                    backgroundColor: Colors.surface
                    textColor: Colors.textTertiary
                    btnBorderColor: Colors.inputBorder
                    enabled: form.model ? !form.model.busy : false
                    onClicked: form.model.remove()
                }
            }
        }
    }
}

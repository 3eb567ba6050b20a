import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// AddAgendaForm over the C++ form of the same name: the heading, the title field (only when an
// edited item's title differs from its why-it-matters text), the why-it-matters field, "Minutes",
// the owner row (opens the owner sheet), "Done" and, when editing, "Delete". The checks and what
// the buttons do belong to the model; the fields only hand their text over.
Item {
    id: form
    property QtObject model
    property QtObject overlay

    width: parent ? parent.width : 480
    implicitHeight: column.implicitHeight + 32

    Column {
        id: column
        x: 16; y: 16
        width: form.width - 32
        spacing: 12

        InterMediumText {
            objectName: "agendaFormHeading"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: form.model ? form.model.heading : ""
            fontSize: 16
            fontWeight: 500
            color: Colors.textPrimary
        }

        Column {
            visible: form.model ? form.model.showTitleField : false
            width: parent.width
            spacing: 4
            FormTextField {
                objectName: "agendaTitleField"
                width: parent.width
                placeholderText: "What’s your talking point?"
                text: form.model ? form.model.title : ""
                onTextEdited: if (form.model) form.model.title = text
            }
            Text {
                textFormat: Text.PlainText
                objectName: "agendaTitleError"
                visible: text.length > 0
                text: form.model ? form.model.titleError : ""
                font: TextStyles.font("Inter", 12, 400)
                color: Colors.destructive
            }
        }

        Rectangle {
            width: parent.width
            height: 80
            radius: 8
            color: Colors.background
            border.width: 1
            border.color: Colors.border
            ScrollView {
                anchors.fill: parent
                anchors.margins: 4
                TextArea {
                    objectName: "agendaWhyField"
                    placeholderText: "What’s your talking point?"
                    placeholderTextColor: Colors.textHint
                    wrapMode: TextEdit.Wrap
                    font: TextStyles.font("Inter", 16, 400)
                    color: Colors.textPrimary
                    background: null
                    text: form.model ? form.model.whyItMatters : ""
                    onTextChanged: if (form.model && form.model.whyItMatters !== text) form.model.whyItMatters = text
                }
            }
        }

        Column {
            width: parent.width
            spacing: 4
            InterMediumText {
                text: "Minutes"
                fontSize: 14
                fontWeight: 500
                color: Colors.textPrimary
            }
            FormTextField {
                objectName: "agendaMinutesField"
                width: parent.width
                placeholderText: "0"
                inputMethodHints: Qt.ImhDigitsOnly
                text: form.model ? form.model.minutes : ""
                onTextEdited: if (form.model) form.model.minutes = text
            }
            Text {
                textFormat: Text.PlainText
                objectName: "agendaMinutesError"
                visible: text.length > 0
                text: form.model ? form.model.minutesError : ""
                font: TextStyles.font("Inter", 12, 400)
                color: Colors.destructive
            }
        }

        Rectangle {
            objectName: "agendaOwnerRow"
            width: parent.width
            height: 48
            radius: 8
            color: Colors.background
            InterMediumText {
                anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                text: "Owner"
                fontSize: 14
                fontWeight: 500
                color: Colors.textPrimary
            }
            InterText {
                objectName: "agendaOwnerName"
                anchors { right: chevron.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                width: Math.min(implicitWidth, parent.width - 120)
                elide: Text.ElideRight
                text: form.model ? form.model.owner : ""
                textFormat: Text.PlainText
                fontSize: 14
                color: Colors.textSecondary
            }
            SvgIcon {
                id: chevron
                anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                name: "0xE15F"
                size: 20
                color: Colors.textPrimary
            }
            TapHandler { onTapped: if (form.model) form.model.chooseOwner() }
        }

        RoundRectButton {
            objectName: "agendaDoneButton"
            label: "Done"
            backgroundColor: Colors.textPrimary
            borderColor: "transparent"
            textColor: Colors.textOnColor
            onClicked: if (form.model) form.model.done()
        }
        RoundRectButton {
            objectName: "agendaDeleteButton"
            visible: form.model ? form.model.editing : false
            label: "Delete"
            backgroundColor: Colors.surface
            borderColor: Colors.textTertiary
            textColor: Colors.textTertiary
            onClicked: if (form.model) form.model.remove()
        }
    }
}

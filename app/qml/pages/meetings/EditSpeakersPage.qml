import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// "Edit Speakers" over EditSpeakersPageModel: a spinner while loading, the error or "No speakers
// found", else "<n> SPEAKERS" and one field per speaker; "Save" at the bottom.
Rectangle {
    id: root
    objectName: "editSpeakersPage"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property string view: viewModel ? viewModel.view : "loading"
    color: Colors.background

    Rectangle {
        id: appBar
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 56
        color: Colors.surface
        SvgIcon {
            objectName: "editSpeakersBack"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE093"; size: 20; color: Colors.inkBlack
            TapHandler { onTapped: if (root.viewModel) root.viewModel.back() }
        }
        InterText {
            anchors.centerIn: parent
            text: "Edit Speakers"; fontSize: 18; fontWeight: 600; color: Colors.inkBlack
        }
    }

    Item {
        id: body
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: saveBar.top }

        KitSpinner { objectName: "editSpeakersSpinner"; visible: root.view === "loading"; anchors.centerIn: parent; color: Colors.textPrimary }
        Text {
            objectName: "editSpeakersMessage"
            visible: root.view === "failed" || root.view === "none"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: root.view === "none" ? "No speakers found" : (root.viewModel ? root.viewModel.errorText : "")
            font: TextStyles.font("Inter", 16, 400); color: Colors.muted
        }
        Flickable {
            objectName: "editSpeakersList"
            visible: root.view === "list"
            anchors.fill: parent
            contentHeight: column.height + 48
            clip: true
            Column {
                id: column
                x: 24; y: 24; width: parent.width - 48
                spacing: 12
                Text {
                    textFormat: Text.PlainText
                    text: root.viewModel ? root.viewModel.heading : ""
                    font: TextStyles.font("Inter", 14, 400); color: Colors.textTertiary; bottomPadding: 4
                }
                Repeater {
                    model: root.viewModel ? root.viewModel.speakers.length : 0
                    delegate: Row {
                        required property int index
                        width: column.width; spacing: 12
                        Text {
                            textFormat: Text.PlainText
                            width: 80; anchors.verticalCenter: parent.verticalCenter
                            text: "Speaker " + (index + 1); font: TextStyles.font("Inter", 14, 400); color: Colors.textTertiary
                        }
                        Rectangle {
                            width: parent.width - 92; height: 48; radius: 8
                            color: Colors.surface; border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio); border.color: Colors.border
                            TextField {
                                objectName: "speakerField" + index
                                anchors.fill: parent
                                leftPadding: 16; rightPadding: 16; topPadding: 14; bottomPadding: 14
                                background: null
                                font: TextStyles.font("Inter", 16, 400); color: Colors.textPrimary
                                Component.onCompleted: text = root.viewModel.speakers[index]
                                onTextEdited: root.viewModel.edit(index, text)
                            }
                        }
                    }
                }
            }
        }
    }

    Item {
        id: saveBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: root.viewModel && root.viewModel.showSave ? 56 + 48 : 0
        visible: height > 0
        CircularButton {
            objectName: "editSpeakersSave"
            anchors { fill: parent; margins: 24 }
            text: "Save"
            backgroundColor: Colors.textPrimary
            textColor: Colors.textOnColor
            isLoading: root.viewModel ? root.viewModel.saving : false
            onClicked: if (!isLoading) root.viewModel.save()
        }
    }
}

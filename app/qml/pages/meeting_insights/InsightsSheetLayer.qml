import QtQuick
import Mirel
import QtQuick.Controls.Basic
import "../../ui_kit"

// The page's sheets and dialogs, drawn from the model's `sheet`: the menu, the rename overlay,
// the evidence dialog, the agenda and participants sheets, the note dialog and the two editors.
// Every decision is the model's; this layer lays them out and reports taps and text.
Item {
    id: sheetLayer
    property QtObject vm
    readonly property string sheet: vm ? vm.sheet : ""
    readonly property var sheetData: vm ? vm.sheetData : ({})
    visible: sheet.length > 0

    // Every control of the layer is a mouse area: the one under the pointer takes the press, so a
    // click acts once, on what it hit. The barrier: a click on it closes the sheet.
    Rectangle {
        anchors.fill: parent
        color: Colors.scrim
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: if (sheetLayer.vm && !sheetLayer.vm.renameSaving) sheetLayer.vm.closeSheet()
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    component SheetText: InterText {
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        fontSize: 14
        color: Colors.textPrimary
    }
    component DarkButton: Rectangle {
        property string label
        property bool busy: false
        property bool active: true
        signal clicked()
        height: 48
        radius: 24
        color: active ? Colors.textPrimary : Colors.textHint
        InterText { anchors.centerIn: parent; visible: !parent.busy; text: parent.label; fontSize: 16; fontWeight: 500; color: Colors.textOnColor }
        KitSpinner { anchors.centerIn: parent; visible: parent.busy }
        MouseArea { anchors.fill: parent; enabled: parent.active && !parent.busy; onClicked: parent.clicked() }
    }

    Rectangle {
        id: sheetBox
        objectName: "insightsSheet"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(content.implicitHeight + 40, sheetLayer.height * 0.85)
        radius: 16
        color: sheetLayer.sheet === "participants" ? Colors.background : Colors.surface
        // Takes the presses that no control of the sheet took, so they never reach the barrier.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Flickable {
            anchors.fill: parent
            anchors.margins: 16
            contentHeight: content.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: content
                width: sheetBox.width - 32
                spacing: 12

                Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 4; radius: 2; color: Colors.sheetLine }

                // Menu
                Repeater {
                    model: sheetLayer.sheet === "menu" && sheetLayer.vm ? sheetLayer.vm.menuEntries : []
                    delegate: Item {
                        required property string modelData
                        objectName: "menuEntry_" + modelData
                        width: content.width
                        height: 44
                        InterText { anchors.verticalCenter: parent.verticalCenter; text: modelData; fontSize: 16; color: Colors.textPrimary }
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Colors.border }
                        MouseArea { anchors.fill: parent; onClicked: sheetLayer.vm.menuAction(modelData) }
                    }
                }

                // Rename
                Column {
                    visible: sheetLayer.sheet === "rename"
                    width: content.width
                    spacing: 16
                    InterText { text: "Edit meeting name"; fontSize: 22; fontWeight: 500; color: Colors.textPrimary }
                    TextField {
                        id: renameField
                        objectName: "renameField"
                        width: parent.width
                        placeholderText: "Meeting name"
                        text: sheetLayer.sheet === "rename" ? (sheetLayer.sheetData.name || "") : ""
                        onAccepted: sheetLayer.vm.saveRename(text)
                    }
                    DarkButton {
                        objectName: "renameSave"
                        width: parent.width
                        label: "Save"
                        busy: !!sheetLayer.vm && sheetLayer.vm.renameSaving
                        onClicked: sheetLayer.vm.saveRename(renameField.text)
                    }
                }

                // Evidence and agenda: a title and plain text.
                InterText {
                    visible: sheetLayer.sheet === "evidence" || sheetLayer.sheet === "agenda"
                    text: sheetLayer.sheet === "agenda" ? "Agenda" : "Evidence"
                    fontSize: 18
                    fontWeight: 600
                    color: Colors.textPrimary
                }
                SheetText {
                    objectName: "sheetBodyText"
                    visible: sheetLayer.sheet === "evidence" || sheetLayer.sheet === "agenda"
                    width: content.width
                    text: sheetLayer.sheet === "evidence" || sheetLayer.sheet === "agenda" ? (sheetLayer.sheetData.text || "") : ""
                }

                // Participants
                Item {
                    visible: sheetLayer.sheet === "participants"
                    width: content.width
                    height: 32
                    InterText { text: "Participants"; fontSize: 24; fontWeight: 500; color: Colors.textPrimary }
                    InterText {
                        anchors.right: parent.right
                        text: "\u2715"; fontSize: 18; color: Colors.textSecondary
                        MouseArea { anchors.fill: parent; onClicked: sheetLayer.vm.closeSheet() }
                    }
                }
                ListView {
                    objectName: "participantsList"
                    visible: sheetLayer.sheet === "participants"
                    width: content.width
                    height: visible ? Math.min(contentHeight, sheetLayer.height * 0.6) : 0
                    clip: true
                    model: sheetLayer.sheet === "participants" ? (sheetLayer.sheetData.names || []) : []
                    delegate: Item {
                        required property string modelData
                        width: ListView.view.width
                        height: 40
                        InterText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            text: modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            fontSize: 16
                            color: Colors.textPrimary
                        }
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Colors.border }
                    }
                }

                // Note dialog
                Column {
                    readonly property QtObject note: sheetLayer.sheet === "note" && sheetLayer.vm ? sheetLayer.vm.noteDialog : null
                    id: noteColumn
                    visible: !!note
                    width: content.width
                    spacing: 20
                    SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "assets/images/pen-tool-02.svg"; size: 52 }
                    InterText {
                        objectName: "noteTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: noteColumn.note ? noteColumn.note.title : ""
                        fontSize: 16; fontWeight: 500; color: Colors.textPrimary
                    }
                    TextArea {
                        objectName: "noteField"
                        width: parent.width
                        height: 140
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        placeholderText: noteColumn.note ? noteColumn.note.hint : ""
                        text: noteColumn.note ? noteColumn.note.text : ""
                        onTextChanged: if (noteColumn.note && noteColumn.note.text !== text) noteColumn.note.text = text
                        background: Rectangle { radius: 16; color: Colors.background; border.color: Colors.border }
                    }
                    DarkButton {
                        objectName: "noteSubmit"
                        width: parent.width
                        label: noteColumn.note ? noteColumn.note.buttonLabel : ""
                        active: !!noteColumn.note && noteColumn.note.canSubmit
                        busy: !!noteColumn.note && noteColumn.note.submitting
                        onClicked: noteColumn.note.submit()
                    }
                    Rectangle {
                        objectName: "noteCancel"
                        width: parent.width; height: 48; radius: 28
                        border.color: Colors.border
                        InterText { anchors.centerIn: parent; text: "Cancel"; fontSize: 16; color: Colors.textTertiary }
                        MouseArea { anchors.fill: parent; enabled: !!noteColumn.note && !noteColumn.note.submitting; onClicked: noteColumn.note.cancel() }
                    }
                }

                // Narrative editor
                Column {
                    visible: sheetLayer.sheet === "narrative"
                    width: content.width
                    spacing: 16
                    InterText { text: "Edit Meeting Narrative"; fontSize: 24; color: Colors.textPrimary }
                    TextArea {
                        id: narrativeField
                        objectName: "narrativeField"
                        width: parent.width
                        height: 240
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: sheetLayer.sheet === "narrative" ? (sheetLayer.sheetData.text || "") : ""
                        background: Rectangle { radius: 8; color: Colors.background; border.color: Colors.insightBorder }
                    }
                    DarkButton { width: parent.width; label: "Save"; onClicked: sheetLayer.vm.saveNarrative(narrativeField.text) }
                }

                // List-section editor
                Column {
                    id: listEditor
                    property var entries: []
                    visible: sheetLayer.sheet === "listEditor"
                    width: content.width
                    spacing: 16
                    Connections {
                        target: sheetLayer
                        function onSheetChanged() {
                            listEditor.entries = sheetLayer.sheet === "listEditor" ? (sheetLayer.sheetData.entries || []).slice() : []
                        }
                    }
                    InterText { text: sheetLayer.sheetData.title || ""; textFormat: Text.PlainText; elide: Text.ElideRight; width: parent.width; fontSize: 24; fontWeight: 500; color: Colors.textPrimary }
                    Repeater {
                        model: listEditor.entries.length
                        delegate: Row {
                            required property int index
                            width: listEditor.width
                            spacing: 8
                            TextArea {
                                objectName: "listEditorEntry_" + index
                                width: parent.width - 36
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                text: listEditor.entries[index].text
                                onTextChanged: listEditor.entries[index].text = text
                                background: Rectangle { radius: 8; color: Colors.background; border.color: Colors.insightBorder }
                            }
                            InterText {
                                text: "\u2715"; fontSize: 18; color: Colors.negative
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: { const e = listEditor.entries.slice(); e.splice(index, 1); listEditor.entries = e }
                                }
                            }
                        }
                    }
                    InterText {
                        text: "+ Add item"; fontSize: 14; color: Colors.brand
                        MouseArea { anchors.fill: parent; onClicked: listEditor.entries = listEditor.entries.concat([{text: "", owner: "", due: ""}]) }
                    }
                    DarkButton {
                        objectName: "listEditorSave"
                        width: parent.width
                        label: "Save"
                        onClicked: sheetLayer.vm.saveListSection(sheetLayer.sheetData.sectionIndex, listEditor.entries)
                    }
                }
            }
        }
    }
}

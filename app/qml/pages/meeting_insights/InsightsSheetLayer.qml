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
    // The rename and the evidence are centred modal cards; the rest are bottom sheets.
    readonly property bool centred: sheet === "rename" || sheet === "evidence"
    // The two editors have a close button in place of the drag handle.
    readonly property bool editor: sheet === "narrative" || sheet === "listEditor"
    visible: sheet.length > 0

    // Every control of the layer is a mouse area: the one under the pointer takes the press, so a
    // click acts once, on what it hit. The barrier: a click on it closes the sheet.
    // The dialogs' barrier is the lighter scrim; the sheets' and the rename card's the darker one.
    Rectangle {
        objectName: "sheetBarrier"
        anchors.fill: parent
        color: sheetLayer.sheet === "evidence" ? Colors.scrim : Colors.barrier
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: if (sheetLayer.vm && !sheetLayer.vm.renameSaving) sheetLayer.vm.closeSheet()
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    // An editor's header: its title, one line, and a close button at the right.
    component EditorHeader: Item {
        property string title
        property int weight: 400
        height: Math.max(headerTitle.implicitHeight, 40)
        InterText {
            id: headerTitle
            anchors { left: parent.left; right: closeButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            text: parent.title; textFormat: Text.PlainText; elide: Text.ElideRight; wrapMode: Text.NoWrap
            fontSize: 24; fontWeight: parent.weight; color: Colors.textPrimary
        }
        Item {
            id: closeButton
            objectName: "editorClose"
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            width: 40; height: 40
            SvgIcon { anchors.centerIn: parent; name: "ic_close"; size: 24; color: Colors.textPrimary }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: sheetLayer.vm.closeSheet() }
        }
    }
    // The editors' multi-line field: 14 pt on the page's fill, rounded 8 with a 0.5 outline,
    // padded 12, growing with its text.
    component EditorField: TextArea {
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        font: TextStyles.font("Inter", 14, 400)
        color: Colors.textPrimary
        padding: 12
        background: Rectangle { radius: 8; color: Colors.background; border.width: KitStyle.hairline(0.5, Screen.devicePixelRatio); border.color: Colors.insightBorder }
    }
    // The editors' "Save" is 50 high, rounded 25; the rename's and the note's are 48.
    component DarkButton: Rectangle {
        property string label
        property bool busy: false
        property bool active: true
        property real spinnerSize: 20
        signal clicked()
        height: 48
        radius: 24
        color: active ? Colors.textPrimary : Colors.textHint
        InterText { anchors.centerIn: parent; visible: !parent.busy; text: parent.label; fontSize: 16; fontWeight: 500; color: Colors.textOnColor }
        KitSpinner { objectName: "darkButtonSpinner"; anchors.centerIn: parent; width: parent.spinnerSize; height: parent.spinnerSize; visible: parent.busy }
        MouseArea { objectName: "darkButtonArea"; anchors.fill: parent; enabled: parent.active && !parent.busy; onClicked: parent.clicked() }
    }

    // The evidence dialog's card carries the card shadow.
    KitShadow {
        visible: sheetLayer.sheet === "evidence"
        target: sheetBox
        radius: sheetBox.radius
        shadows: UIKitScope.theme ? UIKitScope.theme.cardShadow : []
    }

    Rectangle {
        id: sheetBox
        objectName: "insightsSheet"
        readonly property bool dialog: sheetLayer.sheet === "evidence"
        // A sheet: the window's width at its bottom, rounded at the top only, padded 16 (20 for
        // the list editor; the participants' 24 at the bottom). The rename card: centred, at most
        // 400 wide and 16 from the sides, radius 16, padded 24. The evidence dialog: at most 560
        // wide and 24 from the sides, radius 12, padded 24, with a close button.
        readonly property real pad: sheetLayer.centred ? 24 : (sheetLayer.sheet === "listEditor" ? 20 : 16)
        readonly property real bottomPad: sheetLayer.sheet === "participants" ? 24 : (sheetLayer.centred ? pad : pad + 8)
        // A sheet's rectangle reaches one radius below the window, so its bottom corners are square.
        readonly property real below: sheetLayer.centred ? 0 : radius
        readonly property real shown: Math.min(content.implicitHeight + pad + bottomPad,
                                               sheetLayer.centred ? sheetLayer.height - (dialog ? 32 : 48) : sheetLayer.height * 0.85)
        width: dialog ? Math.min(560, sheetLayer.width - 48)
                      : sheetLayer.centred ? Math.min(400, sheetLayer.width - 32) : sheetLayer.width
        x: (sheetLayer.width - width) / 2
        height: shown + below
        y: sheetLayer.centred ? (sheetLayer.height - height) / 2 : sheetLayer.height - shown
        radius: dialog ? 12 : 16
        color: sheetLayer.sheet === "participants" ? Colors.background : Colors.surface
        // Takes the presses that no control of the sheet took, so they never reach the barrier.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Flickable {
            anchors.fill: parent
            anchors.margins: sheetBox.pad
            anchors.bottomMargin: sheetBox.bottomPad + sheetBox.below
            contentHeight: content.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: content
                width: sheetBox.width - 2 * sheetBox.pad
                spacing: 0

                // The drag handle of the menu and the agenda, 16 above what follows.
                Rectangle {
                    objectName: "sheetHandle"
                    visible: sheetLayer.sheet === "menu" || sheetLayer.sheet === "agenda"
                    anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 4; radius: 2; color: Colors.sheetLine
                }
                Item { visible: sheetLayer.sheet === "menu" || sheetLayer.sheet === "agenda"; width: 1; height: 16 }

                // Menu: each entry with its 24 pt icon; dividers where the model puts them.
                Repeater {
                    model: sheetLayer.sheet === "menu" && sheetLayer.vm ? sheetLayer.vm.menuModel : null
                    delegate: Item {
                        required property var modelData
                        objectName: modelData.divider ? "menuDivider" : "menuEntry_" + modelData.label
                        width: content.width
                        height: modelData.divider ? 1 : 48
                        Rectangle { visible: !!modelData.divider; anchors.fill: parent; color: Colors.border }
                        SvgIcon {
                            objectName: "menuIcon"
                            visible: !modelData.divider
                            anchors.verticalCenter: parent.verticalCenter
                            size: 24
                            name: modelData.icon || ""
                            color: modelData.tinted ? Colors.textPrimary : "transparent"
                        }
                        InterText {
                            visible: !modelData.divider
                            anchors { left: parent.left; leftMargin: 36; verticalCenter: parent.verticalCenter }
                            text: modelData.label || ""; fontSize: 16; color: Colors.textPrimary
                        }
                        MouseArea { anchors.fill: parent; enabled: !modelData.divider; onClicked: sheetLayer.vm.menuAction(modelData.label) }
                    }
                }

                // Rename
                Column {
                    visible: sheetLayer.sheet === "rename"
                    width: content.width
                    spacing: 0
                    InterText { text: "Edit meeting name"; fontSize: 22; fontWeight: 500; color: Colors.textPrimary }
                    Item { width: 1; height: 16 }
                    TextField {
                        id: renameField
                        objectName: "renameField"
                        width: parent.width
                        placeholderText: "Meeting name"
                        font: TextStyles.font("Inter", 16, 400)
                        color: Colors.textPrimary
                        leftPadding: 16; rightPadding: 16; topPadding: 12; bottomPadding: 12
                        text: sheetLayer.sheet === "rename" ? (sheetLayer.sheetData.name || "") : ""
                        onAccepted: sheetLayer.vm.saveRename(text)
                        background: Rectangle {
                            objectName: "renameFieldBox"
                            radius: 14
                            color: Colors.background
                            border.width: 1
                            border.color: renameField.activeFocus ? Colors.inputBorder : Colors.border
                        }
                    }
                    Item { width: 1; height: 20 }
                    DarkButton {
                        objectName: "renameSave"
                        width: parent.width
                        radius: 30
                        label: "Save"
                        busy: !!sheetLayer.vm && sheetLayer.vm.renameSaving
                        onClicked: sheetLayer.vm.saveRename(renameField.text)
                    }
                }

                // Evidence: "Evidence" (h3), 8 below it the text (body). Agenda: "Agenda", 12
                // below it the text, selectable, 14 pt with a line height of 1.5.
                Text {
                    objectName: "sheetTitle"
                    visible: sheetLayer.sheet === "evidence" || sheetLayer.sheet === "agenda"
                    textFormat: Text.PlainText
                    text: sheetLayer.sheet === "agenda" ? "Agenda" : "Evidence"
                    font: sheetLayer.sheet === "evidence" ? Typography.h3.font : TextStyles.font("Inter", 18, 600)
                    color: Colors.textPrimary
                }
                Item {
                    visible: sheetLayer.sheet === "evidence" || sheetLayer.sheet === "agenda"
                    width: 1; height: sheetLayer.sheet === "agenda" ? 12 : 8
                }
                Text {
                    objectName: "sheetBodyText"
                    visible: sheetLayer.sheet === "evidence"
                    width: content.width
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: sheetLayer.sheet === "evidence" ? (sheetLayer.sheetData.text || "") : ""
                    font: Typography.bodyM.font
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Typography.bodyM.pixelSize * Typography.bodyM.lineHeight
                    color: Colors.textPrimary
                }
                TextEdit {
                    objectName: "agendaText"
                    visible: sheetLayer.sheet === "agenda"
                    width: content.width
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: sheetLayer.sheet === "agenda" ? (sheetLayer.sheetData.text || "") : ""
                    font: TextStyles.font("Inter", 14, 400)
                    color: Colors.textPrimary
                    selectionColor: Colors.brand
                    // A line height of 1.5: TextEdit has no line height of its own.
                    onTextChanged: KitStyle.setLineHeight(textDocument, 1.5)
                    Component.onCompleted: KitStyle.setLineHeight(textDocument, 1.5)
                }

                // Participants: "Participants" and a close icon, a light rule 12 below and 12
                // above the names, which scroll past 0.6 of the window's height.
                Item {
                    visible: sheetLayer.sheet === "participants"
                    width: content.width
                    height: participantsTitle.implicitHeight
                    InterMediumText {
                        id: participantsTitle
                        anchors { left: parent.left; right: participantsClose.left }
                        text: "Participants"; fontSize: 24; fontWeight: 500; wrapMode: Text.NoWrap; color: Colors.textPrimary
                    }
                    SvgIcon {
                        id: participantsClose
                        objectName: "participantsClose"
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        name: "0xE16A"; size: 24; color: Colors.textSecondary
                        MouseArea { anchors.fill: parent; anchors.margins: -8; cursorShape: Qt.PointingHandCursor; onClicked: sheetLayer.vm.closeSheet() }
                    }
                }
                Item { visible: sheetLayer.sheet === "participants"; width: 1; height: 12 }
                Rectangle { objectName: "participantsRule"; visible: sheetLayer.sheet === "participants"; width: content.width; height: KitStyle.hairline(0.5, Screen.devicePixelRatio); color: Colors.lightRule }
                Item { visible: sheetLayer.sheet === "participants"; width: 1; height: 12 }
                ListView {
                    objectName: "participantsList"
                    visible: sheetLayer.sheet === "participants"
                    width: content.width
                    height: visible ? Math.min(contentHeight, sheetLayer.height * 0.6) : 0
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: sheetLayer.sheet === "participants" ? (sheetLayer.sheetData.names || []) : []
                    delegate: Item {
                        required property string modelData
                        required property int index
                        width: ListView.view.width
                        height: 40
                        InterText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            text: modelData
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            wrapMode: Text.NoWrap
                            fontSize: 16
                            color: Colors.textPrimary
                        }
                        // A divider between rows, none under the last.
                        Rectangle {
                            visible: !!ListView.view && index < ListView.view.count - 1
                            anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Colors.border
                        }
                    }
                }

                // Note dialog
                Column {
                    readonly property QtObject note: sheetLayer.sheet === "note" && sheetLayer.vm ? sheetLayer.vm.noteDialog : null
                    id: noteColumn
                    visible: !!note
                    width: content.width
                    spacing: 20
                    // 28 above the pen (the sheet pads 16).
                    topPadding: 12
                    SvgIcon { objectName: "notePen"; anchors.horizontalCenter: parent.horizontalCenter; name: "assets/images/pen-tool-02.svg"; size: 52 }
                    InterText {
                        objectName: "noteTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: noteColumn.note ? noteColumn.note.title : ""
                        fontSize: 16; fontWeight: 500; lineHeightMultiple: 1.5; letterSpacingValue: -0.32; color: Colors.textPrimary
                    }
                    // 16 pt, padded 20, from 5 lines high up to 7 as the text grows.
                    TextArea {
                        id: noteField
                        objectName: "noteField"
                        width: parent.width
                        readonly property real lineSpan: noteMetrics.lineSpacing
                        height: Math.max(5 * lineSpan, Math.min(7 * lineSpan, contentHeight)) + topPadding + bottomPadding
                        padding: 20
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font: TextStyles.font("Inter", 16, 400)
                        color: Colors.textPrimary
                        placeholderTextColor: Colors.textHint
                        placeholderText: noteColumn.note ? noteColumn.note.hint : ""
                        text: noteColumn.note ? noteColumn.note.text : ""
                        onTextChanged: if (noteColumn.note && noteColumn.note.text !== text) noteColumn.note.text = text
                        FontMetrics { id: noteMetrics; font: noteField.font }
                        background: Rectangle {
                            objectName: "noteFieldBox"
                            radius: 16
                            color: Colors.background
                            border.width: 1
                            border.color: noteField.activeFocus ? Colors.inputBorder : Colors.border
                        }
                    }
                    // The two buttons, 12 apart.
                    Column {
                        width: parent.width
                        spacing: 12
                        DarkButton {
                            objectName: "noteSubmit"
                            width: parent.width
                            spinnerSize: 18
                            label: noteColumn.note ? noteColumn.note.buttonLabel : ""
                            active: !!noteColumn.note && noteColumn.note.canSubmit
                            busy: !!noteColumn.note && noteColumn.note.submitting
                            onClicked: noteColumn.note.submit()
                        }
                        Rectangle {
                            objectName: "noteCancel"
                            width: parent.width; height: 48; radius: 28
                            border.color: Colors.border
                            InterMediumText { anchors.centerIn: parent; text: "Cancel"; fontSize: 16; color: Colors.textTertiary }
                            MouseArea { anchors.fill: parent; enabled: !!noteColumn.note && !noteColumn.note.submitting; onClicked: noteColumn.note.cancel() }
                        }
                    }
                }

                // Narrative editor
                Column {
                    visible: sheetLayer.sheet === "narrative"
                    width: content.width
                    spacing: 16
                    EditorHeader { width: parent.width; title: "Edit Meeting Narrative" }
                    EditorField {
                        id: narrativeField
                        objectName: "narrativeField"
                        width: parent.width
                        // Fills the sheet (at most 85 % of the window) between header and button.
                        height: Math.max(implicitHeight, sheetLayer.height * 0.85 - 2 * sheetBox.pad - 8 - 40 - 50 - 32)
                        text: sheetLayer.sheet === "narrative" ? (sheetLayer.sheetData.text || "") : ""
                    }
                    DarkButton {
                        objectName: "narrativeSave"
                        width: parent.width; height: 50; radius: 25
                        label: "Save"
                        busy: !!sheetLayer.vm && sheetLayer.vm.editSaving
                        onClicked: sheetLayer.vm.saveNarrative(narrativeField.text)
                    }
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
                        // Read from the model itself: the layer's own copy of the sheet's data
                        // may not have followed yet when the sheet's name changes.
                        function onSheetChanged() {
                            listEditor.entries = sheetLayer.sheet === "listEditor" && sheetLayer.vm
                                ? (sheetLayer.vm.sheetData.entries || []).slice() : []
                        }
                    }
                    EditorHeader { width: parent.width; title: sheetLayer.sheetData.title || ""; weight: 500 }
                    Repeater {
                        model: listEditor.entries.length
                        delegate: Row {
                            required property int index
                            width: listEditor.width
                            spacing: 8
                            EditorField {
                                objectName: "listEditorEntry_" + index
                                width: parent.width - 48
                                text: listEditor.entries[index].text
                                onTextChanged: listEditor.entries[index].text = text
                            }
                            Item {
                                objectName: "listEditorRemove_" + index
                                width: 40; height: 40
                                SvgIcon { anchors.centerIn: parent; name: "ic_remove_circle"; size: 20; color: Colors.negative }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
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
                        width: parent.width; height: 50; radius: 25
                        label: "Save"
                        busy: !!sheetLayer.vm && sheetLayer.vm.editSaving
                        onClicked: sheetLayer.vm.saveListSection(sheetLayer.sheetData.sectionIndex, listEditor.entries)
                    }
                }
            }
        }

        // The evidence dialog's close button, 8 from its top right corner.
        AbstractButton {
            id: dialogClose
            objectName: "evidenceClose"
            visible: sheetBox.dialog
            anchors { top: parent.top; right: parent.right; topMargin: 8; rightMargin: 8 }
            width: 40; height: 40
            padding: 8
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: "Close"
            background: Rectangle {
                radius: 20
                color: dialogClose.pressed ? Colors.pressedOverlay : dialogClose.hovered ? Colors.hoverOverlay : "transparent"
            }
            contentItem: SvgIcon { name: "md_close"; size: 24; color: Colors.textPrimary }
            onClicked: sheetLayer.vm.closeSheet()
        }
    }
}

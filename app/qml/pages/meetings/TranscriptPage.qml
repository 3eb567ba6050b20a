import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// "Transcript" over TranscriptScreenModel: the app bar (back, title, the menu while names are
// editable) and, by the model's view, the placeholder card, the error text, "No transcript
// available" or one card of speaker groups that pages as it scrolls and pulls to refresh.
Rectangle {
    id: root
    objectName: "transcriptPage"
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
            objectName: "transcriptBack"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE093"; size: 20; color: Colors.inkBlack
            TapHandler { onTapped: if (root.viewModel) root.viewModel.back() }
        }
        InterText {
            anchors { left: parent.left; leftMargin: 56; verticalCenter: parent.verticalCenter }
            text: "Transcript"; fontSize: 18; fontWeight: 600; color: Colors.inkBlack
        }
        SvgIcon {
            objectName: "transcriptMenu"
            visible: root.viewModel ? root.viewModel.namesEditable : false
            anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            name: "0xE402"; size: 24; color: Colors.inkBlack
            TapHandler { onTapped: menu.open() }
        }
    }

    // The menu sheet: a drag handle and one entry.
    Popup {
        id: menu
        objectName: "transcriptMenuSheet"
        parent: root
        x: 0; y: root.height - height; width: root.width; height: 120
        modal: true
        // Rounded at the top only.
        background: Item {
            Rectangle { anchors.fill: parent; color: Colors.surface; radius: 16 }
            Rectangle { anchors { left: parent.left; right: parent.right; bottom: parent.bottom } height: 16; color: Colors.surface }
        }
        Column {
            anchors.fill: parent; anchors.topMargin: 8; spacing: 16
            Rectangle { width: 40; height: 4; radius: 2; color: Colors.sheetLine; anchors.horizontalCenter: parent.horizontalCenter }
            Row {
                objectName: "editSpeakerNamesEntry"
                x: 16; spacing: 12
                SvgIcon { name: "assets/images/users-02.svg"; size: 24 }
                InterText { text: "Edit speaker names"; fontSize: 16; color: Colors.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                TapHandler { onTapped: { menu.close(); root.viewModel.openSpeakerEditor() } }
            }
        }
    }

    Item {
        id: body
        anchors { top: appBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }

        // The placeholder card: three skeleton groups.
        Column {
            objectName: "transcriptLoading"
            visible: root.view === "loading"
            x: 16 + 16; y: 8 + 16; width: body.width - 64; spacing: 20
            Repeater { model: 3; delegate: SkeletonGroup { width: parent ? parent.width : 0 } }
        }

        Text {
            objectName: "transcriptError"
            visible: root.view === "failed"
            anchors.centerIn: parent
            width: parent.width - 32; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.viewModel && root.viewModel.errorText.length > 0 ? root.viewModel.errorText : "Something went wrong"
            font: TextStyles.font("Inter", 13, 400); color: Colors.error
        }
        Text {
            objectName: "transcriptEmpty"
            visible: root.view === "empty"
            anchors.centerIn: parent
            text: "No transcript available"; font: TextStyles.font("Inter", 13, 400); color: "#FF757575"
        }

        // Pulled down past its top (or the wheel turned up there) it loads page 1 again; the
        // spinner rests 40 below the top. The list pads 16 left and right and 8 above and below,
        // the block 16 inside that.
        PageScrollLayout {
            id: list
            objectName: "transcriptList"
            visible: root.view === "list"
            anchors.fill: parent
            horizontalPadding: 16
            bottomGap: 8 + 16
            spinnerTop: 40
            spinnerColor: Colors.textPrimary
            // The spinner turns until page 1 is in (which may be at once, before the kit page asks
            // to be told).
            property var refreshDone: null
            property bool refreshEnded: false
            refreshAction: function() {
                if (!root.viewModel)
                    return undefined
                refreshDone = null
                refreshEnded = false
                root.viewModel.refresh()
                return { then: function(done) {
                    if (list.refreshEnded)
                        done()
                    else
                        list.refreshDone = done
                } }
            }
            Connections {
                target: root.viewModel
                function onRefreshFinished() {
                    const done = list.refreshDone
                    list.refreshDone = null
                    list.refreshEnded = true
                    if (done)
                        done()
                }
            }

            Connections {
                target: list.flickable
                function onContentYChanged() {
                    const f = list.flickable
                    if (root.viewModel && list.visible)
                        root.viewModel.scrolled(f.contentY, Math.max(0, f.contentHeight - f.height))
                }
            }

            Item { width: 1; height: 8 + 16 }

            Column {
                id: card
                objectName: "transcriptBlock"
                x: 16; width: list.width - 64
                spacing: 28
                Repeater {
                    model: root.viewModel ? root.viewModel.groupModel : null
                    delegate: Column {
                        id: group
                        required property var modelData
                        readonly property bool editing: root.viewModel.renaming
                                                        && root.viewModel.editingSpeaker === modelData.speaker
                        width: card.width
                        spacing: 0
                        Item {
                            width: parent.width; height: 24
                            Text {
                                objectName: "speakerHeading"
                                visible: !group.editing
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, parent.width - time.width - 8)
                                text: group.modelData.speaker; textFormat: Text.PlainText
                                elide: Text.ElideRight; maximumLineCount: 1
                                font: TextStyles.font("Inter", 14, 700); color: Colors.textPrimary
                                TapHandler { enabled: root.viewModel.namesEditable; onTapped: root.viewModel.startRename(group.modelData.speaker) }
                            }
                            Row {
                                visible: group.editing
                                spacing: 4
                                anchors.verticalCenter: parent.verticalCenter
                                TextField {
                                    objectName: "renameField"
                                    width: root.viewModel.renameFieldWidth(group.width - time.width)
                                    text: root.viewModel.renameText
                                    onTextEdited: root.viewModel.setRenameText(text)
                                    font: TextStyles.font("Inter", 14, 700); color: Colors.textPrimary
                                    padding: 0
                                    background: Rectangle { y: parent.height - 1; height: 1; width: parent.width; color: Colors.inputBorder }
                                }
                                ToolButton {
                                    objectName: "renameCancel"; width: 28; height: 28
                                    padding: 0
                                    background: Item {}   // an icon button: no box behind the icon
                                    enabled: !root.viewModel.saving
                                    ToolTip.text: "Cancel"
                                    contentItem: SvgIcon { name: "0xEF28"; size: 20; color: Colors.textPrimary }
                                    onClicked: root.viewModel.cancelRename()
                                }
                                ToolButton {
                                    objectName: "renameSave"; width: 28; height: 28
                                    padding: 0
                                    background: Item {}   // an icon button: no box behind the icon
                                    enabled: !root.viewModel.saving
                                    ToolTip.text: "Save"
                                    contentItem: SvgIcon { name: "0xEF48"; size: 20; color: Colors.textPrimary }
                                    onClicked: root.viewModel.confirmRename()
                                }
                            }
                            Text {
                                id: time
                                textFormat: Text.PlainText
                                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                text: group.modelData.time; font: TextStyles.font("Inter", 12, 400); color: Colors.textSecondary
                            }
                        }
                        Item { width: 1; height: 6 }
                        Repeater {
                            model: group.modelData.texts
                            delegate: Text {
                                required property string modelData
                                required property int index
                                width: group.width; wrapMode: Text.Wrap; textFormat: Text.PlainText
                                text: modelData; font: TextStyles.font("Inter", 14, 400); color: Colors.textTertiary; lineHeight: 1.35
                                // 14 below each text but the group's last.
                                bottomPadding: index < group.modelData.texts.length - 1 ? 14 : 0
                            }
                        }
                    }
                }
                SkeletonGroup { visible: root.viewModel ? root.viewModel.loadingMore : false; width: card.width }
            }
        }
    }

    // A heading bar (0.35 of the width, 16 high) with a 70 x 12 bar 8 on, 10 below it a full bar,
    // then bars at 0.9 and 0.75, 6 apart, all 14 high.
    component SkeletonGroup: Column {
        id: skeletonGroup
        spacing: 0
        Row {
            spacing: 8
            Rectangle { width: skeletonGroup.width * 0.35; height: 16; radius: 6; color: Colors.skeleton }
            Rectangle { width: 70; height: 12; radius: 6; color: Colors.skeleton }
        }
        Item { width: 1; height: 10 }
        Rectangle { width: parent.width; height: 14; radius: 6; color: Colors.skeleton }
        Item { width: 1; height: 6 }
        Rectangle { width: parent.width * 0.9; height: 14; radius: 6; color: Colors.skeleton }
        Item { width: 1; height: 6 }
        Rectangle { width: parent.width * 0.75; height: 14; radius: 6; color: Colors.skeleton }
    }
}

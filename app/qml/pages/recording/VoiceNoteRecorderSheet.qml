import QtQuick
import QtQuick.Controls.Basic
import Mirel
import "../../ui_kit"

// The recorder sheet over VoiceNoteRecorderSheetModel (`viewModel`): the optional "Live transcribe"
// row, then the controls area with the full-width red "End" button (a white loader while ending).
// Shown as the router's bottom sheet it sits at the bottom of its area; a page embeds it with its
// own model. It sizes to its content: implicitHeight is the card's.
Item {
    id: root
    objectName: "voiceNoteRecorderSheet"
    property var page
    property QtObject router
    property QtObject pageTable
    property QtObject theme
    property QtObject viewModel
    readonly property QtObject vm: viewModel

    implicitWidth: 390
    implicitHeight: card.height

    Rectangle {
        id: card
        objectName: "recorderSheetCard"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: column.implicitHeight
        color: Colors.surface

        Column {
            id: column
            width: parent.width

            Item {
                id: transcribeRow
                objectName: "liveTranscribeRow"
                visible: root.vm ? root.vm.showLiveTranscribeRow : false
                width: parent.width
                height: visible ? Math.max(transcribeLabel.implicitHeight, switchBox.height) + 24 : 0

                InterText {
                    id: transcribeLabel
                    objectName: "liveTranscribeLabel"
                    anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
                    text: "Live transcribe"
                    fontSize: 16
                    fontWeight: 600
                    letterSpacingValue: -0.32
                    color: Colors.textPrimary
                    wrapMode: Text.NoWrap
                }

                Item {
                    id: switchBox
                    anchors { right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
                    width: 52
                    height: 30

                    KitSwitch {
                        id: transcribeSwitch
                        objectName: "liveTranscribeSwitch"
                        anchors.centerIn: parent
                        scale: Math.min(switchBox.width / implicitWidth, switchBox.height / implicitHeight)
                        onColor: Colors.accent
                        offColor: Colors.border
                        checked: root.vm ? root.vm.switchValue : false
                        onToggled: {
                            const value = checked
                            // The host decides what the switch shows.
                            checked = Qt.binding(function() { return root.vm ? root.vm.switchValue : false })
                            if (root.vm)
                                root.vm.flipLiveTranscribe(value)
                        }
                    }
                }
            }

            Rectangle {
                id: controls
                objectName: "recorderControls"
                width: parent.width
                height: endButton.height + 2 * 24 + 2 * 16
                color: Colors.background

                Rectangle {
                    id: endButton
                    objectName: "recorderEndButton"
                    readonly property bool ending: root.vm ? root.vm.isEnding : false
                    anchors { left: parent.left; right: parent.right; leftMargin: 24; rightMargin: 24; verticalCenter: parent.verticalCenter }
                    height: endLabel.height + 2 * 14
                    radius: 48
                    color: Colors.danger
                    border.width: 1
                    border.color: "transparent"

                    InterText {
                        id: endLabel
                        objectName: "recorderEndLabel"
                        anchors.centerIn: parent
                        // A line height of 1: a box as tall as the font size, the line centred in it.
                        height: fontSize
                        verticalAlignment: Text.AlignVCenter
                        visible: !endButton.ending
                        text: "End"
                        fontSize: 16
                        fontWeight: 500
                        lineHeightMultiple: 1.0
                        letterSpacingValue: -0.32
                        color: Colors.textOnColor
                        wrapMode: Text.NoWrap
                    }

                    InlineLoader {
                        objectName: "recorderEndLoader"
                        anchors.centerIn: parent
                        visible: endButton.ending
                        color: Colors.textOnColor
                        size: 10
                    }

                    TapHandler {
                        enabled: !endButton.ending
                        onTapped: if (root.vm) root.vm.end()
                    }
                }
            }
        }
    }
}

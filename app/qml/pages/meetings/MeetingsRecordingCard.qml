import QtQuick
import Mirel
import "../../ui_kit"

// The live voice-note card the meetings list shows at its top while a recording runs: its title
// and details are the screen's view model's, and a tap opens the recording.
LiveVoiceNoteCard {
    id: card

    property var viewModel

    objectName: "meetingsRecordingCard"
    title: card.viewModel ? card.viewModel.recordingTitle : ""
    // Dimmed while the recording is paused.
    recording: card.viewModel ? card.viewModel.recordingActive : false
    firstDetail: card.viewModel ? card.viewModel.recordingDetails[0] || "" : ""
    secondDetail: card.viewModel ? card.viewModel.recordingDetails[1] || "" : ""
    thirdDetail: card.viewModel ? card.viewModel.recordingDetails[2] || "" : ""
    onTapped: if (card.viewModel) card.viewModel.openRecording()
}

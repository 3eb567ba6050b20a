#pragma once
// The transcript, speaker, past-meeting, tracker and live-socket pages as mirel-drive holders,
// each over `--with` {"meetingId"} (live-socket: the meeting id, else the current meeting's):
//   transcript         TranscriptScreenModel; calls loadMore, refresh, scrolled {position,
//                      maxExtent}, startRename {speaker}, setRenameText {text}, confirmRename,
//                      cancelRename
//   edit-speakers      EditSpeakersPageModel; calls edit {index, text}, save
//   past-conversation  PastConversation; calls scrolled {position, maxExtent}, loadMore, retry
//   agenda-tracker     AgendaTrackerScreenModel
//   live-socket        LiveTranscriptRelay: every LiveCalendarTranscriptEvent it publishes and
//                      every snack text as a line; call dispose
// Callbacks of the pages (toasts, back, pop) are lines of their own.
#include "drive_holders.h"

namespace mirel::tools {

std::unique_ptr<DrivenHolder> makeTranscriptHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeEditSpeakersHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makePastConversationHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeAgendaTrackerHolder(DriveContext &context);
std::unique_ptr<DrivenHolder> makeLiveSocketHolder(DriveContext &context);

} // namespace mirel::tools

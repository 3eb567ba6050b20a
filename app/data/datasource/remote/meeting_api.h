#pragma once
// API functions for meetings, transcripts, notes, agendas, insights and the end of a recording.
// One request each; the result styles and failure rules are those of api_support.h.

#include "data/datasource/remote/api_support.h"
#include "ground/records/agenda.h"
#include "ground/records/comprehensive_insights.h"
#include "ground/records/meeting_lists.h"
#include "ground/records/recording_session.h"
#include "ground/records/transcript_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace mirel {

// ---- list loaders (error callback + empty value on failure) ----

QCoro::Task<QList<CalendarMeetingPtr>> requestOnGoingMeetings(ApiContext api, ErrorCallback onError);
QCoro::Task<Meetings> requestUpcomingMeetingsPage(ApiContext api, ErrorCallback onError, int limit, int page);
QCoro::Task<Meetings> requestRecentMeetingsPage(ApiContext api, ErrorCallback onError, int page);

struct PastMeetingsOptions {
    std::optional<int> limit;
    QString order = QStringLiteral("desc");
    std::optional<int> page;
};
QCoro::Task<QList<CalendarMeetingPtr>> requestPastMeetingsPage(ApiContext api, ErrorCallback onError,
                                                               std::optional<QString> endDateText,
                                                               std::optional<QString> startDateText,
                                                               PastMeetingsOptions options = {});

// ---- meetings ----

void requestMeetingInfo(ApiContext api, QString meetingId, Callback<CalendarMeetingPtr> callback);
void searchMeetings(ApiContext api, Callback<RecordOrFailure<SearchMeetingResponse>> callback, QString searchTerm);
void requestDeleteMeeting(ApiContext api, QString meetingId, Callback<bool> callback);
void requestAdHocCreateMeeting(ApiContext api, QString meetingLink, Callback<bool> callback,
                               std::optional<QDateTime> startTime = std::nullopt);
QCoro::Task<bool> updateMeetingTitle(ApiContext api, QString meetingId, QString title);
QCoro::Task<RestCallback> createMeetingShareLink(ApiContext api, QString meetingId);
QCoro::Task<RestCallback> accessSharedMeeting(ApiContext api, QString shareId);
QCoro::Task<RestCallback> frameMeeting(ApiContext api, QString meetingId, std::optional<QString> otherText,
                                       QStringList primaryPurpose, QStringList specialAttention,
                                       QStringList successCriteria);

// "googlemeet", "teams", "zoom" or "" for a meeting link, tested in that order.
QString getMeetingType(const QString &meetingLink);

// ---- agenda and tracker ----

void createAgenda(ApiContext api, QString meetingId, MeetingAgenda agenda,
                  Callback<RecordOrFailure<MeetingAgenda>> callback);
void getMeetingAgenda(ApiContext api, QString meetingId, Callback<RecordOrFailure<MeetingAgenda>> callback);
void generateAgendaUsingAi(ApiContext api, QString meetingId, GenerateAgendaRequest request,
                           Callback<RecordOrFailure<MeetingAgenda>> callback);
void updateMeetingTracker(ApiContext api, QString meetingId, Callback<RecordOrFailure<MeetingTracker>> callback);

// ---- speakers, transcripts, insights ----

QCoro::Task<std::optional<QStringList>> getMeetingSpeakers(ApiContext api, QString meetingId);
QCoro::Task<bool> updateMeetingSpeakers(ApiContext api, QString meetingId, Json speakerMapping);
void fetchLiveMeetingTranscript(ApiContext api, QString meetingId, int count, int page,
                                Callback<std::optional<PastTranscriptData>> callback);
void getComprehensiveInsights(ApiContext api, QString meetingId,
                              Callback<std::optional<ComprehensiveInsights>> callback);
// Asks for the comprehensive insights and calls back with pastInsightEntries of them; an empty
// list when the request fails.
void getMeetingInsights(ApiContext api, QString meetingId, Callback<QList<Json>> callback);
// The past-meeting list of a meeting's insights, one {"title", "description"} or
// {"title", "items"} object per part that holds something, in this order: "Overview" (the
// overall reason), "Summary" (flash summaries), "Minutes", "Action items", "Decisions",
// "Takeaways", "Keywords". An item reads "title: description", or whichever of the two is given.
QList<Json> pastInsightEntries(const ComprehensiveInsights &insights);

// ---- notes ----

QCoro::Task<RestCallback> createNote(ApiContext api, QString description, QString meetingId, QString title);
QCoro::Task<std::optional<NoteData>> createMeetingNote(ApiContext api, QString description, QString meetingId,
                                                       QString title);
QCoro::Task<RestCallback> updateNote(ApiContext api, QString description, QString noteId, QString title);
QCoro::Task<std::optional<NoteData>> updateMeetingNote(ApiContext api, QString description, QString noteId,
                                                       QString title);

// ---- bot settings, recording end, speech token ----

void requestGetBotSchedulingSettings(ApiContext api, Callback<std::optional<BotSettingsResponse>> callback);
// {"success": bool, "meeting_id": text or null}
QCoro::Task<Json> endAudioRecording(ApiContext api, QString note, QString recordingId);
QCoro::Task<std::optional<SttTokenResponse>> getSttTokenFromServer(ApiContext api);

// Each element of the answer's "meetings" array as a meeting, in order; an element that is not
// an object throws.
QList<CalendarMeetingPtr> _parseCalendarMeetings(const Json &answer);

} // namespace mirel

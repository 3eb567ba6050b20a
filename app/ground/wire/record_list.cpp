// Every wire record known to mirel-wire and the fixture tests, one line each, grouped by family.
// Add a record at the end of its family's block (keep the blocks in place: each family's lines
// then merge without touching the others).

#include "ground/wire/record_registry.h"

// Record headers, by family.
#include "ground/records/meeting_lists.h"
#include "ground/records/transcript_models.h"
#include "ground/records/agenda.h"
#include "ground/records/today_models.h"
#include "ground/records/auth_models.h"
#include "ground/records/calendar_meeting_do.h"
#include "ground/records/chat_models.h"
#include "ground/records/comprehensive_insights.h"
#include "ground/records/new_insights.h"
#include "ground/records/notification_models.h"
#include "ground/records/profile_models.h"
#include "ground/records/spaces.h"
#include "ground/records/recording_session.h"

namespace mirel::wire {

// Fills the registry passed in, pairing a text name with a record type. The name is typed by hand
// beside the type and nothing here ties the two together, so a rename has to touch both. An entry
// may also pass a function that turns the record it has read back into Json. A record type has to
// be declared by one of the headers included above, so a new family needs its include as well as
// its lines here.
void registerRecords(RecordRegistry& r) {
    // ---- Meeting record
    r.add<CalendarMeetingDo>("CalendarMeetingDo", [](const CalendarMeetingPtr& m) { return m->keptFields(); });
    // The same type is entered a second time because it has two written forms: the kept fields
    // above and the form for saving locally. The suffix in the name tells the two entries apart.
    // Both lambdas take a CalendarMeetingPtr rather than a plain reference, so they reach the
    // record with an arrow.
    r.add<CalendarMeetingDo>("CalendarMeetingDo.local",
                             [](const CalendarMeetingPtr& m) { return m->toJsonToSaveLocally(std::nullopt); });
    // With no second argument the written form is left to add itself, so the type must offer
    // whatever that form of add calls.
    r.add<SpacesRef>("SpacesRef");
    r.add<Shared>("Shared");

    // ---- Meeting lists, upcoming meetings and search results
    r.add<Meetings>("Meetings", [](const Meetings& m) {
        // Starts as an explicit array because a default Json is null; with no meetings the value
        // is then [] and not null.
        Json list = Json::array();
        // Each element is reached through a pointer, so the list must not hold a null one.
        for (const auto& meeting : m.meetings) list.push_back(meeting->keptFields());
        // Json keeps keys in the order they are inserted, so the order of these calls matters:
        // meetings, page, total_pages.
        return JsonWriter().put("meetings", list).put("page", m.page).put("total_pages", m.totalPages).take();
    });
    r.add<UpcomingMeetingListResponse>("UpcomingMeetingListResponse");
    r.add<MeetingsListResponse>("MeetingsListResponse");
    r.add<UpcomingMeetingItem>("UpcomingMeetingItem");
    r.add<UpcomingMeetingFraming>("UpcomingMeetingFraming");
    r.add<UpcomingMeetingShared>("UpcomingMeetingShared");
    r.add<UpcomingMeetingSpaceRef>("UpcomingMeetingSpaceRef");
    // A pointer to the record's own method serves as the writer here, with no lambda around it.
    r.add<MeetingSearchResponse>("MeetingSearchResponse", &MeetingSearchResponse::keptFields);
    // A different type from MeetingSearchResponse above, in spite of the mirrored name; the two
    // entries also write differently, since this one passes no writer.
    r.add<SearchMeetingResponse>("SearchMeetingResponse");
    r.add<Result>("Result");

    // ---- Transcript records
    r.add<PastTranscriptData>("PastTranscriptData");
    r.add<Segments>("Segments");
    r.add<StructuredTemporaryTranscriptData>("StructuredTemporaryTranscriptData");
    r.add<TemporaryTranscriptSegment>("TemporaryTranscriptSegment");
    r.add<CalendarTranscriptResponse>("CalendarTranscriptResponse", &CalendarTranscriptResponse::keptFields);
    // Writes just the fields of the utterance, with no key around them, so anything else the
    // record holds does not show in this output.
    r.add<CalTranscriptData>("CalTranscriptData", [](const CalTranscriptData& d) { return d.utterance.keptFields(); });
    r.add<CalUtterance>("CalUtterance", &CalUtterance::keptFields);

    // ---- Agenda, tracker, note and bot-settings records
    r.add<Agenda>("Agenda");
    r.add<MeetingAgenda>("MeetingAgenda");
    r.add<MeetingTracker>("MeetingTracker");
    r.add<Tracker>("Tracker");
    r.add<NoteData>("NoteData");
    r.add<BotSettingsResponse>("BotSettingsResponse");

    // ---- Comprehensive insights
    r.add<ComprehensiveInsights>("ComprehensiveInsights");
    r.add<ActionItem>("ActionItem");
    r.add<Decision>("Decision");
    r.add<Takeaway>("Takeaway");
    r.add<Summaries>("Summaries");
    r.add<FlashSummary>("FlashSummary");
    r.add<MeetingMinute>("MeetingMinute");
    r.add<Pulse>("Pulse");
    r.add<SentimentEntry>("SentimentEntry");
    r.add<InterruptionEntry>("InterruptionEntry");
    r.add<ParticipationMetric>("ParticipationMetric");
    r.add<ParticipantBreakdown>("ParticipantBreakdown");

    // ---- New insights layout and derived insight views
    r.add<FormattedNewInsightsResponse>("FormattedNewInsightsResponse",
                                        [](const FormattedNewInsightsResponse& f) { return f.toJson(); });
    r.add<MeetingInsightItem>("MeetingInsightItem");
    r.add<MeetingInsightContentItem>("MeetingInsightContentItem");
    r.add<MeetingInsightEvidence>("MeetingInsightEvidence");
    r.add<MeetingInsightSummary>("MeetingInsightSummary");
    r.add<MeetingInsightSummaryConfidence>("MeetingInsightSummaryConfidence");
    r.add<MeetingInsightMetric>("MeetingInsightMetric");
    r.add<MeetingInsightSection>("MeetingInsightSection");
    r.add<MeetingInsightSectionItem>("MeetingInsightSectionItem");
    r.add<MeetingInsightSectionEvidence>("MeetingInsightSectionEvidence");

    // ---- Spaces and documents
    r.add<Space>("Space");
    r.add<SpacesResponse>("SpacesResponse");
    r.add<DeleteSpaceResponse>("DeleteSpaceResponse");
    r.add<SpaceMomentOverview>("SpaceMomentOverview");
    // The writer is a function template, so it is named with the same type as the entry; when this
    // line is copied, both type names and the text must change together.
    r.add<SpaceOverviewResponse>("SpaceOverviewResponse", &writeValueClass<SpaceOverviewResponse>);
    r.add<SpaceOverviewPayload>("SpaceOverviewPayload");
    r.add<ExecutionBoardItem>("ExecutionBoardItem");
    r.add<OverviewItem>("OverviewItem");
    r.add<RiskOpenQuestionItem>("RiskOpenQuestionItem");
    r.add<RecentMeetingOverview>("RecentMeetingOverview");
    r.add<SpaceDetailResponse>("SpaceDetailResponse");
    // Not the same type as DeleteSpaceResponse earlier in this block. This one goes through
    // writeValueClass, while the other passes no writer, so swapping the names would change the
    // output as well as the type read.
    r.add<SpaceDeleteResponse>("SpaceDeleteResponse", &writeValueClass<SpaceDeleteResponse>);
    r.add<SpaceDocumentsResponse>("SpaceDocumentsResponse");
    r.add<SpaceDocument>("SpaceDocument");
    r.add<SpaceDocumentUploadResponse>("SpaceDocumentUploadResponse");
    r.add<SpaceDocumentDeleteResponse>("SpaceDocumentDeleteResponse");

    // ---- Today dashboard and momentum
    r.add<TodayDashboardResponse>("TodayDashboardResponse");
    r.add<MomentumBar>("MomentumBar");
    r.add<TodayDashboardItem>("TodayDashboardItem");
    r.add<MomentumDetailsResponse>("MomentumDetailsResponse");
    r.add<TodayDashboardDetailsResponse>("TodayDashboardDetailsResponse");
    r.add<TodayDashboardDetailsMeeting>("TodayDashboardDetailsMeeting");

    // ---- Chat
    r.add<ChatsListResponse>("ChatsListResponse");
    r.add<Chat>("Chat");
    r.add<ChatThreadResponse>("ChatThreadResponse");
    r.add<Message>("Message");
    r.add<PromptsResponseModel>("PromptsResponseModel");
    r.add<Prompt>("Prompt");

    // ---- Notifications
    r.add<NotificationDo>("NotificationDo", &NotificationDo::keptFields);
    r.add<MeetingData>("MeetingData", &MeetingData::keptFields);
    r.add<ActivateNotificationResponse>("ActivateNotificationResponse");

    // ---- Recording sessions and chunks
    // SessionMetadata and ChunkMetadata have no reader in the application: these read the keys
    // of their toJson maps for checking from outside (mirel-wire read / box-encode).
    r.add(QStringLiteral("SessionMetadata"),
          {[](const Json& j) { return sessionMetadataFromToolJson(j).toJson(); },
           [](const Json& j) { return sessionMetadataFromToolJson(j).toString(); }});
    // This form of add takes no record type, just the name and a braced pair of functions. The
    // pair is matched by position: the first gives Json, the second gives text. Each function
    // reads the input again for itself and shares nothing with the other, so both must keep
    // calling the same reader if the two outputs are to describe the same record.
    r.add(QStringLiteral("ChunkMetadata"),
          {[](const Json& j) { return chunkMetadataFromToolJson(j).toJson(); },
           [](const Json& j) { return chunkMetadataFromToolJson(j).toString(); }});
    r.add<VoiceNoteData>("VoiceNoteData");
    r.add<OpenAiTextModel>("OpenAiTextModel");
    // Output goes through redactedJson, so it shows what that method lets through. Dropping the
    // argument would hand the choice of form back to add.
    r.add<SttTokenResponse>("SttTokenResponse", &SttTokenResponse::redactedJson);

    // ---- Authentication, user and linked accounts
    r.add<AppToken>("AppToken");
    r.add<UserDo>("UserDo");
    // From here to the end of the block each entry names keptFields, unlike the two above. The
    // class in the method pointer must match the record type, so a copied line has three places to
    // change besides the method name.
    r.add<LoginResponse>("LoginResponse", &LoginResponse::keptFields);
    r.add<RegisterResponse>("RegisterResponse", &RegisterResponse::keptFields);
    r.add<VerifyForgotPasswordOtpResponse>("VerifyForgotPasswordOtpResponse", &VerifyForgotPasswordOtpResponse::keptFields);
    r.add<LinkAccountResponse>("LinkAccountResponse", &LinkAccountResponse::keptFields);
    r.add<UnlinkAccountResponse>("UnlinkAccountResponse", &UnlinkAccountResponse::keptFields);
    r.add<LinkedAccountsResponse>("LinkedAccountsResponse", &LinkedAccountsResponse::keptFields);
    r.add<LinkedAccount>("LinkedAccount", &LinkedAccount::keptFields);

    // ---- Profile, settings, onboarding and voice check
    r.add<MeResponse>("MeResponse");
    // The entries in this block, requests and responses alike, pass no writer, so a change to the
    // form add uses by itself would alter the output of them all.
    r.add<LinkedTools>("LinkedTools");
    r.add<UpdateUserRequest>("UpdateUserRequest");
    r.add<UpdateSchedulingRequest>("UpdateSchedulingRequest");
    r.add<UpdateUserResponse>("UpdateUserResponse");
    r.add<UpdatePictureResponse>("UpdatePictureResponse");
    r.add<VerifyVoiceResponse>("VerifyVoiceResponse");
}

}  // namespace mirel::wire

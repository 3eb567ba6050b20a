/*
 * Fixes the text of each analytics event as a compile-time constant, so a misspelt constant fails
 * to compile where a misspelt string would pass unnoticed. The constants stand in ascending byte
 * order of their texts, and kAll repeats them in the same order for code that needs to walk the
 * whole set. The two lists are kept in step by hand: a new event needs its constant, its entry in
 * kAll and a higher array size. Only names are defined here, with no parameters and no sending.
 */
#pragma once
// Analytics event names: lower-case words joined by "_", subject first, then what happened.

#include <array>
#include <string_view>

namespace mirel::analytics_events {

// Each constant is "k" plus its text in camel case, so either form can be found from the other:
// kAgendaStatusScreenViewed and "agenda_status_screen_viewed". Renaming a constant changes nothing
// outside the code, but changing its text makes a different event for whatever matches on the old
// one. The views point at string literals, which live as long as the program, so a view may be
// kept without copying the text.
inline constexpr std::string_view kAgendaStatusScreenViewed = "agenda_status_screen_viewed";
inline constexpr std::string_view kAgendaTrackerScreenViewed = "agenda_tracker_screen_viewed";
// Failures are spelt in three ways in this list: "_error" as here, "_failure" for login and
// registration, and "_failed" for deep links. A filter on a single ending misses the others.
inline constexpr std::string_view kApiCallError = "api_call_error";
// Screen views end in "_screen_viewed", with three exceptions that end in plain "_viewed": the
// meeting insights, the meetings page and the onboarding voice intro. Matching on "_viewed"
// catches them all.
inline constexpr std::string_view kAuthLandingScreenViewed = "auth_landing_screen_viewed";
inline constexpr std::string_view kChangePasswordScreenViewed = "change_password_screen_viewed";
// Names ending in "_tap" record the touch itself, not what came of it; where an outcome is tracked
// it has a name of its own.
inline constexpr std::string_view kChatActionableItemTap = "chat_actionable_item_tap";
inline constexpr std::string_view kChatMessageSent = "chat_message_sent";
inline constexpr std::string_view kChatNewConversation = "chat_new_conversation";
inline constexpr std::string_view kChatPromptTap = "chat_prompt_tap";
// Not a prefix of the search screen's name below, since the two part after "chat_s"; the prefix
// "chat_" covers both.
inline constexpr std::string_view kChatScreenViewed = "chat_screen_viewed";
inline constexpr std::string_view kChatSearchScreenViewed = "chat_search_screen_viewed";
// Named as an action, without the "chat_stream_" prefix, so a filter on that prefix finds the
// started, completed and error events but not this one.
inline constexpr std::string_view kChatStopGeneration = "chat_stop_generation";
inline constexpr std::string_view kChatStreamCompleted = "chat_stream_completed";
inline constexpr std::string_view kChatStreamError = "chat_stream_error";
inline constexpr std::string_view kChatStreamStarted = "chat_stream_started";
inline constexpr std::string_view kChatThreadLoaded = "chat_thread_loaded";
inline constexpr std::string_view kDashboardTabChanged = "dashboard_tab_changed";
// The three deep-link names have separate endings for arrival, success and failure, so received
// links can be set against resolved and failed ones by name alone.
inline constexpr std::string_view kDeepLinkFailed = "deep_link_failed";
inline constexpr std::string_view kDeepLinkReceived = "deep_link_received";
inline constexpr std::string_view kDeepLinkResolved = "deep_link_resolved";
// The account-deletion names start with "delete_account_", but the tap in the profile is
// "profile_delete_account_tap". Following the whole path needs both prefixes.
inline constexpr std::string_view kDeleteAccountConfirmed = "delete_account_confirmed";
inline constexpr std::string_view kDeleteAccountOtpScreenViewed = "delete_account_otp_screen_viewed";
inline constexpr std::string_view kDeleteAccountScreenViewed = "delete_account_screen_viewed";
// The same split as for account deletion: this screen sorts under "edit_", while the tap on the
// profile's edit control is "profile_edit_tap".
inline constexpr std::string_view kEditProfileScreenViewed = "edit_profile_screen_viewed";
inline constexpr std::string_view kEditSpeakersScreenViewed = "edit_speakers_screen_viewed";
// Has no success or failure partner, and neither do the OTP verification and password reset
// attempts. From these names alone only the try can be counted, not how it ended.
inline constexpr std::string_view kForgotPasswordAttempt = "forgot_password_attempt";
// The "live_" and "past_" names put the state before the subject, so those meeting screens sort
// away from the "meeting_" block and a filter on that prefix leaves them out.
inline constexpr std::string_view kLiveCalendarScreenViewed = "live_calendar_screen_viewed";
inline constexpr std::string_view kLiveMeetingScreenViewed = "live_meeting_screen_viewed";
// Login and registration share one pattern of attempt, failure, screen viewed and success, so the
// same funnel can be built for both by changing the prefix.
inline constexpr std::string_view kLoginAttempt = "login_attempt";
inline constexpr std::string_view kLoginFailure = "login_failure";
inline constexpr std::string_view kLoginScreenViewed = "login_screen_viewed";
inline constexpr std::string_view kLoginSuccess = "login_success";
// The only logout event: there is no attempt or failure name to go with it.
inline constexpr std::string_view kLogoutSuccess = "logout_success";
// Singular "meeting_document_" is for one document being deleted or uploaded, plural
// "meeting_documents_" for loading the list. The prefix with its closing underscore keeps the two
// apart; "meeting_document" without it matches both.
inline constexpr std::string_view kMeetingDocumentDeleteError = "meeting_document_delete_error";
inline constexpr std::string_view kMeetingDocumentDeleteSuccess = "meeting_document_delete_success";
inline constexpr std::string_view kMeetingDocumentUploadError = "meeting_document_upload_error";
inline constexpr std::string_view kMeetingDocumentUploadSuccess = "meeting_document_upload_success";
inline constexpr std::string_view kMeetingDocumentsError = "meeting_documents_error";
inline constexpr std::string_view kMeetingDocumentsLoaded = "meeting_documents_loaded";
// The "meeting_file_" names cover the steps of choosing, clearing, cancelling and confirming,
// while the results are under "meeting_document_". An upload therefore runs from
// "meeting_file_upload_tap" to "meeting_document_upload_success" or its error, across two
// prefixes.
inline constexpr std::string_view kMeetingFileDeleteConfirm = "meeting_file_delete_confirm";
inline constexpr std::string_view kMeetingFileSelectedForUpload = "meeting_file_selected_for_upload";
inline constexpr std::string_view kMeetingFileSelectionCleared = "meeting_file_selection_cleared";
inline constexpr std::string_view kMeetingFileUploadCancelled = "meeting_file_upload_cancelled";
inline constexpr std::string_view kMeetingFileUploadTap = "meeting_file_upload_tap";
// Loaded and viewed are separate events, so insights that were fetched can be told from insights
// that were looked at.
inline constexpr std::string_view kMeetingInsightsError = "meeting_insights_error";
inline constexpr std::string_view kMeetingInsightsLoaded = "meeting_insights_loaded";
inline constexpr std::string_view kMeetingInsightsViewed = "meeting_insights_viewed";
inline constexpr std::string_view kMeetingLanguageScreenViewed = "meeting_language_screen_viewed";
inline constexpr std::string_view kMeetingParticipationScreenViewed = "meeting_participation_screen_viewed";
// Plural, so the prefix "meeting_" does not match it: the seventh letter is followed by "s"
// instead of the underscore. It sorts after the singular names because "_" comes before "s" in
// byte order.
inline constexpr std::string_view kMeetingsPageViewed = "meetings_page_viewed";
inline constexpr std::string_view kMoreMeetingsScreenViewed = "more_meetings_screen_viewed";
inline constexpr std::string_view kNotificationMarkAllRead = "notification_mark_all_read";
// Completed stands before started only because of the sorting; the order of lines says nothing
// about the order in which events happen.
inline constexpr std::string_view kOnboardingCompleted = "onboarding_completed";
inline constexpr std::string_view kOnboardingStarted = "onboarding_started";
inline constexpr std::string_view kOnboardingVoiceIntroViewed = "onboarding_voice_intro_viewed";
inline constexpr std::string_view kOnboardingVoiceSetupStarted = "onboarding_voice_setup_started";
inline constexpr std::string_view kOtpVerificationAttempt = "otp_verification_attempt";
inline constexpr std::string_view kPastConversationScreenViewed = "past_conversation_screen_viewed";
inline constexpr std::string_view kPastInsightScreenViewed = "past_insight_screen_viewed";
inline constexpr std::string_view kPastMeetingScreenViewed = "past_meeting_screen_viewed";
inline constexpr std::string_view kProfileDeleteAccountTap = "profile_delete_account_tap";
inline constexpr std::string_view kProfileEditTap = "profile_edit_tap";
inline constexpr std::string_view kRegistrationAttempt = "registration_attempt";
inline constexpr std::string_view kRegistrationFailure = "registration_failure";
inline constexpr std::string_view kRegistrationScreenViewed = "registration_screen_viewed";
inline constexpr std::string_view kRegistrationSuccess = "registration_success";
inline constexpr std::string_view kResetPasswordAttempt = "reset_password_attempt";
inline constexpr std::string_view kSearchPerformed = "search_performed";
// The "space_" block is the largest after no other prefix was split up: list, detail, overview,
// meetings, documents and files each add a second word, which makes prefixes such as
// "space_detail_" usable on their own.
inline constexpr std::string_view kSpaceActionCreateTap = "space_action_create_tap";
inline constexpr std::string_view kSpaceAddMeetingsError = "space_add_meetings_error";
inline constexpr std::string_view kSpaceAddMeetingsSuccess = "space_add_meetings_success";
inline constexpr std::string_view kSpaceCardTap = "space_card_tap";
inline constexpr std::string_view kSpaceDetailError = "space_detail_error";
inline constexpr std::string_view kSpaceDetailFetched = "space_detail_fetched";
inline constexpr std::string_view kSpaceDetailScreenViewed = "space_detail_screen_viewed";
inline constexpr std::string_view kSpaceDetailTabChanged = "space_detail_tab_changed";
// Follows the meeting documents name for name in deleting and uploading. The list differs: spaces
// have only "space_documents_loaded", with no matching error name.
inline constexpr std::string_view kSpaceDocumentDeleteError = "space_document_delete_error";
inline constexpr std::string_view kSpaceDocumentDeleteSuccess = "space_document_delete_success";
inline constexpr std::string_view kSpaceDocumentUploadError = "space_document_upload_error";
inline constexpr std::string_view kSpaceDocumentUploadSuccess = "space_document_upload_success";
inline constexpr std::string_view kSpaceDocumentsLoaded = "space_documents_loaded";
// The five file steps have the same endings as the "meeting_file_" ones, so a change to one set
// usually has to be weighed against the other.
inline constexpr std::string_view kSpaceFileDeleteConfirm = "space_file_delete_confirm";
inline constexpr std::string_view kSpaceFileSelectedForUpload = "space_file_selected_for_upload";
inline constexpr std::string_view kSpaceFileSelectionCleared = "space_file_selection_cleared";
inline constexpr std::string_view kSpaceFileUploadCancelled = "space_file_upload_cancelled";
inline constexpr std::string_view kSpaceFileUploadTap = "space_file_upload_tap";
inline constexpr std::string_view kSpaceListError = "space_list_error";
inline constexpr std::string_view kSpaceListLoaded = "space_list_loaded";
// Not part of the "space_more_" group below, which is about a menu tap and the action selected,
// although all three contain "more".
inline constexpr std::string_view kSpaceLoadMore = "space_load_more";
inline constexpr std::string_view kSpaceMeetingsError = "space_meetings_error";
inline constexpr std::string_view kSpaceMeetingsLoaded = "space_meetings_loaded";
inline constexpr std::string_view kSpaceMoreActionSelected = "space_more_action_selected";
inline constexpr std::string_view kSpaceMoreTap = "space_more_tap";
inline constexpr std::string_view kSpaceOverviewError = "space_overview_error";
inline constexpr std::string_view kSpaceOverviewLoaded = "space_overview_loaded";
inline constexpr std::string_view kSpaceRefresh = "space_refresh";
// Connected and disconnected share their ending, so a search for "connected" finds both; match the
// full name to tell them apart.
inline constexpr std::string_view kSyncCalendarConnected = "sync_calendar_connected";
inline constexpr std::string_view kSyncCalendarDisconnected = "sync_calendar_disconnected";
inline constexpr std::string_view kSyncCalendarScreenViewed = "sync_calendar_screen_viewed";
inline constexpr std::string_view kTalkTimeBalanceScreenViewed = "talk_time_balance_screen_viewed";
inline constexpr std::string_view kTranscriptScreenViewed = "transcript_screen_viewed";
// Voice notes have a prefix of their own. Use "voice_recording_" for the recorder's events, as
// "voice_" alone takes this screen in as well.
inline constexpr std::string_view kVoiceNoteTranscriptScreenViewed = "voice_note_transcript_screen_viewed";
// Kept apart from the general "voice_recording_error" below. A filter on the prefix together with
// "_error" counts both.
inline constexpr std::string_view kVoiceRecordingAudioStreamError = "voice_recording_audio_stream_error";
// Auto-stop, cancelled, deleted, ended and stopped are five different names, so counting finished
// recordings means choosing among them; one does not stand for the rest.
inline constexpr std::string_view kVoiceRecordingAutoStop = "voice_recording_auto_stop";
inline constexpr std::string_view kVoiceRecordingCancelled = "voice_recording_cancelled";
inline constexpr std::string_view kVoiceRecordingDeleted = "voice_recording_deleted";
inline constexpr std::string_view kVoiceRecordingEnded = "voice_recording_ended";
inline constexpr std::string_view kVoiceRecordingError = "voice_recording_error";
inline constexpr std::string_view kVoiceRecordingFinalWarning = "voice_recording_final_warning";
inline constexpr std::string_view kVoiceRecordingFirstWarning = "voice_recording_first_warning";
// Ends in "_started" like "voice_recording_started" below, so matching on prefix and ending would
// count the flow and the recording together.
inline constexpr std::string_view kVoiceRecordingFlowStarted = "voice_recording_flow_started";
inline constexpr std::string_view kVoiceRecordingInitSuccess = "voice_recording_init_success";
inline constexpr std::string_view kVoiceRecordingMicPermissionDenied = "voice_recording_mic_permission_denied";
inline constexpr std::string_view kVoiceRecordingPaused = "voice_recording_paused";
inline constexpr std::string_view kVoiceRecordingResumed = "voice_recording_resumed";
inline constexpr std::string_view kVoiceRecordingStarted = "voice_recording_started";
inline constexpr std::string_view kVoiceRecordingStopped = "voice_recording_stopped";
inline constexpr std::string_view kVoiceRecordingUploadSuccess = "voice_recording_upload_success";
// At 45 characters the longest text in the list. It ends in "attempted", where the sign-in names
// end in "attempt".
inline constexpr std::string_view kVoiceRecordingWebsocketReconnectAttempted = "voice_recording_websocket_reconnect_attempted";
// The name does not say whether the reconnect worked, unlike the success and error pairs elsewhere
// in this list.
inline constexpr std::string_view kVoiceRecordingWebsocketReconnectResult = "voice_recording_websocket_reconnect_result";
inline constexpr std::string_view kWebMeetingsScreenViewed = "web_meetings_screen_viewed";
// The array below has a fixed size of 122, one for each constant from the first to this one. A
// further entry without a higher size does not compile, while a size higher than the number of
// entries does compile and leaves empty names at the end. Keep the byte order when adding a name,
// so that the two lists can be compared line by line.
inline constexpr std::string_view kWebTodayScreenViewed = "web_today_screen_viewed";

// Every event name in use.
inline constexpr std::array<std::string_view, 122> kAll = {
    kAgendaStatusScreenViewed,
    kAgendaTrackerScreenViewed,
    kApiCallError,
    kAuthLandingScreenViewed,
    kChangePasswordScreenViewed,
    kChatActionableItemTap,
    kChatMessageSent,
    kChatNewConversation,
    kChatPromptTap,
    kChatScreenViewed,
    kChatSearchScreenViewed,
    kChatStopGeneration,
    kChatStreamCompleted,
    kChatStreamError,
    kChatStreamStarted,
    kChatThreadLoaded,
    kDashboardTabChanged,
    kDeepLinkFailed,
    kDeepLinkReceived,
    kDeepLinkResolved,
    kDeleteAccountConfirmed,
    kDeleteAccountOtpScreenViewed,
    kDeleteAccountScreenViewed,
    kEditProfileScreenViewed,
    kEditSpeakersScreenViewed,
    kForgotPasswordAttempt,
    kLiveCalendarScreenViewed,
    kLiveMeetingScreenViewed,
    kLoginAttempt,
    kLoginFailure,
    kLoginScreenViewed,
    kLoginSuccess,
    kLogoutSuccess,
    kMeetingDocumentDeleteError,
    kMeetingDocumentDeleteSuccess,
    kMeetingDocumentUploadError,
    kMeetingDocumentUploadSuccess,
    kMeetingDocumentsError,
    kMeetingDocumentsLoaded,
    kMeetingFileDeleteConfirm,
    kMeetingFileSelectedForUpload,
    kMeetingFileSelectionCleared,
    kMeetingFileUploadCancelled,
    kMeetingFileUploadTap,
    kMeetingInsightsError,
    kMeetingInsightsLoaded,
    kMeetingInsightsViewed,
    kMeetingLanguageScreenViewed,
    kMeetingParticipationScreenViewed,
    kMeetingsPageViewed,
    kMoreMeetingsScreenViewed,
    kNotificationMarkAllRead,
    kOnboardingCompleted,
    kOnboardingStarted,
    kOnboardingVoiceIntroViewed,
    kOnboardingVoiceSetupStarted,
    kOtpVerificationAttempt,
    kPastConversationScreenViewed,
    kPastInsightScreenViewed,
    kPastMeetingScreenViewed,
    kProfileDeleteAccountTap,
    kProfileEditTap,
    kRegistrationAttempt,
    kRegistrationFailure,
    kRegistrationScreenViewed,
    kRegistrationSuccess,
    kResetPasswordAttempt,
    kSearchPerformed,
    kSpaceActionCreateTap,
    kSpaceAddMeetingsError,
    kSpaceAddMeetingsSuccess,
    kSpaceCardTap,
    kSpaceDetailError,
    kSpaceDetailFetched,
    kSpaceDetailScreenViewed,
    kSpaceDetailTabChanged,
    kSpaceDocumentDeleteError,
    kSpaceDocumentDeleteSuccess,
    kSpaceDocumentUploadError,
    kSpaceDocumentUploadSuccess,
    kSpaceDocumentsLoaded,
    kSpaceFileDeleteConfirm,
    kSpaceFileSelectedForUpload,
    kSpaceFileSelectionCleared,
    kSpaceFileUploadCancelled,
    kSpaceFileUploadTap,
    kSpaceListError,
    kSpaceListLoaded,
    kSpaceLoadMore,
    kSpaceMeetingsError,
    kSpaceMeetingsLoaded,
    kSpaceMoreActionSelected,
    kSpaceMoreTap,
    kSpaceOverviewError,
    kSpaceOverviewLoaded,
    kSpaceRefresh,
    kSyncCalendarConnected,
    kSyncCalendarDisconnected,
    kSyncCalendarScreenViewed,
    kTalkTimeBalanceScreenViewed,
    kTranscriptScreenViewed,
    kVoiceNoteTranscriptScreenViewed,
    kVoiceRecordingAudioStreamError,
    kVoiceRecordingAutoStop,
    kVoiceRecordingCancelled,
    kVoiceRecordingDeleted,
    kVoiceRecordingEnded,
    kVoiceRecordingError,
    kVoiceRecordingFinalWarning,
    kVoiceRecordingFirstWarning,
    kVoiceRecordingFlowStarted,
    kVoiceRecordingInitSuccess,
    kVoiceRecordingMicPermissionDenied,
    kVoiceRecordingPaused,
    kVoiceRecordingResumed,
    kVoiceRecordingStarted,
    kVoiceRecordingStopped,
    kVoiceRecordingUploadSuccess,
    kVoiceRecordingWebsocketReconnectAttempted,
    kVoiceRecordingWebsocketReconnectResult,
    kWebMeetingsScreenViewed,
    kWebTodayScreenViewed,
};

} // namespace mirel::analytics_events

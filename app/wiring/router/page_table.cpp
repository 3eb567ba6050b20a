/*
 * Maps screen names to the QML page that shows them and to a factory for the page's view model,
 * and keeps the models of the pages now open. The constructor fills the table in layers, where a
 * later insert replaces an earlier one under the same name, so the order of its blocks matters.
 * The view gets a component by name and a model by page id; the model is built on the first
 * request, through the entry's factory, and remembered. Changes to the router's stack or sheet
 * then release the models whose pages have left. Escape handling uses the same remembered models
 * to let a page answer before the router pops it.
 */
#include "wiring/router/page_table.h"

#include "presentation/navigation/app_router.h"
#include "engine/engine.h"
#include "data/network/rest_common.h"
#include "presentation/auth/password_reset_screens.h"
#include "presentation/auth/otp_verification_screen.h"
#include "presentation/auth/registration_screen.h"
#include "presentation/auth/sign_in_screens.h"
#include "ground/analytics/app_analytics.h"
#include "presentation/chat/chat_composer.h"
#include "presentation/chat/chat_screen_controller.h"
#include "presentation/dashboard/dashboard_controller.h"
#include "presentation/dashboard/developer_links_model.h"
#include "presentation/dashboard/network_inspector_model.h"
#include "presentation/meeting_insights/meeting_insights_page.h"
#include "presentation/meetings/meeting_details_screen.h"
#include "presentation/meetings/all_upcoming_meetings_screen.h"
#include "presentation/meetings/more_meetings_view_model.h"
#include "presentation/meetings/meetings_pages.h"
#include "presentation/meetings/search_screen.h"
#include "presentation/notifications/notifications_model.h"
#include "presentation/recording/voice_note_transcript_screen.h"
#include "presentation/recording/voice_note_recorder_sheet.h"
#include "presentation/recording/voice_note_screen_model.h"
#include "presentation/profile/account_settings_pages.h"
#include "presentation/profile/edit_profile.h"
#include "presentation/onboarding/user_preference_selection.h"
#include "presentation/onboarding/voice_setup.h"
#include "presentation/profile/profile_screen.h"
#include "presentation/profile/sync_calendar_screen.h"
#include "presentation/spaces/space_overview_tab.h"
#include "presentation/spaces/space_add_meetings.h"
#include "presentation/spaces/space_meetings_tab.h"
#include "presentation/spaces/meeting_files_page.h"
#include "presentation/meetings/transcript/edit_speakers.h"
#include "presentation/meetings/live/live_screens.h"
#include "presentation/meetings/live/past_meeting.h"
#include "presentation/meetings/stats/stats_screens.h"
#include "presentation/meetings/transcript/transcript_screen.h"
#include "presentation/spaces/space_details_screen.h"
#include "presentation/spaces/spaces_screen.h"
#include "presentation/today/today_details.h"

#include <QQmlEngine>
#include <QSet>

namespace mirel {

// Serves two cases: entries whose page is not built, and names the table does not hold.
const QUrl PageTable::kPlaceholder(QStringLiteral("qrc:/Mirel/qml/pages/PlaceholderPage.qml"));

namespace {
// The file may include a folder below pages: "auth/LoginPage.qml" gives
// "qrc:/Mirel/qml/pages/auth/LoginPage.qml".
QUrl page(const char *file) { return QUrl(QStringLiteral("qrc:/Mirel/qml/pages/") + QString::fromLatin1(file)); }
} // namespace

PageTable::PageTable(AppRouter &router, engine::Engine *engine, QObject *parent)
    : QObject(parent)
    , m_router(router)
{
    // These texts become an entry's providedBy. An entry that is later replaced by a built page
    // gets an empty text instead, so the note disappears together with the placeholder.
    const QString recording = QStringLiteral("Not built yet: recording, upload and desktop integration");
    const QString meetings = QStringLiteral("Not built yet: meetings, insights, calendar and spaces");
    const QString dashboard = QStringLiteral("Not built yet: dashboard, AI chat and today view");
    const QString account = QStringLiteral("Not built yet: account, sign-in, onboarding and profile");
    const QString none = QStringLiteral("A developer screen that no part of the app builds yet");

    // The base layer. A name here needs no removal when its page gets built, because the later
    // insert takes its place; the row still serves a table made without an engine. A built screen
    // that has no row here, such as ChangePasswordScreen, falls back to the placeholder with an
    // empty text in that case.
    const QList<std::pair<const char *, QString>> placeholders{
        {"VoiceNoteScreen", recording},
        {"VoiceNoteRecorderSheet", recording},
        {"MoreMeetingsScreen", meetings},
        {"MobileMeetingInsightsScreen", meetings},
        {"MeetingFilesPage", meetings},
        {"SpacesScreen", meetings},
        {"SpaceDetails", meetings},
        {"SpaceAddMeetings", meetings},
        {"SearchScreen", meetings},
        {"WebMeetingsScreen", meetings},
        {"AllUpcomingMeetingsScreen", meetings},
        {"EditSpeakersScreen", meetings},
        {"LiveMeetingScreen", meetings},
        {"LiveCalendarScreen", meetings},
        {"PastMeetingScreen", meetings},
        {"AgendaTrackerScreen", meetings},
        {"TalkTimeBalanceScreen", meetings},
        {"NotificationScreen", dashboard},
        {"ChatScreen", dashboard},
        {"TodayScreen", dashboard},
        {"AuthLandingScreen", account},
        {"LoginScreen", account},
        {"RegistrationScreen", account},
        {"OtpVerificationScreen", account},
        {"ForgotPasswordScreen", account},
        {"ResetPasswordScreen", account},
        {"UserPreferenceSelectionScreen", account},
        {"SetUpVoiceIntroScreen", account},
        {"SetUpVoiceScreen", account},
        {"ProfileScreen", account},
        {"NetworkInspectorScreen", none},
    };
    // The empty factory means viewModelFor answers null for these screens. Replacement works by
    // exact, case-sensitive name, so an entry further down whose key differs in one letter would
    // leave the placeholder row in use.
    for (const auto &[screen, by] : placeholders)
        m_entries.insert(QString::fromLatin1(screen), Entry{kPlaceholder, {}, by});
    // The dashboard (with an engine; the links page stands in without one),
    // the developer's links page, and the capture options' pages not built yet.
    m_entries.insert(QStringLiteral("DashboardScreen"),
                     Entry{page("DeveloperLinksPage.qml"),
                           [this](const Page &) { return new DeveloperLinksModel(m_router); }, dashboard});
    m_entries.insert(QStringLiteral("DeveloperLinksScreen"),
                     Entry{page("DeveloperLinksPage.qml"),
                           [this](const Page &) { return new DeveloperLinksModel(m_router); }, {}});
    m_entries.insert(QStringLiteral("SyncCalendarScreen"), Entry{kPlaceholder, {}, account});
    // The developer's network page lists the engine's REST client's exchanges.
    if (engine)
        m_entries.insert(QStringLiteral("NetworkInspectorScreen"),
                         Entry{page("NetworkInspectorPage.qml"),
                               [engine](const Page &) -> QObject * {
                                   // Looked up when the page opens and not when the table is
                                   // built, so a client registered in between is found. With no
                                   // client the page gets a null model.
                                   RestCommon *rest = engine->objects().find<RestCommon>();
                                   return rest ? new NetworkInspectorModel(NetworkTraffic::of(*rest)) : nullptr;
                               },
                               {}});
    // Replaces the links page registered for the dashboard above, so this block has to stay after
    // that insert.
    if (engine)
        m_entries.insert(QStringLiteral("DashboardScreen"),
                         Entry{page("dashboard/DashboardPage.qml"),
                               [this, engine](const Page &p) { return DashboardController::create(*engine, m_router, p); },
                               {}});
    if (engine) {
        // The factories from here on only run when viewModelFor first asks for a page of that
        // name; registering them builds no model. Most pass the engine and the router on, and read
        // what else they need from the page's arguments or payload.
        m_entries.insert(QStringLiteral("AuthLandingScreen"),
                         Entry{page("auth/AuthLandingPage.qml"),
                               [this, engine](const Page &) { return AuthLandingModel::create(*engine, m_router); }, {}});
        m_entries.insert(QStringLiteral("LoginScreen"),
                         Entry{page("auth/LoginPage.qml"),
                               [this, engine](const Page &) { return LoginScreenModel::create(*engine, m_router); }, {}});
        m_entries.insert(QStringLiteral("ForgotPasswordScreen"),
                         Entry{page("auth/ForgotPasswordPage.qml"),
                               [this, engine](const Page &) { return ForgotPasswordScreenModel::create(*engine, m_router); },
                               {}});
        m_entries.insert(QStringLiteral("ResetPasswordScreen"),
                         Entry{page("auth/ResetPasswordPage.qml"),
                               [this, engine](const Page &p) {
                                   // An absent token arrives as an empty string, since an invalid
                                   // QVariant converts to one; the model has to cope with that.
                                   return ResetPasswordScreenModel::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("token")).toString());
                               },
                               {}});
        m_entries.insert(QStringLiteral("RegistrationScreen"),
                         Entry{page("auth/RegistrationPage.qml"),
                               [this, engine](const Page &) { return RegistrationScreenModel::create(*engine, m_router); },
                               {}});
        m_entries.insert(QStringLiteral("OtpVerificationScreen"),
                         Entry{page("auth/OtpVerificationPage.qml"),
                               [this, engine](const Page &p) {
                                   // Both arguments are read by key, so the names "email" and
                                   // "purpose" must match what the code pushing this page puts in.
                                   // A key that differs gives an empty string and no error.
                                   return OtpVerificationScreenModel::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("email")).toString(),
                                       p.arguments.value(QStringLiteral("purpose")).toString());
                               },
                               {}});
        // The profile and its pages
        m_entries.insert(QStringLiteral("ProfileScreen"),
                         Entry{page("profile/ProfilePage.qml"),
                               [this, engine](const Page &) { return ProfileScreenModel::create(*engine, m_router); }, {}});
        m_entries.insert(QStringLiteral("ChangePasswordScreen"),
                         Entry{page("profile/ChangePasswordPage.qml"),
                               [this, engine](const Page &) { return ChangePasswordScreenModel::create(*engine, m_router); },
                               {}});
        m_entries.insert(QStringLiteral("DeleteAccountConfirmationScreen"),
                         Entry{page("profile/DeleteAccountPage.qml"),
                               [this, engine](const Page &p) {
                                   // The pointer form of any_cast answers null when the payload is
                                   // empty or holds another type, where the reference form would
                                   // throw. The model then gets a default-constructed
                                   // LogoutOperation.
                                   const auto *logout = std::any_cast<LogoutOperation>(&p.payload);
                                   return DeleteAccountScreenModel::create(*engine, m_router, logout ? *logout : LogoutOperation());
                               },
                               {}});
        m_entries.insert(QStringLiteral("MeetingLanguageScreen"),
                         Entry{page("profile/MeetingLanguagePage.qml"),
                               [this, engine](const Page &p) {
                                   // The pointer is valid only while the page's payload exists, so
                                   // the arguments are handed on by dereferencing here and the
                                   // pointer is not kept.
                                   const auto *args = std::any_cast<MeetingLanguagesArguments>(&p.payload);
                                   return MeetingLanguageScreenModel::create(*engine, m_router,
                                                                             args ? *args : MeetingLanguagesArguments());
                               },
                               {}});
        m_entries.insert(QStringLiteral("MeetingParticipationScreen"),
                         Entry{page("profile/MeetingParticipationPage.qml"),
                               [this, engine](const Page &) {
                                   return MeetingParticipationScreenModel::create(*engine, m_router);
                               },
                               {}});
        m_entries.insert(QStringLiteral("EditProfileScreen"),
                         Entry{page("profile/EditProfilePage.qml"),
                               [this, engine](const Page &) { return EditProfileScreenModel::create(*engine, m_router); },
                               {}});
        m_entries.insert(QStringLiteral("UserPreferenceSelectionScreen"),
                         Entry{page("profile/UserPreferencePage.qml"),
                               [this, engine](const Page &p) {
                                   // An absent step counts as 0, and so does one that does not
                                   // convert to a number; a step given as 2 or as the text "2"
                                   // gives 2.
                                   return UserPreferenceSelectionModel::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("step"), 0).toInt());
                               },
                               {}});
        // The calendar sync page
        m_entries.insert(QStringLiteral("SyncCalendarScreen"),
                         Entry{page("profile/SyncCalendarPage.qml"),
                               [this, engine](const Page &) { return SyncCalendarScreenModel::create(*engine, m_router); },
                               {}});
        m_entries.insert(QStringLiteral("MeetingDetailsScreen"),
                         Entry{page("meetings/MeetingDetailsPage.qml"),
                               [this, engine](const Page &p) {
                                   // The meeting comes as a whole record in the payload, not as an
                                   // id in the arguments. The cast matches the exact type only: a
                                   // payload holding a bare CalendarMeetingDo or an id would count
                                   // as absent, and the screen would be created with a null
                                   // pointer.
                                   const auto *meeting = std::any_cast<CalendarMeetingPtr>(&p.payload);
                                   return MeetingDetailsScreen::create(*engine, m_router,
                                                                       meeting ? *meeting : CalendarMeetingPtr());
                               },
                               {}});
        m_entries.insert(QStringLiteral("AllUpcomingMeetingsScreen"),
                         Entry{page("meetings/AllUpcomingMeetingsPage.qml"),
                               [this, engine](const Page &) { return AllUpcomingMeetingsScreenModel::create(*engine, m_router); },
                               {}});
        // This factory hands over the page itself, so the model can read the arguments without the
        // table knowing their keys.
        m_entries.insert(QStringLiteral("SpacesScreen"),
                         Entry{page("spaces/SpacesPage.qml"),
                               [this, engine](const Page &p) { return SpacesScreenModel::create(*engine, m_router, p); },
                               {}});
        m_entries.insert(QStringLiteral("MoreMeetingsScreen"),
                         Entry{page("meetings/MoreMeetingsScreen.qml"),
                               [this, engine](const Page &) { return MoreMeetingsViewModel::create(*engine, m_router); },
                               {}});
        m_entries.insert(QStringLiteral("WebMeetingsScreen"),
                         Entry{page("meetings/WebMeetingsPage.qml"),
                               [this, engine](const Page &) { return WebMeetingsScreenModel::create(*engine, m_router); },
                               {}});
        // The dashboard's meetings tab, a plain page on its own until the dashboard embeds it.
        m_entries.insert(QStringLiteral("MobileMeetingsPage"),
                         Entry{page("meetings/MobileMeetingsPage.qml"),
                               [this, engine](const Page &) { return MobileMeetingsPageModel::create(*engine, m_router); },
                               {}});
        m_entries.insert(QStringLiteral("SearchScreen"),
                         Entry{page("meetings/SearchPage.qml"),
                               [this, engine](const Page &) { return SearchScreenModel::create(*engine, m_router); }, {}});
        // The overview tab of a space on a page of its own (developer path "space-overview").
        m_entries.insert(QStringLiteral("SpaceOverviewDevPage"),
                         Entry{page("spaces/SpaceOverviewDevPage.qml"),
                               [this, engine](const Page &p) {
                                   // For "dev:space-overview/42", openDevPath cuts the argument
                                   // "42" after the slash, openSpaceOverview pushes this page with
                                   // spaceId set to it, and the factory reads it back here.
                                   // Without an argument the id is empty.
                                   return SpaceOverviewTabModel::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("spaceId")).toString());
                               },
                               {}});
        // Spaces: the add-meetings page, and the meetings tab as a page of its own (a developer
        // path) until the space page hosts it.
        m_entries.insert(QStringLiteral("SpaceAddMeetings"),
                         Entry{page("spaces/SpaceAddMeetingsPage.qml"),
                               [this, engine](const Page &p) {
                                   // The space is passed by id alone; an absent argument gives an
                                   // empty id, not a refusal to open the page.
                                   return SpaceAddMeetingsModel::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("spaceId")).toString());
                               },
                               {}});
        m_entries.insert(QStringLiteral("SpaceMeetingsTabPage"),
                         Entry{page("spaces/SpaceMeetingsTabPage.qml"),
                               [this, engine](const Page &p) {
                                   // The developer path "space-meetings-tab" fills the same
                                   // spaceId key, so renaming the key here means changing
                                   // openSpaceMeetingsTab as well.
                                   return SpaceMeetingsTabModel::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("spaceId")).toString());
                               },
                               {}});
        // The transcript after a recording ends
        m_entries.insert(QString::fromLatin1(kVoiceNoteTranscriptPage),
                         Entry{page("recording/VoiceNoteTranscriptPage.qml"),
                               [this, engine](const Page &p) {
                                   // Absent notes and empty notes are kept apart. Without the
                                   // argument, or with a null one, the screen gets no value; with
                                   // the text "" it gets a value that is empty. Converting
                                   // directly with toString would turn both into an empty string.
                                   const QVariant notes = p.arguments.value(QStringLiteral("notes"));
                                   std::optional<QString> notesText;
                                   if (notes.isValid() && !notes.isNull())
                                       notesText = notes.toString();
                                   return VoiceNoteTranscriptScreen::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("sessionId")).toString(),
                                       p.arguments.value(QStringLiteral("title")).toString(), notesText);
                               },
                               {}});
        // The recorder sheet (the new-session route helper's modal sheet)
        m_entries.insert(QString::fromLatin1(VoiceNoteRecorderSheetModel::kScreen),
                         Entry{page("recording/VoiceNoteRecorderSheet.qml"),
                               [this, engine](const Page &p) {
                                   // The sheet's values travel as one list, which constructionFrom
                                   // turns into the model's own form. An absent argument gives an
                                   // empty list, so constructionFrom must accept one.
                                   return VoiceNoteRecorderSheetModel::create(
                                       *engine, m_router,
                                       VoiceNoteRecorderSheetModel::constructionFrom(
                                           p.arguments.value(QStringLiteral("constructionValues")).toList()));
                               },
                               {}});
        // The live recording screen (no arguments; the current recorder)
        m_entries.insert(QString::fromLatin1(kVoiceNotePage),
                         Entry{page("recording/VoiceNoteScreenPage.qml"),
                               [this, engine](const Page &) { return VoiceNoteScreenModel::create(*engine, m_router); },
                               {}});
        // A meeting's attached documents.
        m_entries.insert(QStringLiteral("MeetingFilesPage"),
                         Entry{page("spaces/MeetingFilesPage.qml"),
                               [this, engine](const Page &p) {
                                   // As with the spaces, only the id is passed; the page is
                                   // created with an empty one when the argument is absent.
                                   return MeetingFilesPageModel::create(*engine, m_router,
                                                                        p.arguments.value(QStringLiteral("meetingId")).toString());
                               },
                               {}});
        // A space's page; the route's `moreItem` is the more sheet's action it was opened for.
        m_entries.insert(QStringLiteral("SpaceDetails"),
                         Entry{page("spaces/SpaceDetailsPage.qml"),
                               [this, engine](const Page &p) {
                                   // An absent moreItem becomes an empty string, which is how the
                                   // model can tell that the page was opened without an action.
                                   return SpaceDetailsScreen::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("spaceId")).toString(),
                                       p.arguments.value(QStringLiteral("moreItem")).toString());
                               },
                               {}});
    }
    // The meeting insights page.
    if (engine) {
        m_entries.insert(QStringLiteral("MobileMeetingInsightsScreen"),
                         Entry{page("meeting_insights/MeetingInsightsPage.qml"),
                               [this, engine](const Page &p) {
                                   // The key is the same meetingId that the transcript and speaker
                                   // pages use, read from this page's own arguments.
                                   return MeetingInsightsPageModel::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("meetingId")).toString());
                               },
                               {}});
    }
    // Until the live meeting page is built, the meeting lists open a stand-in
    // that says which page it is and what it was opened with.
    m_entries.insert(QStringLiteral("LiveMeetingScreen"), Entry{page("meetings/MeetingStandInPage.qml"), {}, meetings});
    // A finished meeting's transcript and its speaker editor
    if (engine) {
        m_entries.insert(QStringLiteral("TranscriptScreen"),
                         Entry{page("meetings/TranscriptPage.qml"),
                               [this, engine](const Page &p) {
                                   // The developer path "transcript" supplies this id through
                                   // openTranscript, under the same key.
                                   return TranscriptScreenModel::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("meetingId")).toString());
                               },
                               {}});
        m_entries.insert(QStringLiteral("EditSpeakersScreen"),
                         Entry{page("meetings/EditSpeakersPage.qml"),
                               [this, engine](const Page &p) {
                                   // The editor is given the meeting's id and not the transcript
                                   // page's model, so it is created independently of the page it
                                   // was opened from.
                                   return EditSpeakersPageModel::create(
                                       *engine, m_router, p.arguments.value(QStringLiteral("meetingId")).toString());
                               },
                               {}});
        // The live pages of the meetings manager's current meeting.
        m_entries.insert(QStringLiteral("LiveMeetingScreen"),
                         Entry{page("meetings/LiveMeetingPage.qml"),
                               [this, engine](const Page &) {
                                   // No argument names the meeting, so the manager's current
                                   // meeting must be set before this page is pushed.
                                   // openLivePageWhenLoaded shows the order: it assigns
                                   // currentMeeting first and calls pushPlainPage after.
                                   return LiveScreenModel::create(*engine, m_router, LiveScreenModel::Kind::meeting);
                               },
                               {}});
        m_entries.insert(QStringLiteral("LiveCalendarScreen"),
                         Entry{page("meetings/LiveCalendarPage.qml"),
                               [this, engine](const Page &) {
                                   // The same model class as the live meeting page; only the kind
                                   // differs, so a change to LiveScreenModel affects both pages.
                                   return LiveScreenModel::create(*engine, m_router, LiveScreenModel::Kind::calendar);
                               },
                               {}});
        m_entries.insert(QStringLiteral("PastMeetingScreen"),
                         Entry{page("meetings/PastMeetingPage.qml"),
                               [this, engine](const Page &) { return PastMeetingScreenModel::create(*engine, m_router); },
                               {}});
        m_entries.insert(QStringLiteral("AgendaTrackerScreen"),
                         Entry{page("meetings/AgendaTrackerPage.qml"),
                               [this, engine](const Page &) { return AgendaTrackerScreenModel::create(*engine, m_router); },
                               {}});
        m_entries.insert(QStringLiteral("TalkTimeBalanceScreen"),
                         Entry{page("meetings/TalkTimeBalancePage.qml"),
                               [this, engine](const Page &) { return TalkTimeBalanceScreenModel::create(*engine, m_router); },
                               {}});
    }
    if (engine) {
        // The AI chat (a meeting, a space or the global assistant) and the route's local composer.
        m_entries.insert(QStringLiteral("MirelChatScreen"),
                         Entry{page("chat/MirelChatPage.qml"),
                               [this, engine](const Page &p) {
                                   // The arguments are passed on whole, so the controller and not
                                   // this table decides which chat they describe.
                                   return ChatScreenController::create(*engine, m_router, p.arguments);
                               },
                               {}});
        m_entries.insert(QStringLiteral("ChatScreen"),
                         Entry{page("chat/ChatComposerPage.qml"),
                               [engine](const Page &p) {
                                   // Created without a parent; viewModelFor then makes the table
                                   // its parent. The factory needs neither the table nor the
                                   // router, which is why it captures the engine alone.
                                   return new ChatComposerModel(p.arguments.value(QStringLiteral("chatId")).toString(),
                                                                &AppAnalytics::of(*engine));
                               },
                               {}});
    }
    // The notifications page
    if (engine) {
        m_entries.insert(QStringLiteral("NotificationScreen"),
                         Entry{page("notifications/NotificationsPage.qml"),
                               [this, engine](const Page &p) { return NotificationsModel::create(*engine, m_router, p); },
                               {}});
    }
    // The Today tab's details pages, pushed above the dashboard.
    if (engine) {
        // The key comes from the class's constant, so the code that pushes the page must use the
        // same constant or the same text; a name not in the table shows the placeholder.
        m_entries.insert(QString::fromLatin1(TodayDetailsPage::kItemScreen),
                         Entry{page("today/TodayItemDetailsPage.qml"),
                               [this, engine](const Page &p) {
                                   // The item is identified by itemUuid alone, and an absent one
                                   // gives an empty string.
                                   return TodayDetailsPage::createItem(*engine, m_router,
                                                                       p.arguments.value(QStringLiteral("itemUuid")).toString());
                               },
                               {}});
        m_entries.insert(QString::fromLatin1(TodayDetailsPage::kMomentumScreen),
                         Entry{page("today/MomentumDetailsPage.qml"),
                               [this, engine](const Page &) { return TodayDetailsPage::createMomentum(*engine, m_router); },
                               {}});
    }
    // The voice setup's intro and its recording pages
    if (engine) {
        m_entries.insert(QString::fromLatin1(kVoiceIntroScreen),
                         Entry{page("profile/VoiceIntroPage.qml"),
                               [this, engine](const Page &) { return SetUpVoiceIntroModel::create(*engine, m_router); }, {}});
        m_entries.insert(QString::fromLatin1(kVoiceSetupScreen),
                         Entry{page("profile/VoiceSetupPage.qml"),
                               [this, engine](const Page &p) {
                                   // An absent index starts at 0, the default given to value; a
                                   // number sent as text, such as "1", converts to 1.
                                   return SetUpVoiceModel::create(*engine, m_router,
                                                                  p.arguments.value(QStringLiteral("promptIndex"), 0).toInt());
                               },
                               {}});
    }
    // These last two are registered with or without an engine and have no factory, so their pages
    // must work with a null view model.
    m_entries.insert(QStringLiteral("EmptyPage"), Entry{page("EmptyPage.qml"), {}, {}});
    m_entries.insert(QStringLiteral("NotFoundScreen"), Entry{page("NotFoundPage.qml"), {}, {}});

    // A page can live in the stack or in the open sheet, so both signals are needed: with only
    // one, the models of pages closed on the other side would stay until the next change there.
    connect(&m_router, &AppRouter::pagesChanged, this, &PageTable::releaseViewModels);
    connect(&m_router, &AppRouter::sheetChanged, this, &PageTable::releaseViewModels);
}

// The table belongs to the engine's object registry and keeps a reference to that engine's router,
// so the router must live as long as the table does.
PageTable &PageTable::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<PageTable>(
        [&engine] { return std::make_unique<PageTable>(AppRouter::of(engine), &engine); });
}

// Answers null for a name that is not registered. The pointer refers into m_entries and would be
// invalidated by an insert; the methods here use it at once and do not store it.
const PageTable::Entry *PageTable::entry(const QString &screen) const
{
    const auto it = m_entries.constFind(screen);
    return it == m_entries.constEnd() ? nullptr : &it.value();
}

// An unknown name gives the placeholder, so the view always has something to load.
QUrl PageTable::componentFor(const QString &screen) const
{
    const Entry *e = entry(screen);
    return e ? e->component : kPlaceholder;
}

// An empty answer does not show that a screen is built: an unknown name gives one too.
QString PageTable::providedBy(const QString &screen) const
{
    const Entry *e = entry(screen);
    return e ? e->providedBy : QString();
}

// Finds the open page with this id, runs its entry's factory and remembers the result, so repeated
// calls for one page give the same model and the page keeps its state. An id that is neither in
// the stack nor in the sheet gives null and is not remembered, so asking again once the page is
// open still works.
QObject *PageTable::viewModelFor(qulonglong pageId)
{
    // Made on first request: the view asks while the page enters the stack.
    if (const auto it = m_viewModels.constFind(pageId); it != m_viewModels.constEnd())
        return it.value().data();
    const Page *page = nullptr;
    for (const Page &p : m_router.stack())
        if (p.id == pageId)
            page = &p;
    // The sheet is kept apart from the stack and has to be searched separately; without this a
    // sheet's page would never get its model.
    if (m_router.openSheet() && m_router.openSheet()->id == pageId)
        page = &*m_router.openSheet();
    if (!page)
        return nullptr;
    // Null results from an unknown name, from an entry without a factory, or from a factory that
    // returns null itself.
    const Entry *e = entry(page->screen);
    QObject *model = e && e->viewModel ? e->viewModel(*page) : nullptr;
    if (model) {
        // A parentless model is given to the table, which then deletes it at the latest with
        // itself. A model that already has a parent stays with it.
        if (!model->parent())
            model->setParent(this);
        // The QML engine may take over a parentless object that a method call returns to it, and
        // garbage-collect it. Stating C++ ownership leaves the release to releaseViewModels.
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    }
    // A null model is stored too, so a page without one is not looked up again. If a stored model
    // is destroyed elsewhere, its guarded pointer turns null and the page then gets null, not a
    // new model.
    m_viewModels.insert(pageId, model);
    return model;
}

// Answers whether the key press was used up. With stack 1, 2 and sheet 3, page 2 gets false and
// page 3 may answer through its model. With no sheet, page 2 is popped unless its model handles
// the press, and page 1 gets false because it is not on top.
bool PageTable::escape(qulonglong pageId)
{
    const bool isSheet = m_router.openSheet() && m_router.openSheet()->id == pageId;
    const auto &stack = m_router.stack();
    const bool isTop = !stack.isEmpty() && stack.last().id == pageId;
    // Only the newest layer answers: a page under an open sheet keeps still.
    if (!isSheet && (!isTop || m_router.openSheet()))
        return false;
    // A model takes part by having a back method without parameters that the meta-object knows,
    // meaning a slot or an invokable; a plain C++ method is not found. A page whose model was
    // never requested has no row, and value then gives null without creating one.
    if (QObject *model = m_viewModels.value(pageId).data();
        model && model->metaObject()->indexOfMethod("back()") >= 0) {
        // The name is resolved at run time, and whatever back decides is not looked at: the press
        // counts as handled even if the page stays open.
        QMetaObject::invokeMethod(model, "back");
        return true;
    }
    // A sheet whose model has no back is not closed here; false leaves the decision to the caller.
    if (isSheet)
        return false;
    // A lone page (the dashboard, the signed-out landing) has nothing under it to go back to.
    if (stack.size() == 1)
        return false;
    // The router has the last word: if it declines to pop, the press counts as unhandled.
    return m_router.pop();
}

// Drops the models whose page is neither in the stack nor in the sheet. With models for pages 1, 2
// and 3, a stack holding only 1 and a sheet holding 3, the model of page 2 goes. It works from
// what is present and not from what was removed, so it is correct after a change of several pages
// at once.
void PageTable::releaseViewModels()
{
    QSet<quint64> present;
    for (const Page &p : m_router.stack())
        present.insert(p.id);
    if (m_router.openSheet())
        present.insert(m_router.openSheet()->id);
    // The iterator is advanced only for rows that stay, because erase already returns the next
    // one; advancing after an erase would skip a row.
    for (auto it = m_viewModels.begin(); it != m_viewModels.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // The guarded pointer is null for a page that had no model or whose model is already gone;
        // the row is removed either way. Deferring the deletion also matters when a model's own
        // back method closes its page, since this can then run while that method is still
        // executing.
        if (it.value())
            it.value()->deleteLater(); // the view may still show it while its page leaves
        it = m_viewModels.erase(it);
    }
}

} // namespace mirel

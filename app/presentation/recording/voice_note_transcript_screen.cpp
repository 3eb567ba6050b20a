/*
 * Connects the page for a just-ended recording to the engine: `create` wraps the overlay, toasts
 * and router in plain functions, and the page's actions call those. The constructor makes the view
 * model, which starts looking for the meeting at once, and chat and delete read the meeting id
 * from it when invoked. A confirmed delete hides the meeting and closes the page before the
 * request goes out, so that last step works from copies and not from the page.
 */
#include "presentation/recording/voice_note_transcript_screen.h"

#include "ground/utils/uri_components.h"
#include "data/datasource/local/recording_stores.h"
#include "data/datasource/remote/meeting_api.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/services/meetings_manager.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/records/notification_models.h"
#include "ground/uncaught_errors.h"
#include "presentation/chat/chat_session.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/global_members.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/overlays/overlays.h"

namespace mirel {

VoiceNoteTranscriptScreen::VoiceNoteTranscriptScreen(QString sessionId, QString title, std::optional<QString> notes,
                                                     Deps deps, QObject *parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_deps(std::move(deps))
{
    if (m_deps.analytics)
        m_deps.analytics->logEvent(QStringLiteral("voice_note_transcript_screen_viewed"),
                                   Json{{"platform", "unknown"}});
    // `m_deps.viewModel` is copied, not moved: the page still needs its `api` for the delete and
    // its `uncaught` sink for spawned tasks.
    m_viewModel = new VoiceNoteTranscriptViewModel(std::move(notes), sessionId, m_deps.viewModel, this);
}

// The view model is a child object, so it is deleted only in the QObject base destructor, after
// `m_deps` and the other members are gone. Disposing it here stops its timer and signals before
// that.
VoiceNoteTranscriptScreen::~VoiceNoteTranscriptScreen() { m_viewModel->dispose(); }

VoiceNoteTranscriptScreen *VoiceNoteTranscriptScreen::create(engine::Engine &engine, AppRouter &router,
                                                             QString sessionId, QString title,
                                                             std::optional<QString> notes, QObject *parent)
{
    // The functions below capture these as raw pointers, so engine and router must outlive the
    // page.
    engine::Engine *e = &engine;
    AppRouter *r = &router;
    MeetingsManager *meetings = &MeetingsManager::of(engine);
    VoiceNoteDataStorage *voiceNotes = nullptr;
    try {
        voiceNotes = &RecordingStores::of(engine).voiceNoteData();
    } catch (...) {
        // No recording stores in this engine: the local data is simply left alone.
    }
    // Filled by position, in the order of the fields of `Deps`. `toast` and `toastInstead` have
    // the same type, so swapping them would still compile.
    Deps deps{
        VoiceNoteTranscriptViewModel::Deps{apiContextOf(engine), engine::clockOf(engine), voiceNotes,
                                           uncaughtErrorSink(engine)},
        &AppAnalytics::of(engine),
        GlobalMembers::of(engine).eventBus(),
        *meetings,
        [e]() -> QCoro::Task<std::optional<bool>> {
            ConfirmationIcon icon{QStringLiteral("ic_delete"), QSizeF(40, 36), QColor(Qt::black)};
            QString confirm = QStringLiteral("Yes");
            QString heading = QStringLiteral("Delete recording");
            std::optional<QString> subtitle = QStringLiteral("Are you sure you want to delete this recording?");
            std::optional<QString> cancel = QStringLiteral("Cancel");
            return showConfirmationOverlay(*e, std::move(icon), std::move(confirm), std::move(heading),
                                           std::move(subtitle), std::nullopt, std::move(cancel));
        },
        [e](const QString &text) { CustomToast::of(*e).show(text); },
        [r] { r->pop(); },
        [r, meetings, e](const QString &meetingId, const QString &chatTitle) {
            spawn(r->pushPage(QString::fromLatin1(kChatPage),
                              chatSessionArguments(ChatType::meeting, meetingId, chatTitle, std::nullopt, meetings)),
                  uncaughtErrorSink(*e));
        },
        [e](const QString &text) { CustomToast::of(*e).showInstead(text); },
    };
    return new VoiceNoteTranscriptScreen(std::move(sessionId), std::move(title), std::move(notes), std::move(deps),
                                         parent);
}

void VoiceNoteTranscriptScreen::back()
{
    // Fired before closing, because closing may destroy the page and `m_deps` with it.
    m_deps.bus.fire(RefreshMeetingsEvent{});
    if (m_deps.close)
        m_deps.close();
}

void VoiceNoteTranscriptScreen::openChat()
{
    // Empty until the view model has resolved the session; a tap before that does nothing.
    const QString id = m_viewModel->meetingIdText();
    if (!id.isEmpty() && m_deps.openChat)
        m_deps.openChat(id, m_title);
}

void VoiceNoteTranscriptScreen::deleteRecording() { spawn(confirmAndDelete(), m_deps.viewModel.uncaught); }

namespace {
// Sends the delete and restores the meeting when it fails. Runs on after the page is gone, so it
// holds copies of what it needs, not the page.
void sendDelete(ApiContext api, QString meetingId, EventBus *bus, MeetingsManager *meetings,
                std::function<void(const QString &)> toast)
{
    // Becomes null when the bus is destroyed, and a late answer then does nothing. `meetings` is a
    // raw pointer covered by the same test, so the manager must live as long as the bus.
    QPointer<EventBus> guard(bus);
    requestDeleteMeeting(api, meetingId, [guard, meetings, meetingId, toast](bool ok) {
        if (ok || !guard)
            return;
        // Unmarked before the event, so that a listener rebuilding its list already finds the
        // meeting restored.
        meetings->unmarkMeetingDeletedLocally(meetingId);
        guard->fire(RefreshMeetingsEvent{});
        if (toast)
            toast(QStringLiteral("Something went wrong"));
    });
}
} // namespace

QCoro::Task<> VoiceNoteTranscriptScreen::confirmAndDelete()
{
    // Copied once, so the question and the delete concern the same meeting.
    const QString meetingId = m_viewModel->meetingIdText();
    if (!m_deps.confirmDelete)
        co_return;
    // The id becomes part of the request path, so it is checked before the user is asked; on a bad
    // one nothing is marked or sent.
    if (!isOnePathSegment(meetingId)) {
        if (m_deps.toast)
            m_deps.toast(unusableIdMessage());
        co_return;
    }
    // The page can be destroyed while the question is open, so the guard is taken before the wait.
    auto alive = lifeGuard(this);
    auto ask = m_deps.confirmDelete();
    const std::optional<bool> answer = co_await std::move(ask);
    // `alive` comes first because the lines below read members. An empty answer also differs from
    // true, so dismissing counts as "Cancel".
    if (!alive || answer != true)
        co_return;
    // Marked before the event, so listeners already find the meeting hidden.
    m_deps.meetings.markMeetingDeletedLocally(meetingId);
    m_deps.bus.fire(MeetingStateChangeEvent(NotificationType::TRANSCRIPT_COMPLETED, meetingId));
    if (m_deps.toast)
        m_deps.toast(QStringLiteral("Meeting deleted successfully"));
    // Copies first: closing may destroy this page.
    ApiContext api = m_deps.viewModel.api;
    // `m_deps` holds references, so these pointers lead to the bus and manager themselves and stay
    // good when the page goes.
    EventBus *bus = &m_deps.bus;
    MeetingsManager *meetings = &m_deps.meetings;
    auto toast = m_deps.toastInstead ? m_deps.toastInstead : m_deps.toast;
    // Called through a copy, since closing may destroy the `std::function` stored in the page
    // while it runs.
    auto close = m_deps.close;
    if (close)
        close();
    // From `close()` on only locals may be used, no members.
    sendDelete(api, meetingId, bus, meetings, toast);
}

} // namespace mirel

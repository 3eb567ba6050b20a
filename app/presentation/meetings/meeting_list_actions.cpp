/*
 * Runs the card actions of a meeting list and reaches dialogs, toasts and pages through the
 * replaceable functions in m_dialogs. The longer actions are coroutines that a public method
 * spawns with the engine's uncaught error sink, so callers never wait for them. A coroutine takes
 * its lifeGuard before the first co_await and tests it after resuming, because the list and its
 * actions can be destroyed while a dialog or request is open. Results go back through the ports in
 * the listBody flavour, and mainly through MeetingsManager and the event bus in sharedState.
 */
#include "presentation/meetings/meeting_list_actions.h"

#include "ground/utils/uri_components.h"
#include "data/datasource/remote/api_support.h"
#include "data/datasource/remote/meeting_api.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/repositories/meetings_repository.h"
#include "data/services/meetings_manager.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"
#include "presentation/meetings/add_to_space.h"
#include "presentation/meetings/all_upcoming_meetings_screen.h"
#include "presentation/meetings/attach_file_dialog.h"
#include "presentation/meetings/frame_meeting_dialog.h"
#include "presentation/meetings/join_upcoming.h"
#include "presentation/meetings/meeting_links.h"
#include "presentation/meetings/rename_meeting_dialog.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/navigation.h"
#include "presentation/ui_kit/feedback/activity_indicator.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>
#include <QUuid>

namespace mirel {

namespace {

const char *const kDeleted = "Meeting deleted successfully";
const char *const kFailed = "Something went wrong";
const char *const kAddedListBody = "Meetings added to space";
const char *const kLinkIssue = "Issue with URl";
const char *const kGenerating = "Generating insights...";

QString text(const char *latin) { return QString::fromLatin1(latin); }

// A null record, a missing id and an id made only of blanks all come out as the empty string, so
// one isEmpty test covers the three cases for the callers.
QString trimmedId(const CalendarMeetingPtr &meeting)
{
    return meeting ? meeting->id.value_or(QString()).trimmed() : QString();
}

// Built outside the coroutines (no QStringLiteral or braced temporaries inside them).
ConfirmationIcon deleteIcon()
{
    ConfirmationIcon icon;
    icon.svg = QStringLiteral("ic_delete");
    icon.size = QSizeF(40, 36);
    icon.tint = QColor(Qt::black);
    return icon;
}

} // namespace

QCoro::Task<bool> confirmMeetingDelete(engine::Engine &engine)
{
    const QString yes = QStringLiteral("Yes");
    const QString title = QStringLiteral("Delete Meeting");
    std::optional<QString> subtitle = QStringLiteral("Are you sure you want to delete this meeting?");
    std::optional<OverlayContent> body;
    std::optional<QString> cancel = QStringLiteral("Cancel");
    const std::optional<bool> answer = co_await showConfirmationOverlay(engine, deleteIcon(), yes, title,
                                                                        std::move(subtitle), std::move(body),
                                                                        std::move(cancel));
    // An answer without a value counts as a no, so only an explicit true lets runDelete go on.
    co_return answer.value_or(false);
}

MeetingListDialogs MeetingListDialogs::of(engine::Engine &engine, AppRouter &router)
{
    MeetingListDialogs d;
    // The router may be destroyed before these functions are, so pushPage and pushRoute hold it
    // weakly and do nothing once it is gone. The engine is captured by plain reference and has to
    // outlive every copy of the returned struct.
    QPointer<AppRouter> routerRef(&router);
    const ErrorSink sink = uncaughtErrorSink(engine);
    d.frame = [&engine](CalendarMeetingPtr meeting) { return showFrameThisMeetingDialog(engine, std::move(meeting)); };
    d.readBotSettings = [&engine](std::function<void(bool)> done) {
        // The settings themselves are dropped here: the caller learns only whether a response
        // arrived, which is enough to decide if the join dialog should follow.
        requestGetBotSchedulingSettings(apiContextOf(engine),
                                        [done = std::move(done)](std::optional<BotSettingsResponse> settings) {
                                            if (done)
                                                done(settings.has_value());
                                        });
    };
    d.join = [&engine](CalendarMeetingPtr meeting) { return showJoinUpcomingDialog(engine, std::move(meeting)); };
    d.rename = [&engine](QString title, QString meetingId) {
        return showRenameMeetingDialog(engine, std::move(title), std::move(meetingId));
    };
    d.attachFile = [&engine](QString meetingId) { return showAttachFileDialog(engine, std::move(meetingId)); };
    d.confirmDelete = [&engine] { return confirmMeetingDelete(engine); };
    d.loadSpaces = [&engine](std::function<void()> then) {
        loadSpacesWhenEmpty(apiContextOf(engine), MeetingsManager::of(engine), std::move(then));
    };
    d.pickSpace = [&engine] { return overlayBottomSheetAddToSpace(engine); };
    d.addToChosenSpace = [&engine](CalendarMeetingPtr meeting, SpacePtr space,
                                   std::function<void(bool, QString)> done) {
        addMeetingToChosenSpace(apiContextOf(engine), MeetingsManager::of(engine), std::move(meeting),
                                std::move(space), [done = std::move(done)](AddedToSpace added) {
                                    if (done)
                                        done(added.success, added.message);
                                });
    };
    d.loadingOverlay = [&engine](bool shown) {
        if (shown)
            ActivityIndicator::of(engine).showLoading();
        else
            ActivityIndicator::of(engine).hideLoading();
    };
    d.toast = [&engine](const QString &message) { CustomToast::of(engine).show(message); };
    d.toastInstead = [&engine](const QString &message) { CustomToast::of(engine).showInstead(message); };
    d.snackBar = [&engine](const QString &message) { SnackBarMessenger::of(engine).show(message, false); };
    d.openLink = [&engine](const QString &link) { return openWebLink(engine, link); };
    d.pushPage = [routerRef, sink](const QString &screen, const QVariantMap &arguments) {
        if (routerRef)
            spawn(routerRef->pushPage(screen, arguments), sink);
    };
    d.pushRoute = [routerRef, sink](const QString &path) {
        if (routerRef)
            spawn(routerRef->push(path), sink);
    };
    d.newSessionId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    return d;
}

// The engine and the repository are kept as references, so both must outlive this object. The
// default dialogs are built here once; a later setDialogs or a write through dialogs() replaces
// them for the actions that follow.
MeetingListActions::MeetingListActions(engine::Engine &engine, MeetingsRepository &repository,
                                       MeetingListPorts ports, MeetingListFlavour flavour, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_repository(repository)
    , m_ports(std::move(ports))
    , m_flavour(flavour)
    , m_dialogs(MeetingListDialogs::of(engine, AppRouter::of(engine)))
{
}

MeetingListActions::~MeetingListActions() = default;

bool MeetingListActions::shown() const { return !m_ports.isShown || m_ports.isShown(); }

void MeetingListActions::redraw()
{
    if (m_ports.redraw)
        m_ports.redraw();
}

// Meant for results that arrive after an await, when the list may have left the screen: the
// message is then dropped instead of appearing over another page.
void MeetingListActions::toastWhileShown(const QString &message)
{
    if (shown() && m_dialogs.toast)
        m_dialogs.toast(message);
}

void MeetingListActions::tapTile(const CalendarMeetingPtr &meeting, bool ongoing)
{
    if (!meeting)
        return;
    MeetingsManager::of(m_engine).currentMeeting = meeting;
    // Missing flags count as false. A record with transcriptAvailable true and no
    // transcriptFinished is still transcribing, while one with neither flag is not.
    const bool transcribing = meeting->transcriptAvailable.value_or(false) && !meeting->transcriptFinished.value_or(false);
    if (transcribing || ongoing || meeting->isUpcoming) {
        // A missing link is passed on as an empty string, which the default openLink refuses
        // through webLinkOf, so that case ends in the snack bar as well.
        const bool opened = m_dialogs.openLink && m_dialogs.openLink(meeting->meetingLink.value_or(QString()));
        if (!opened && m_dialogs.snackBar)
            m_dialogs.snackBar(text(kLinkIssue));
        // Returns even when the link did not open: a running or upcoming meeting never falls
        // through to the detail page or the insights toast.
        return;
    }
    // Uploaded audio goes to its detail page whether or not its insights are finished; the other
    // types wait for the flag and get the toast until then.
    if (meeting->meetingType.value_or(QString()) == QLatin1String("audio_upload")
        || meeting->insightGenerationFinished.value_or(false)) {
        if (m_dialogs.pushRoute)
            m_dialogs.pushRoute(meetingDetailPath(meeting->id.value_or(QString())));
        return;
    }
    if (m_dialogs.toast)
        m_dialogs.toast(text(kGenerating));
}

// ---- frame ----

void MeetingListActions::frame(const CalendarMeetingPtr &meeting) { spawn(runFrame(meeting), uncaughtErrorSink(m_engine)); }

// The record is taken by value so that the coroutine holds its own pointer to it while the dialog
// is open; a reference to the caller's pointer could dangle once the list is rebuilt.
QCoro::Task<> MeetingListActions::runFrame(CalendarMeetingPtr meeting)
{
    // Has to be taken before the first co_await. After a resume `this` may be gone, and reading
    // m_flavour or m_ports without this test would touch freed memory.
    auto alive = lifeGuard(this);
    if (trimmedId(meeting).isEmpty() || !m_dialogs.frame)
        co_return;
    const bool saved = co_await m_dialogs.frame(meeting);
    if (!alive || !saved)
        co_return;
    // Written to the shared record itself, so a plain redraw is enough for rows that point to the
    // same record.
    meeting->frameProvided = true;
    // A listBody list without a refresh port falls back to redraw, as sharedState does every time.
    if (m_flavour == MeetingListFlavour::listBody && m_ports.refresh)
        m_ports.refresh();
    else
        redraw();
}

// ---- live notes, link, prep, attach file ----

void MeetingListActions::viewLiveNotes(const CalendarMeetingPtr &meeting)
{
    if (!meeting)
        return;
    MeetingsManager::of(m_engine).currentMeeting = meeting;
    if (m_dialogs.pushPage)
        m_dialogs.pushPage(kLiveMeetingScreen, QVariantMap{{QStringLiteral("title"), meeting->summary.value_or(QString())}});
}

void MeetingListActions::openLink(const CalendarMeetingPtr &meeting)
{
    if (!meeting)
        return;
    const bool opened = m_dialogs.openLink && m_dialogs.openLink(meeting->meetingLink.value_or(QString()));
    // In the listBody flavour a link that cannot open ends without any message. Unlike tapTile,
    // this action leaves the manager's current meeting as it was.
    if (!opened && m_flavour == MeetingListFlavour::sharedState && m_dialogs.snackBar)
        m_dialogs.snackBar(text(kLinkIssue));
}

void MeetingListActions::prep(const CalendarMeetingPtr &meeting)
{
    if (!meeting || !m_dialogs.pushPage)
        return;
    // Asked for anew on each prep, so with the default function two preps of one meeting carry
    // different session ids. Without the function the id is an empty string.
    const QString sessionId = m_dialogs.newSessionId ? m_dialogs.newSessionId() : QString();
    // The same chat arguments as the "Up next" page's prep.
    m_dialogs.pushPage(QStringLiteral("MirelChatScreen"), AllUpcomingMeetingsScreenModel::prepChatArguments(*meeting, sessionId));
}

void MeetingListActions::attachFile(const CalendarMeetingPtr &meeting)
{
    const QString id = trimmedId(meeting);
    if (id.isEmpty() || !m_dialogs.attachFile)
        return;
    // The sheet's answer is not read, and no refresh or event follows from here.
    spawn(m_dialogs.attachFile(id), uncaughtErrorSink(m_engine));
}

// ---- join settings ----

void MeetingListActions::joinSettings(CalendarMeetingPtr meeting)
{
    if (!meeting || !m_dialogs.readBotSettings)
        return;
    // The flag goes up before the redraw so that the redraw already shows it, and before the
    // request so that a callback that runs at once still clears it last.
    meeting->isLoading = true;
    redraw();
    // The spinner stops when the settings request completes, whatever it answers.
    QPointer<MeetingListActions> self(this);
    // The callback keeps the record alive by its capture and may run after this object is
    // destroyed. That is why it clears the flag on the record first and only then tests `self`,
    // which the redraw and the join dialog need.
    m_dialogs.readBotSettings([self, meeting = std::move(meeting)](bool read) {
        meeting->isLoading = false;
        if (!self)
            return;
        self->redraw();
        // A failed read ends here: the spinner is off and no join dialog opens.
        if (read)
            spawn(self->afterJoinDialog(meeting), uncaughtErrorSink(self->m_engine));
    });
}

QCoro::Task<> MeetingListActions::afterJoinDialog(CalendarMeetingPtr meeting)
{
    auto alive = lifeGuard(this);
    if (!m_dialogs.join)
        co_return;
    const bool saved = co_await m_dialogs.join(std::move(meeting));
    if (!alive)
        co_return;
    // The flavours differ in when they reload: listBody does so whenever the dialog closes, saved
    // or not, while sharedState fires the event only after a save.
    if (m_flavour == MeetingListFlavour::listBody) {
        if (m_ports.refresh && shown())
            m_ports.refresh();
    } else if (saved) {
        GlobalMembers::of(m_engine).eventBus().fire(RefreshMeetingsEvent{});
    }
}

// ---- rename ----

void MeetingListActions::rename(const CalendarMeetingPtr &meeting) { spawn(runRename(meeting), uncaughtErrorSink(m_engine)); }

QCoro::Task<> MeetingListActions::runRename(CalendarMeetingPtr meeting)
{
    auto alive = lifeGuard(this);
    // The trimmed id only decides whether the action can run; the dialog is given the id as the
    // record holds it.
    const QString id = trimmedId(meeting);
    if (id.isEmpty() || !m_dialogs.rename)
        co_return;
    // The dialog's answer is thrown away below, so the refresh or the event follows even when the
    // user closed the dialog without renaming.
    const QString title = meeting->summary.value_or(QString());
    (void)co_await m_dialogs.rename(title, meeting->id.value_or(QString()));
    if (!alive)
        co_return;
    if (m_flavour == MeetingListFlavour::listBody) {
        if (m_ports.refresh && shown())
            m_ports.refresh();
    } else {
        GlobalMembers::of(m_engine).eventBus().fire(RefreshMeetingsEvent{});
    }
}

// ---- add to space ----

void MeetingListActions::addToSpace(const CalendarMeetingPtr &meeting)
{
    if (!meeting)
        return;
    // listBody loads the spaces inside its own coroutine. sharedState leaves the loading to
    // loadSpaces and opens the sheet from that function's callback.
    if (m_flavour == MeetingListFlavour::listBody) {
        spawn(addToSpaceListBody(meeting), uncaughtErrorSink(m_engine));
        return;
    }
    QPointer<MeetingListActions> self(this);
    // May run long after this call returns, so it copies the record's pointer and holds this
    // object weakly. With no loadSpaces function it runs at once and the sheet shows the spaces
    // already held.
    auto open = [self, meeting] {
        if (self)
            spawn(self->addToSpaceShared(meeting), uncaughtErrorSink(self->m_engine));
    };
    if (m_dialogs.loadSpaces)
        m_dialogs.loadSpaces(open);
    else
        open();
}

QCoro::Task<> MeetingListActions::addToSpaceListBody(CalendarMeetingPtr meeting)
{
    auto alive = lifeGuard(this);
    MeetingsManager &manager = MeetingsManager::of(m_engine);
    // Spaces the manager already holds are used as they are, without a request; only an empty list
    // is fetched.
    if (manager.loadedSpaces.isEmpty()) {
        try {
            const SpacesResponse answer = co_await m_repository.fetchSpaces();
            if (!alive)
                co_return;
            manager.loadedSpaces = answer.spaces;
        } catch (...) {
            // The sheet opens with what is held.
        }
        // Repeated outside the try because a fetch that throws skips the test inside it, and the
        // object may have been destroyed during that wait too.
        if (!alive)
            co_return;
    }
    if (!m_dialogs.pickSpace)
        co_return;
    const SpacePtr space = co_await m_dialogs.pickSpace();
    if (!alive || !space)
        co_return;
    QStringList ids;
    ids << meeting->id.value_or(QString());
    const bool added = co_await m_repository.addMeetingsToSpace(ids, space->id.value_or(QString()));
    if (!alive)
        co_return;
    toastWhileShown(added ? text(kAddedListBody) : text(kFailed));
}

QCoro::Task<> MeetingListActions::addToSpaceShared(CalendarMeetingPtr meeting)
{
    auto alive = lifeGuard(this);
    if (!m_dialogs.pickSpace)
        co_return;
    const SpacePtr space = co_await m_dialogs.pickSpace();
    if (!alive || !space || !m_dialogs.addToChosenSpace)
        co_return;
    // Shown before the request starts, so that show and hide stay in order even if the answer
    // comes back at once.
    if (m_dialogs.loadingOverlay)
        m_dialogs.loadingOverlay(true);
    QPointer<MeetingListActions> self(this);
    // The coroutine ends once the request is handed over and its life guard ends with it, so the
    // callback needs its own weak pointer. The success flag is ignored because the message already
    // describes either outcome.
    m_dialogs.addToChosenSpace(meeting, space, [self](bool, QString message) {
        if (!self)
            return;
        if (self->m_dialogs.loadingOverlay)
            self->m_dialogs.loadingOverlay(false);
        if (self->m_dialogs.toast)
            self->m_dialogs.toast(message);
        self->redraw();
    });
}

// ---- delete ----

void MeetingListActions::deleteMeeting(const CalendarMeetingPtr &meeting)
{
    spawn(runDelete(meeting), uncaughtErrorSink(m_engine));
}

QCoro::Task<> MeetingListActions::runDelete(CalendarMeetingPtr meeting)
{
    auto alive = lifeGuard(this);
    if (!meeting || !m_dialogs.confirmDelete)
        co_return;
    const QString id = trimmedId(meeting);
    // Tested before the confirmation sheet, so the user is never asked to confirm a delete that
    // could not be sent.
    if (!isOnePathSegment(id)) {
        // No request could name this meeting: said at once, never "deleted".
        if (m_dialogs.toast)
            m_dialogs.toast(unusableIdMessage());
        co_return;
    }
    const bool confirmed = co_await m_dialogs.confirmDelete();
    // A yes given after the list has left the screen is dropped, with nothing marked, removed or
    // requested.
    if (!alive || !confirmed || !shown())
        co_return;
    const bool shared = m_flavour == MeetingListFlavour::sharedState;
    EventBus &bus = GlobalMembers::of(m_engine).eventBus();
    // Marked before the event is fired, so a listener that asks the manager while handling the
    // event already finds the meeting deleted.
    if (shared)
        MeetingsManager::of(m_engine).markMeetingDeletedLocally(id);
    if (m_ports.removeLocally)
        m_ports.removeLocally(id);
    if (shared)
        bus.fire(MeetingStateChangeEvent(NotificationType::TRANSCRIPT_COMPLETED, id));
    if (m_dialogs.toast)
        m_dialogs.toast(text(kDeleted));
    // By now the card, the mark and the success toast are done; the request only decides whether
    // they stay. On success nothing more has to change.
    const bool deleted = co_await m_repository.deleteMeeting(id);
    if (deleted || !alive)
        co_return;
    // The failure replaces the success toast, which is most likely still up.
    const auto failureToast = m_dialogs.toastInstead ? m_dialogs.toastInstead : m_dialogs.toast;
    if (failureToast)
        failureToast(text(kFailed));
    if (shared) {
        // The mark has to go before the refresh event, otherwise lists that reload on the event
        // could still leave the meeting out.
        MeetingsManager::of(m_engine).unmarkMeetingDeletedLocally(id);
        bus.fire(RefreshMeetingsEvent{});
        co_return;
    }
    // removeLocally has no counterpart that puts a card back, so listBody restores it by
    // reloading, and only while the list is shown.
    if (shown() && m_ports.refresh)
        m_ports.refresh();
}

} // namespace mirel

/*
 * Runs the meeting details page: it reads one shared meeting record, exposes it as properties and
 * carries out the user's actions on it. Actions start as coroutines that wait on a port (a sheet
 * or dialog) or on the repository, then change the record or fire a refresh event. Properties are
 * announced through rebuilt(), so a change to the record has to be followed by rebuild() to reach
 * the view. Since the page can be destroyed during a wait, each flow takes a life guard first and
 * checks it before touching members again. create() wires the real engine parts together, while
 * the constructor accepts any ports.
 */
#include "presentation/meetings/meeting_details_screen.h"

#include "ground/utils/uri_components.h"
#include "presentation/meetings/add_to_space.h"

#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/repositories/meetings_repository.h"
#include "data/services/meetings_manager.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/facilities/url_facility.h"
#include "engine/facilities/window_facility.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "presentation/meetings/add_to_space.h"
#include "presentation/meetings/frame_meeting_dialog.h"
#include "presentation/meetings/meeting_details_pieces.h"
#include "presentation/meetings/meeting_list_actions.h"
#include "presentation/meetings/rename_meeting_dialog.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/global_members.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>

namespace mirel {

namespace {

const char *const kDeleted = "Meeting deleted successfully";
const char *const kFailed = "Something went wrong";
const char *const kAddedToSpace = "Meetings added to space";

QString text(const char *latin) { return QString::fromLatin1(latin); }


QCoro::Task<std::optional<MeetingCardOption>> noOption(QSet<MeetingCardOption>, QList<MeetingCardOption>)
{
    co_return std::nullopt;
}
QCoro::Task<bool> notDone() { co_return false; }
QCoro::Task<std::optional<QString>> noSpace(CalendarMeetingPtr) { co_return std::nullopt; }

// The add-to-space sheet over the manager's spaces; the chosen space's identifier, none when the
// sheet was dismissed or the space has no identifier.
QCoro::Task<std::optional<QString>> chooseSpace(engine::Engine &engine)
{
    const SpacePtr space = co_await overlayBottomSheetAddToSpace(engine);
    if (!space || !space->id)
        co_return std::nullopt;
    co_return *space->id;
}

} // namespace

MeetingDetailsPorts MeetingDetailsPorts::of(engine::Engine &engine, AppRouter &router)
{
    // The ports are stored in the screen and may be called after the engine or router is gone, so
    // they hold guarded pointers and test them at each call.
    QPointer<engine::Engine> weak(&engine);
    QPointer<AppRouter> nav(&router);
    MeetingDetailsPorts ports;
    ports.showOptions = [weak](QSet<MeetingCardOption> disabled,
                               QList<MeetingCardOption> shown) -> QCoro::Task<std::optional<MeetingCardOption>> {
        if (!weak)
            return noOption(disabled, shown);
        // The order of arguments flips here: the port takes the disabled set first, the sheet
        // takes the shown list first.
        return showMeetingCardOptionsSheet(*weak, std::move(shown), std::move(disabled));
    };
    ports.rename = [weak](QString title, QString meetingId) -> QCoro::Task<bool> {
        if (!weak)
            return notDone();
        return showRenameMeetingDialog(*weak, std::move(title), std::move(meetingId));
    };
    ports.frame = [weak](CalendarMeetingPtr meeting) -> QCoro::Task<bool> {
        if (!weak)
            return notDone();
        return showFrameThisMeetingDialog(*weak, std::move(meeting));
    };
    ports.pickSpace = [weak](CalendarMeetingPtr meeting) -> QCoro::Task<std::optional<QString>> {
        if (!weak)
            return noSpace(std::move(meeting));
        // The meeting is not needed for the choice; the port receives it so that another
        // implementation can use it.
        return chooseSpace(*weak);
    };
    ports.confirmDelete = [weak]() -> QCoro::Task<bool> {
        if (!weak)
            return notDone();
        return confirmMeetingDelete(*weak);
    };
    ports.toast = [weak](const QString &message) {
        if (weak)
            CustomToast::of(*weak).show(message);
    };
    ports.openUrl = [weak](const QUrl &address) {
        if (!weak)
            return;
        auto *facilities = weak->objects().find<engine::PlatformFacilities>();
        // Either the facilities object or its URL part may be absent, in which case the request is
        // dropped silently.
        if (facilities && facilities->urls)
            facilities->urls->openUrl(address);
    };
    ports.showParticipants = [weak](const QStringList &participants) {
        // The port returns nothing, so the sheet's task is detached and its errors go to the
        // engine's sink instead of the caller.
        if (weak)
            spawn(showMeetingParticipantsSheet(*weak, participants), uncaughtErrorSink(*weak));
    };
    ports.pop = [nav] {
        if (nav)
            nav->pop();
    };
    return ports;
}

// A null meeting is replaced by an empty record, which lets the rest of the class dereference
// m_meeting without checking. The repository, clock, bus and manager are held by pointer or
// reference, not owned, so they must outlive the screen; adoptRepository() is the exception for
// the repository.
MeetingDetailsScreen::MeetingDetailsScreen(CalendarMeetingPtr meeting, MeetingsRepository &repository, Clock &clock,
                                           EventBus &bus, MeetingsManager &manager, MeetingDetailsPorts ports,
                                           ErrorSink errorSink, QObject *parent)
    : QObject(parent)
    , m_meeting(meeting ? std::move(meeting) : std::make_shared<CalendarMeetingDo>())
    , m_repository(&repository)
    , m_clock(clock)
    , m_bus(bus)
    , m_manager(manager)
    , m_ports(std::move(ports))
    , m_errorSink(std::move(errorSink))
{
    // Set before the first timer tick, because joinEnabled() measures the join window against this
    // time from the first read on.
    m_builtAt = m_clock.now();
    m_timer = m_clock.schedule(kRebuildInterval, true, [this] { rebuild(); });
}

MeetingDetailsScreen::~MeetingDetailsScreen()
{
    // The timer's callback captures this, so it must not fire once the screen is gone.
    if (m_timer)
        m_timer->cancel();
}

MeetingDetailsScreen *MeetingDetailsScreen::create(engine::Engine &engine, AppRouter &router, CalendarMeetingPtr meeting)
{
    // The constructor needs a repository reference before the screen exists to own it. Handing
    // over the unique_ptr afterwards moves ownership but not the object, so the reference stays
    // valid in between.
    auto repository = std::make_unique<MeetingsRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    auto *screen = new MeetingDetailsScreen(std::move(meeting), *repository, engine::clockOf(engine),
                                            GlobalMembers::of(engine).eventBus(), MeetingsManager::of(engine),
                                            MeetingDetailsPorts::of(engine, router), uncaughtErrorSink(engine));
    screen->adoptRepository(std::move(repository));
    // The rename dialog's toasts show only while this page is there.
    QPointer<engine::Engine> weak(&engine);
    QPointer<QObject> opener(screen);
    screen->m_ports.rename = [weak, opener](QString title, QString meetingId) -> QCoro::Task<bool> {
        if (!weak)
            return notDone();
        return showRenameMeetingDialog(*weak, std::move(title), std::move(meetingId), opener);
    };
    // Comes last because the reload uses the repository and may start running at once; by now
    // ownership and the replaced rename port are settled.
    screen->start();
    return screen;
}

void MeetingDetailsScreen::adoptRepository(std::unique_ptr<MeetingsRepository> repository)
{
    // The raw pointer is reset together with the owner, so that the calls go to the repository
    // whose lifetime the screen controls.
    m_ownedRepository = std::move(repository);
    m_repository = m_ownedRepository.get();
}

void MeetingDetailsScreen::start() { spawn(fetchMeetingDetail(), m_errorSink); }

QString MeetingDetailsScreen::title() const { return m_meeting->summary.value_or(QString()); }
// Uses the last rebuild's time rather than the clock, so the value changes along with the
// rebuilt() signal and not between two reads of the property.
bool MeetingDetailsScreen::joinEnabled() const { return isJoinWindowOpen(*m_meeting, m_builtAt); }
QString MeetingDetailsScreen::agendaBody() const { return resolveAgendaBody(*m_meeting); }
// Compares with the same constant that resolveAgendaBody() falls back to, so the placeholder's
// wording can change in one place.
bool MeetingDetailsScreen::agendaEmpty() const { return agendaBody() == text(kNoAgendaText); }
QVariantMap MeetingDetailsScreen::info() const { return meetingDetailsInfo(*m_meeting).toVariantMap(); }

// The time is stored before the signal, since views reread joinEnabled() in response to it.
void MeetingDetailsScreen::rebuild()
{
    m_builtAt = m_clock.now();
    emit rebuilt();
}

void MeetingDetailsScreen::goBack()
{
    if (m_ports.pop)
        m_ports.pop();
}

void MeetingDetailsScreen::join()
{
    // The state can be up to 30 seconds old, matching the button the user saw when pressing it.
    if (joinEnabled())
        openMeetingLink();
}

void MeetingDetailsScreen::openMoreMenu() { spawn(runMoreMenu(), m_errorSink); }
void MeetingDetailsScreen::frame() { spawn(frameMeeting(), m_errorSink); }

void MeetingDetailsScreen::showParticipants()
{
    const QStringList attendees = m_meeting->attendees.value_or(QStringList());
    if (!attendees.isEmpty() && m_ports.showParticipants)
        m_ports.showParticipants(attendees);
}

bool MeetingDetailsScreen::openMeetingLink()
{
    const QString link = m_meeting->meetingLink.value_or(QString()).trimmed();
    if (link.isEmpty())
        return false;
    const QUrl address(link, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // A strict parse, a host and a web scheme are all required before the desktop gets the
    // address. Text without a scheme, or a link of another scheme such as "mailto", answers false
    // and opens nothing.
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    if (m_ports.openUrl)
        m_ports.openUrl(address);
    // True speaks for the link itself: it is also the answer when no openUrl port is set.
    return true;
}

QList<MeetingCardOption> MeetingDetailsScreen::menuOptions()
{
    return {MeetingCardOption::editName, MeetingCardOption::addToSpace, MeetingCardOption::frame,
            MeetingCardOption::joinMeeting, MeetingCardOption::deleteMeeting};
}

QSet<MeetingCardOption> MeetingDetailsScreen::disabledOptions() const
{
    QSet<MeetingCardOption> disabled;
    // Reads the clock afresh, so a menu opened between two rebuilds can already offer joining
    // while the page's button still waits for the next one.
    if (!isJoinWindowOpen(*m_meeting, m_clock.now()))
        disabled.insert(MeetingCardOption::joinMeeting);
    return disabled;
}

QCoro::Task<> MeetingDetailsScreen::fetchMeetingDetail()
{
    auto alive = lifeGuard(this);
    const QString id = m_meeting->id.value_or(QString());
    // Without an identifier there is nothing to ask for. Trimming serves just this test; the
    // request carries the identifier as stored.
    if (id.trimmed().isEmpty())
        co_return;
    CalendarMeetingPtr fresh;
    try {
        fresh = co_await m_repository->fetchMeetingDetail(id);
    } catch (...) {
        co_return; // the screen keeps the record it was opened with
    }
    // The life check precedes the use of m_meeting, since the page may have closed while the
    // request ran. A null answer is treated like a failure.
    if (!alive || !fresh)
        co_return;
    // Copies into the existing record instead of swapping the pointer, so everyone who shares the
    // record sees the fresh values too.
    m_meeting->copyFrom(*fresh);
    rebuild();
}

QCoro::Task<> MeetingDetailsScreen::runMoreMenu()
{
    auto alive = lifeGuard(this);
    if (!m_ports.showOptions)
        co_return;
    const QSet<MeetingCardOption> disabled = disabledOptions();
    const QList<MeetingCardOption> shown = menuOptions();
    // The disabled set is a snapshot from before the sheet opened and does not follow the clock
    // while it is open.
    const std::optional<MeetingCardOption> chosen = co_await m_ports.showOptions(disabled, shown);
    if (!alive || !chosen)
        co_return;
    // Awaited rather than spawned, so this task ends when the chosen action ends and an error from
    // it travels to the sink given in openMoreMenu().
    co_await runOption(*chosen);
}

QCoro::Task<> MeetingDetailsScreen::runOption(MeetingCardOption option)
{
    switch (option) {
    case MeetingCardOption::editName:
        co_await editMeetingName();
        break;
    case MeetingCardOption::addToSpace:
        co_await addToSpace();
        break;
    case MeetingCardOption::frame:
        co_await frameMeeting();
        break;
    case MeetingCardOption::joinMeeting:
        // The sheet may have stayed open past the window's edge.
        if (isJoinWindowOpen(*m_meeting, m_clock.now()))
            openMeetingLink();
        break;
    case MeetingCardOption::deleteMeeting:
        co_await deleteMeeting();
        break;
    // menuOptions() does not offer this one; the empty case covers the remaining value of the
    // shared enumeration.
    case MeetingCardOption::attachFile:
        break;
    }
}

QCoro::Task<> MeetingDetailsScreen::editMeetingName()
{
    auto alive = lifeGuard(this);
    const QString id = m_meeting->id.value_or(QString());
    if (id.trimmed().isEmpty() || !m_ports.rename)
        co_return;
    // Set before the dialog opens, so the manager points to the same record as this page during
    // the rename.
    m_manager.currentMeeting = m_meeting;
    const QString title = m_meeting->summary.value_or(QString());
    const bool renamed = co_await m_ports.rename(title, id);
    if (!alive || !renamed)
        co_return;
    // The new title is not written here: rebuild() merely makes the view read the shared record
    // again.
    rebuild();
    m_bus.fire(RefreshMeetingsEvent{});
}

QCoro::Task<> MeetingDetailsScreen::frameMeeting()
{
    auto alive = lifeGuard(this);
    if (m_meeting->id.value_or(QString()).trimmed().isEmpty() || !m_ports.frame)
        co_return;
    const bool saved = co_await m_ports.frame(m_meeting);
    if (!alive || !saved)
        co_return;
    // Marked locally without another request. The next read of info() then gives showFrame as
    // false, which takes the framing link away.
    m_meeting->frameProvided = true;
    rebuild();
}

QCoro::Task<> MeetingDetailsScreen::deleteMeeting()
{
    auto alive = lifeGuard(this);
    if (!m_ports.confirmDelete)
        co_return;
    const QString id = m_meeting->id.value_or(QString()).trimmed();
    // Checked before the confirmation, so the user is not asked to confirm a deletion that cannot
    // be sent. Unlike the reload, this flow uses the trimmed identifier for the request itself.
    if (!isOnePathSegment(id)) {
        if (m_ports.toast)
            m_ports.toast(unusableIdMessage());
        co_return;
    }
    const bool confirmed = co_await m_ports.confirmDelete();
    if (!alive || !confirmed)
        co_return;
    const bool deleted = co_await m_repository->deleteMeeting(id);
    // Checked ahead of both outcomes, because even the failure toast goes through a member port.
    // If the page is gone, neither toast nor refresh event follows, although the request has
    // finished.
    if (!alive)
        co_return;
    if (!deleted) {
        if (m_ports.toast)
            m_ports.toast(text(kFailed));
        co_return;
    }
    if (m_ports.toast)
        m_ports.toast(text(kDeleted));
    m_bus.fire(RefreshMeetingsEvent{});
    // Leaving is the last step: the page may be destroyed by it, and no member is touched
    // afterwards.
    if (m_ports.pop)
        m_ports.pop();
}

QCoro::Task<> MeetingDetailsScreen::addToSpace()
{
    auto alive = lifeGuard(this);
    // Spaces are fetched just while the manager's list is empty; once filled, it is reused by
    // later calls. An empty answer leaves it empty, so the next call asks again.
    if (m_manager.loadedSpaces.isEmpty()) {
        try {
            const SpacesResponse answer = co_await m_repository->fetchSpaces();
            if (!alive)
                co_return;
            m_manager.loadedSpaces = answer.spaces;
        } catch (...) {
            // the sheet shows what the manager has
        }
    }
    // The guard is tested again because a failed fetch skips the check inside the try block and
    // arrives here directly.
    if (!alive || !m_ports.pickSpace)
        co_return;
    const std::optional<QString> spaceId = co_await m_ports.pickSpace(m_meeting);
    if (!alive || !spaceId)
        co_return;
    // The repository call takes a list of meetings, so the single identifier is wrapped in one.
    const QStringList ids{m_meeting->id.value_or(QString())};
    const bool added = co_await m_repository->addMeetingsToSpace(ids, *spaceId);
    if (!alive)
        co_return;
    if (m_ports.toast)
        m_ports.toast(text(added ? kAddedToSpace : kFailed));
    // A refusal shows the failure toast and stops there; the refresh event is kept for an actual
    // change.
    if (added)
        m_bus.fire(RefreshMeetingsEvent{});
}

} // namespace mirel

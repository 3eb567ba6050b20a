/*
 * Runs the details page of one space: it loads the record through a SpaceDetailBloc, and keeps the
 * tab bar, the swipeable pages and the chat button in step. create builds the services, hands them
 * to the screen and calls start, which sends the first fetch; each bloc state then comes back
 * through onBlocState. Page changes come from a tab, from a swipe reported to pageMoved or from
 * jumpToPage, and all of them compare against m_page so that an update does not circle back.
 * Navigation, sheets and snacks go through the ports, which may be left empty.
 */
#include "presentation/spaces/space_details_screen.h"

#include "presentation/spaces/space_files_tab.h"
#include "presentation/spaces/space_form.h"
#include "presentation/spaces/space_meetings_tab.h"
#include "presentation/spaces/space_overview_tab.h"

#include "data/network/dio_api_client.h"
#include "data/repositories/spaces_repository.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "ground/wire/enum_table.h"
#include "presentation/chat/animated_chat_fab.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/tab_controller.h"

#include <QTimer>

#include <chrono>
#include <cmath>

namespace mirel {

namespace {

using Kind = SpaceDetailState::Kind;

constexpr std::chrono::milliseconds kOfflineSnackFor{3000};

std::string utf8(const QString &text) { return text.toStdString(); }

// Finished tasks without a value, for ports that are called after the engine has gone. They let
// the port lambdas stay ordinary functions that return a task.
QCoro::Task<std::optional<MoreItemEnum>> noAction() { co_return std::nullopt; }
QCoro::Task<std::optional<Space>> noSpace() { co_return std::nullopt; }

// The analytics name of tab `index`.
const char *tabName(int index)
{
    switch (index) {
    case SpaceDetailsScreen::kOverviewPage:
        return "overview";
    case SpaceDetailsScreen::kMeetingsPage:
        return "meetings";
    case SpaceDetailsScreen::kFilesPage:
        return "files";
    default:
        return "unknown";
    }
}

// An empty factory leaves the tab without a model, so the screen can also be built without its
// tabs.
QObject *make(const SpaceTabFactories::Factory &factory, QObject *parent)
{
    return factory ? factory(parent) : nullptr;
}

} // namespace

void showSpacesOfflineSnack(engine::Engine &engine)
{
    SnackBarMessenger::of(engine).show(QString::fromLatin1(kSpacesOfflineMessage), false, kOfflineSnackFor);
}

// The ports hold the engine and the router through QPointer, because a port may be called after
// either was destroyed. It then does nothing, or answers as if the user had dismissed the sheet.
SpaceDetailsPorts SpaceDetailsPorts::of(engine::Engine &engine, AppRouter &router)
{
    QPointer<engine::Engine> weak(&engine);
    QPointer<AppRouter> nav(&router);
    SpaceDetailsPorts ports;
    // The lambda only passes on another function's task, so its captures are not needed once it
    // has returned, even while the sheet is still open.
    ports.showMoreSheet = [weak]() -> QCoro::Task<std::optional<MoreItemEnum>> {
        if (!weak)
            return noAction();
        return showSpaceMoreSheet(*weak);
    };
    ports.showSpaceForm = [weak](std::optional<Space> space) -> QCoro::Task<std::optional<Space>> {
        if (!weak)
            return noSpace();
        return showCreateSpaceBottomSheet(*weak, std::move(space));
    };
    // Nobody awaits this navigation, so it is spawned and its failures go to the engine's uncaught
    // error sink.
    ports.openSpace = [weak, nav](const QString &spaceId, MoreItemEnum action) {
        if (weak && nav)
            spawn(navigateToSpaceDetails(*nav, spaceId, action), uncaughtErrorSink(*weak));
    };
    ports.openChat = [weak, nav](const QVariantMap &arguments) {
        if (weak && nav)
            spawn(nav->pushPage(QStringLiteral("MirelChatScreen"), arguments), uncaughtErrorSink(*weak));
    };
    ports.pop = [nav](const QVariant &value) {
        if (nav)
            nav->pop(value);
    };
    ports.offlineSnack = [weak](const QString &) {
        if (weak)
            showSpacesOfflineSnack(*weak);
    };
    return ports;
}

// The makers hold the engine and router as plain references, not as QPointer like the ports, so
// they must not be kept and called after either is gone.
SpaceTabFactories SpaceTabFactories::of(engine::Engine &engine, AppRouter &router, const QString &spaceId)
{
    // Called while the page is made: each maker runs at once, with the page as parent.
    SpaceTabFactories tabs;
    tabs.overview = [&engine, &router, spaceId](QObject *parent) -> QObject * {
        return SpaceOverviewTabModel::create(engine, router, spaceId, parent);
    };
    tabs.meetings = [&engine, &router, spaceId](QObject *parent) -> QObject * {
        return SpaceMeetingsTabModel::create(engine, router, spaceId, parent);
    };
    tabs.files = [&engine, &router, spaceId](QObject *parent) -> QObject * {
        return SpaceFilesTabModel::create(engine, router, spaceId, parent);
    };
    return tabs;
}

SpaceDetailsScreen::SpaceDetailsScreen(QString spaceId, std::optional<MoreItemEnum> more, SpacesRepository &repository,
                                       AppAnalytics &analytics, NetworkObserver &network, SpaceDetailsPorts ports,
                                       SpaceTabFactories tabs, ErrorSink errorSink, QObject *parent)
    : QObject(parent)
    , m_spaceId(std::move(spaceId))
    , m_more(more)
    , m_analytics(analytics)
    , m_network(network)
    , m_ports(std::move(ports))
    , m_errorSink(std::move(errorSink))
{
    // The member is passed because the errorSink parameter has already been moved from in the
    // initialiser list.
    m_bloc = new SpaceDetailBloc(repository, analytics, network, m_errorSink, this);
    m_tabs = new TabController(this);
    // One for each entry of tabLabels. selectTab and pageMoved take their range from this length,
    // so it has to be set before either runs.
    m_tabs->setLength(3);
    m_chatFab = new AnimatedChatFabState(
        QStringLiteral("space"), QStringLiteral("Chat with this space"),
        [this](const QVariantMap &arguments) {
            if (m_ports.openChat)
                m_ports.openChat(arguments);
        },
        chatFabLocation(0), this);
    m_overviewTab = make(tabs.overview, this);
    m_meetingsTab = make(tabs.meetings, this);
    m_filesTab = make(tabs.files, this);

    connect(m_bloc, &StateHolderBase::stateChanged, this, &SpaceDetailsScreen::onBlocState);
    // A tab moving on its own (a tap, the overview's add-meeting action) takes the pages along.
    connect(m_tabs, &TabController::indexChanged, this, [this] {
        // jumpToPage stores m_page before it moves the tab bar, so the index change it causes
        // finds both values equal and ends here instead of jumping again.
        if (m_tabs->indexIsChanging() && m_tabs->index() != m_page)
            jumpToPage(m_tabs->index());
    });
}

// As children these objects would be deleted by the QObject base, which runs only after the
// members, and with them the owned services, are destroyed. Deleting them here reverses that
// order; the tab controller and chat button are left to the base.
SpaceDetailsScreen::~SpaceDetailsScreen()
{
    // The tabs and the bloc go before the repository and network check they use.
    delete m_overviewTab.data();
    delete m_meetingsTab.data();
    delete m_filesTab.data();
    delete m_bloc;
}

SpaceDetailsScreen *SpaceDetailsScreen::create(engine::Engine &engine, AppRouter &router, const QString &spaceId,
                                               const QString &more)
{
    auto repository = std::make_unique<SpacesRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    std::unique_ptr<ConnectivityCheck> ownCheck;
    // A check registered with the engine is preferred and stays the engine's. Only without one is
    // a SystemConnectivity made; otherwise ownCheck stays null and adopt receives a null pointer.
    ConnectivityCheck *check = engine.objects().find<ConnectivityCheck>();
    if (!check) {
        ownCheck = std::make_unique<SystemConnectivity>();
        check = ownCheck.get();
    }
    auto network = std::make_unique<NetworkObserver>(*check);
    auto *screen = new SpaceDetailsScreen(spaceId, wire::enumFromName<MoreItemEnum>(more), *repository,
                                          AppAnalytics::of(engine), *network, SpaceDetailsPorts::of(engine, router),
                                          SpaceTabFactories::of(engine, router, spaceId), uncaughtErrorSink(engine));
    // The screen and its bloc already refer to these objects. Moving the unique_ptrs leaves the
    // objects where they are, so the references stay valid, but without this call they would
    // dangle when create returns.
    screen->adopt(std::move(repository), std::move(ownCheck), std::move(network));
    screen->m_tabs->setEngine(&engine);
    screen->start();
    return screen;
}

// Takes over the services that the constructor only received as references. A screen built
// directly through the constructor depends on its caller to keep them alive.
void SpaceDetailsScreen::adopt(std::unique_ptr<SpacesRepository> repository,
                               std::unique_ptr<ConnectivityCheck> connectivity, std::unique_ptr<NetworkObserver> network)
{
    m_ownedRepository = std::move(repository);
    m_ownedConnectivity = std::move(connectivity);
    m_ownedNetwork = std::move(network);
}

// The jump asked for by m_more is tried here and again after a load, because handleMoreItem does
// nothing until the page view is attached. The timer is bound to the screen, so it does not fire
// after the screen is deleted.
void SpaceDetailsScreen::start()
{
    m_bloc->add(FetchSpaceDetailRequested{m_spaceId});
    // After the view made the page's first frame.
    QTimer::singleShot(0, this, &SpaceDetailsScreen::handleMoreItem);
}

bool SpaceDetailsScreen::loaded() const { return m_bloc->state().kind == Kind::SpaceDetailLoaded; }
bool SpaceDetailsScreen::loading() const { return m_bloc->state().kind == Kind::SpaceDetailLoading; }
bool SpaceDetailsScreen::offline() const { return m_bloc->state().kind == Kind::SpacesDetailNoInternet; }

// Empty unless the record is loaded, so the title also goes blank while the space is fetched again
// after an edit or a retry.
QString SpaceDetailsScreen::title() const
{
    const auto &state = m_bloc->state();
    return loaded() && state.space ? state.space->name.value_or(QString()) : QString();
}

QString SpaceDetailsScreen::description() const
{
    const auto &state = m_bloc->state();
    return loaded() && state.space ? state.space->description.value_or(QString()) : QString();
}

QStringList SpaceDetailsScreen::tabLabels()
{
    return {QStringLiteral("Overview"), QStringLiteral("Meetings"), QStringLiteral("Files")};
}

QObject *SpaceDetailsScreen::chatFab() const { return m_chatFab; }

void SpaceDetailsScreen::log(const char *name, Json parameters)
{
    // The platform goes in first and the caller's parameters after it, so a parameter of the same
    // name would replace it.
    Json all = Json::object();
    all["platform"] = AppAnalytics::kPlatform;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        all[it.key()] = it.value();
    m_analytics.logEvent(std::string_view(name), all);
}

void SpaceDetailsScreen::onBlocState()
{
    const auto &state = m_bloc->state();
    if (state.kind == Kind::SpaceDetailLoaded) {
        const QString id = state.space ? state.space->id.value_or(QString()) : QString();
        // The record can load several times, after an edit or a retry, but the screen view is
        // counted once. The chat button below is updated on each load, since an edit may have
        // changed the name.
        if (!m_screenViewLogged) {
            m_screenViewLogged = true;
            m_analytics.logScreenView(QStringLiteral("SpaceDetails"), QStringLiteral("SpaceDetail"));
            log("space_detail_screen_viewed", Json{{"space_id", utf8(id)}});
        }
        m_chatFab->setSubject(title(), id);
    }
    emit stateChanged();
    if (state.kind == Kind::SpaceDetailLoaded && m_more)
        QTimer::singleShot(0, this, &SpaceDetailsScreen::handleMoreItem);
}

// Opens the page that belongs to the action the screen was opened with. Both chat and file lead to
// the files page; edit and remove leave the current page alone.
void SpaceDetailsScreen::handleMoreItem()
{
    if (!m_more || !m_pageViewAttached)
        return;
    switch (*m_more) {
    case MoreItemEnum::chat:
    case MoreItemEnum::file:
        jumpToPage(kFilesPage);
        break;
    case MoreItemEnum::meeting:
        jumpToPage(kMeetingsPage);
        break;
    case MoreItemEnum::edit:
    case MoreItemEnum::remove:
        break;
    }
}

// Moves pages and tab bar to `page`. The fields are set before anything is emitted, so listeners
// see the new page. From page 0, jumpToPage(2) stores 2, emits currentPageChanged and
// pageJumpRequested, then animates the tab bar if it is not at 2 yet. For the page already current
// only the jump request is sent, which puts a half-swiped view back in place.
void SpaceDetailsScreen::jumpToPage(int page)
{
    m_position = page;
    if (page != m_page) {
        m_page = page;
        emit currentPageChanged();
    }
    emit pageJumpRequested(page);
    // As after any page change, the tab bar follows.
    if (m_tabs->index() != page)
        m_tabs->animateTo(page);
}

// Pops with an empty value, whereas a finished removal in runMore pops with true; the page below
// can tell the two apart.
void SpaceDetailsScreen::goBack()
{
    if (m_ports.pop)
        m_ports.pop(QVariant());
}

void SpaceDetailsScreen::openMore()
{
    if (loaded())
        spawn(runMore(), m_errorSink);
}

QCoro::Task<> SpaceDetailsScreen::runMore()
{
    // Checked again because openMore tests the kind only, and the record itself is optional.
    if (!loaded() || !m_bloc->state().space)
        co_return;
    auto alive = lifeGuard(this);
    // A copy, because the bloc may emit another state while the sheet or form is open, which would
    // replace the record.
    const Space space = *m_bloc->state().space;
    const std::string spaceId = utf8(space.id.value_or(QString()));
    log("space_more_tap", Json{{"space_id", spaceId}});
    if (!m_ports.showMoreSheet)
        co_return;
    const std::optional<MoreItemEnum> action = co_await m_ports.showMoreSheet();
    // The screen may have been closed while the sheet was open, so the guard is tested before any
    // member is used. No action means that nothing was chosen.
    if (!alive || !action)
        co_return;
    log("space_more_action_selected", Json{{"space_id", spaceId}, {"action", utf8(wire::enumName(*action))}});
    // Chat, file and meeting open the space through the port with the chosen action and end here.
    // Edit and remove go on to the form below.
    switch (*action) {
    case MoreItemEnum::chat:
    case MoreItemEnum::file:
    case MoreItemEnum::meeting:
        if (m_ports.openSpace)
            m_ports.openSpace(space.id.value_or(QString()), *action);
        co_return;
    case MoreItemEnum::edit:
    case MoreItemEnum::remove:
        break;
    }
    if (!m_ports.showSpaceForm)
        co_return;
    // Edit and remove show the same form with the same record; the choice matters only for what
    // follows a result. After a removal the page closes, after an edit it loads the record again.
    const bool deleting = *action == MoreItemEnum::remove;
    std::optional<Space> shown = space;
    const std::optional<Space> result = co_await m_ports.showSpaceForm(std::move(shown));
    if (!alive || !result)
        co_return;
    if (deleting) {
        if (m_ports.pop)
            m_ports.pop(QVariant(true));
        co_return;
    }
    // A result without an id sends an empty string, which the bloc answers with its "Space ID is
    // required" error instead of a request.
    m_bloc->add(FetchSpaceDetailRequested{result->id.value_or(QString())});
}

void SpaceDetailsScreen::retry()
{
    // Asked before fetching, so that an offline retry shows just the snack and leaves the current
    // state as it is, without passing through loading.
    if (m_network.isOffline()) {
        if (m_ports.offlineSnack)
            m_ports.offlineSnack(QString::fromLatin1(kSpacesOfflineMessage));
        return;
    }
    m_bloc->add(FetchSpaceDetailRequested{m_spaceId});
}

// The tap is logged before the range check: with three tabs, index 3 is logged as "unknown" and
// then ignored.
void SpaceDetailsScreen::selectTab(int index)
{
    log("space_detail_tab_changed", Json{{"tab", tabName(index)}});
    if (index < 0 || index >= m_tabs->length())
        return;
    m_tabs->animateTo(index); // the pages jump with it
    // Needed when the tab bar was already at `index` but the pages were not; no index change then
    // reaches the handler set up in the constructor.
    if (m_page != index)
        jumpToPage(index);
}

// Moves only the tab bar; the indexChanged handler in the constructor brings the pages along.
void SpaceDetailsScreen::showMeetings() { m_tabs->animateTo(kMeetingsPage); }

// Until the view reports itself attached, handleMoreItem and onTabScroll do nothing.
void SpaceDetailsScreen::setPageViewAttached(bool attached)
{
    // A page view made again (after a reload) starts at the current page.
    m_pageViewAttached = attached;
}

// Follows the page view while it scrolls. The raw position is stored, and the nearest page is
// clamped to the tabs: with three tabs 1.4 gives 1, 1.5 gives 2, and an overscroll to 2.6 rounds
// to 3 and is cut to 2. A position that is not finite is dropped, as it cannot be rounded.
void SpaceDetailsScreen::pageMoved(qreal position, bool byUser)
{
    if (!std::isfinite(position))
        return;
    m_position = position;
    const int nearest = std::clamp(int(std::lround(position)), 0, m_tabs->length() - 1);
    if (nearest == m_page)
        return;
    m_page = nearest;
    emit currentPageChanged();
    // Only a swipe has to move the tab bar from here; a jump made by the program moves it in
    // jumpToPage.
    if (byUser && m_tabs->index() != nearest)
        m_tabs->animateTo(nearest);
}

void SpaceDetailsScreen::onTabScroll(qreal offset)
{
    if (!m_pageViewAttached)
        return;
    // Uses the last reported position rather than m_page, and counts a position that is not finite
    // as page 0. Scrolling on the files page does not reach the chat button.
    const long page = std::isfinite(m_position) ? std::lround(m_position) : 0;
    if (page == kOverviewPage || page == kMeetingsPage)
        m_chatFab->onUserScroll(offset);
}

} // namespace mirel

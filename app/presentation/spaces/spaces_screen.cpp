/*
 * Drives the spaces list page: it turns taps, scrolling and pulls into bloc events or calls
 * through the ports, and bloc states into the properties the view draws. Data comes back by one
 * path, since onState alone copies the bloc's list into m_spaces and picks the body. Actions that
 * may change the list don't edit it; they ask for the first page again. Flows that wait for a
 * sheet or another page run as coroutines and check that the model still exists before they touch
 * it again. Ports may be left unset, in which case the step is skipped.
 */
#include "presentation/spaces/spaces_screen.h"

#include "data/repositories/spaces_repository.h"
#include "data/services/meetings_manager.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/navigation.h"
#include "presentation/spaces/space_cards.h"
#include "presentation/spaces/space_form.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>
#include <QUuid>

namespace mirel {

namespace {

const char *const kOfflineText = "No internet, mirels are on standby. Try again.";
constexpr std::chrono::milliseconds kOfflineSnackFor{3000};

// A null space and one without an id both give an empty string, so callers can pass on a card's
// space unchecked.
QString idOf(const SpacePtr &space) { return space && space->id ? *space->id : QString(); }

} // namespace

// Binds the ports to the real engine and router. The router is held through a QPointer, so
// navigation after its destruction does nothing, while the engine is held as a plain pointer and
// must outlive the ports.
SpacesScreenPorts SpacesScreenPorts::of(engine::Engine &engine, AppRouter &router)
{
    SpacesScreenPorts p;
    engine::Engine *enginePtr = &engine;
    QPointer<AppRouter> routerRef(&router);
    const ErrorSink sink = uncaughtErrorSink(engine);
    // Shared with the lambda below, which keeps the observer alive for as long as any copy of
    // isOffline exists.
    auto network = std::make_shared<NetworkObserver>(engine.objects().get<ConnectivityCheck>());
    p.isOffline = [network] { return network->isOffline(); };
    p.showOfflineSnack = [enginePtr] {
        SnackBarMessenger::of(*enginePtr).show(QString::fromLatin1(kOfflineText), false, kOfflineSnackFor);
    };
    p.showSnack = [enginePtr](const QString &text) { showSnackBarInfo(*enginePtr, text); };
    p.showForm = [enginePtr](std::optional<Space> space) { return showCreateSpaceBottomSheet(*enginePtr, std::move(space)); };
    p.showMoreSheet = [enginePtr] { return showSpaceMoreSheet(*enginePtr); };
    p.confirmDelete = [enginePtr] { return confirmSpaceDelete(*enginePtr); };
    p.openSpace = [routerRef, sink](const QString &spaceId, std::optional<MoreItemEnum> action) {
        if (routerRef)
            spawn(navigateToSpaceDetails(*routerRef, spaceId, action), sink);
    };
    // Awaited by the caller instead of spawned like openSpace, because the list is fetched again
    // once this navigation completes.
    p.openAddMeetings = [routerRef](const QString &spaceId) -> QCoro::Task<> {
        if (!routerRef)
            co_return;
        (void)co_await navigateToSpaceAddMeetings(*routerRef, spaceId);
    };
    p.openChat = [routerRef, sink](const QVariantMap &arguments) {
        if (routerRef)
            spawn(routerRef->pushPage(QStringLiteral("MirelChatScreen"), arguments), sink);
    };
    p.newThreadId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    p.goBack = [routerRef] {
        if (routerRef)
            routerRef->pop();
    };
    return p;
}

// The base reads its values from `deps` before m_deps takes them over, and the bloc is built from
// m_deps because `deps` has been moved from by then. Keep that order when adding members.
SpacesScreenModel::SpacesScreenModel(SpacesScreenDeps deps, SpacesScreenPorts ports, QObject *parent)
    : BaseState(deps.lifecycle, deps.routes, deps.pageRoute, parent)
    , m_deps(std::move(deps))
    , m_ports(std::move(ports))
    , m_bloc(std::make_unique<SpacesBloc>(m_deps.repository, m_deps.network, m_deps.analytics, m_deps.manager,
                                         m_deps.uncaught))
{
    // Both connections are made before the first fetch, so its states and the cards they bring are
    // not missed.
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &SpacesScreenModel::onState);
    connect(this, &SpacesScreenModel::cardsChanged, this, [this] { m_cardModel.setRows(cards()); });
    fetch();
    m_deps.analytics.logScreenView(QStringLiteral("SpacesScreen"), QStringLiteral("Spaces"));
}

SpacesScreenModel::~SpacesScreenModel()
{
    // The bloc goes before the repository and connectivity it was made with.
    if (m_bloc)
        m_bloc->close();
    m_bloc.reset();
}

SpacesScreenModel *SpacesScreenModel::create(engine::Engine &engine, AppRouter &router, const Page &page)
{
    auto repository = std::make_unique<SpacesRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    auto network = std::make_unique<NetworkObserver>(engine.objects().get<ConnectivityCheck>());
    // A page shown as a sheet passes no route id to the base; other pages pass their own id.
    const std::optional<quint64> pageRoute =
        page.kind == Page::Kind::sheet ? std::nullopt : std::optional<quint64>(page.id);
    SpacesScreenDeps deps{*repository,
                          *network,
                          AppAnalytics::of(engine),
                          MeetingsManager::of(engine),
                          AppLifecycleSource::of(engine),
                          GlobalMembers::of(engine).routeObserver(),
                          pageRoute,
                          uncaughtErrorSink(engine)};
    auto *model = new SpacesScreenModel(std::move(deps), SpacesScreenPorts::of(engine, router));
    // The model already refers to both objects. Moving the unique_ptrs hands over ownership
    // without moving the objects themselves, so those references stay valid.
    model->m_ownRepository = std::move(repository);
    model->m_ownNetwork = std::move(network);
    return model;
}

QVariantList SpacesScreenModel::cards() const
{
    QVariantList out;
    for (const SpacePtr &space : m_spaces) {
        // A null space still yields an empty card, so card positions match the positions in
        // m_spaces that spaceAt looks up.
        QVariantMap card = space ? presentSpaceCard(*space).toVariantMap() : QVariantMap();
        if (space && space->id)
            card.insert(QStringLiteral("id"), *space->id);
        out << card;
    }
    return out;
}

void SpacesScreenModel::fetch() { m_bloc->add(SpacesFetchRequested{}); }

void SpacesScreenModel::onState()
{
    const SpacesState &state = m_bloc->state();
    // The outcome of a delete is told, not drawn: the page keeps what it showed.
    if (state.is<SpacesDeleteSuccess>()) {
        if (m_ports.showSnack)
            m_ports.showSnack(kDeleted);
        // The deleted space leaves the page through this new first page; m_spaces is not edited
        // here.
        fetch();
        return;
    }
    if (const auto *failed = state.as<SpaceDeleteFailed>()) {
        if (m_ports.showSnack)
            m_ports.showSnack(failed->message);
        return;
    }
    QString body;
    // Cleared for every drawn state; only a loaded state that is waiting for its next page sets it
    // again below.
    m_loadingMore = false;
    if (state.is<SpacesInitial>() || state.is<SpacesLoading>()) {
        body = QStringLiteral("shimmer");
    } else if (state.is<SpacesNoInternet>()) {
        body = QStringLiteral("offline");
    } else if (const auto *error = state.as<SpacesError>()) {
        body = QStringLiteral("error");
        m_errorMessage = error->message;
        logEvent(QStringLiteral("space_list_error"), Json{{"error_message", error->message.toStdString()}});
    } else if (const auto *loaded = state.as<SpacesLoaded>()) {
        // Starting or failing a later page emits the same spaces with another isLoadingMore, so
        // this comparison spares the view a rebuild of the cards. Loading and error states leave
        // m_spaces as it was.
        if (loaded->spaces != m_spaces) {
            m_spaces = loaded->spaces;
            emit cardsChanged();
        }
        m_loadingMore = loaded->isLoadingMore;
        body = m_spaces.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
    } else {
        body = QStringLiteral("none");
    }
    m_body = body;
    // A pull to refresh ends with the list or an error (or the offline view that replaces it).
    if (m_refreshing && (body == QLatin1String("list") || body == QLatin1String("empty") || body == QLatin1String("error")
                         || body == QLatin1String("offline")))
        setRefreshing(false);
    emit changed();
}

void SpacesScreenModel::setRefreshing(bool on)
{
    if (on == m_refreshing)
        return;
    m_refreshing = on;
    emit refreshingChanged();
}

void SpacesScreenModel::logEvent(const QString &name, Json parameters)
{
    Json all{{"platform", AppAnalytics::kPlatform}};
    // The given parameters are written over the common ones, so a "platform" among them would win.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        all[it.key()] = it.value();
    m_deps.analytics.logEvent(name, all);
}

// Gives null for an index outside the list, for instance -1 or 3 with three spaces, so a tap that
// arrives after the list has shrunk is ignored.
SpacePtr SpacesScreenModel::spaceAt(int index) const
{
    return index >= 0 && index < m_spaces.size() ? m_spaces[index] : nullptr;
}

void SpacesScreenModel::run(QCoro::Task<> task)
{
    // Without an error sink, an exception from the task is dropped.
    spawn(std::move(task), m_deps.uncaught ? m_deps.uncaught : ErrorSink([](std::exception_ptr) {}));
}

void SpacesScreenModel::create() { run(runCreate()); }

QCoro::Task<> SpacesScreenModel::runCreate()
{
    logEvent(QStringLiteral("space_action_create_tap"));
    if (m_ports.isOffline && m_ports.isOffline()) {
        if (m_ports.showOfflineSnack)
            m_ports.showOfflineSnack();
        co_return;
    }
    if (!m_ports.showForm)
        co_return;
    // The model can be destroyed while the form is open, so the guard is taken before the wait and
    // checked before fetch. A form closed without a result leaves the list alone.
    auto alive = lifeGuard(this);
    const std::optional<Space> result = co_await m_ports.showForm(std::nullopt);
    if (alive && result)
        fetch();
}

// While still offline this shows only the snack and keeps the offline view, with no shimmer in
// between.
void SpacesScreenModel::retryOffline()
{
    if (m_ports.isOffline && m_ports.isOffline()) {
        if (m_ports.showOfflineSnack)
            m_ports.showOfflineSnack();
        return;
    }
    fetch();
}

void SpacesScreenModel::retryError() { fetch(); }

void SpacesScreenModel::goBack()
{
    if (m_ports.goBack)
        m_ports.goBack();
}

// Returns whether a refresh has begun. After true, the refreshing flag stays set until onState
// sees a final body; after false it was never set.
bool SpacesScreenModel::refresh()
{
    logEvent(QStringLiteral("space_refresh"));
    if (m_ports.isOffline && m_ports.isOffline()) {
        if (m_ports.showOfflineSnack)
            m_ports.showOfflineSnack();
        return false;
    }
    // Set before the fetch, so that the state ending the refresh finds the flag on and can clear
    // it.
    setRefreshing(true);
    fetch();
    return true;
}

void SpacesScreenModel::scrolled(double offset, double maxExtent)
{
    const auto *loaded = m_bloc->state().as<SpacesLoaded>();
    // Scrolling reports many offsets, so the event is sent only near the end and while no later
    // page is under way. With a maxExtent of 2000, loading starts at 2000 minus kLoadMoreDistance.
    // The bloc checks the same two flags again.
    if (!loaded || !loaded->hasMore || loaded->isLoadingMore || offset < maxExtent - kLoadMoreDistance)
        return;
    logEvent(QStringLiteral("space_load_more"));
    m_bloc->add(SpacesLoadMoreRequested{});
}

void SpacesScreenModel::tapCard(int index)
{
    const SpacePtr space = spaceAt(index);
    if (!space)
        return;
    logEvent(QStringLiteral("space_card_tap"), Json{{"space_id", idOf(space).toStdString()}});
    // Set before navigating, so the manager already holds the tapped space when the page opens.
    m_deps.manager.currentSpace = space;
    if (m_ports.openSpace)
        m_ports.openSpace(idOf(space), std::nullopt);
}

void SpacesScreenModel::addMeeting(int index)
{
    if (const SpacePtr space = spaceAt(index))
        run(addMeetingsThenFetch(idOf(space)));
}

// Fetches again however the page was left, since it reports no result here. The id is taken by
// value because the coroutine outlives the call that started it.
QCoro::Task<> SpacesScreenModel::addMeetingsThenFetch(QString spaceId)
{
    if (!m_ports.openAddMeetings)
        co_return;
    auto alive = lifeGuard(this);
    co_await m_ports.openAddMeetings(spaceId);
    if (alive)
        fetch();
}

void SpacesScreenModel::more(int index)
{
    if (const SpacePtr space = spaceAt(index))
        run(runMore(space));
}

// Holds its own SpacePtr, so the chosen action applies to the tapped space even if the list is
// replaced while the sheet is open.
QCoro::Task<> SpacesScreenModel::runMore(SpacePtr space)
{
    logEvent(QStringLiteral("space_more_tap"), Json{{"space_id", idOf(space).toStdString()}});
    if (!m_ports.showMoreSheet)
        co_return;
    auto alive = lifeGuard(this);
    const std::optional<MoreItemEnum> action = co_await m_ports.showMoreSheet();
    if (!alive || !action)
        co_return;
    logEvent(QStringLiteral("space_more_action_selected"),
             Json{{"space_id", idOf(space).toStdString()}, {"action", wire::enumName(*action).toStdString()}});
    co_await runAction(*action, space);
}

// Carries out the choice from the more sheet. Nothing here touches the model after an awaited
// step, so the life checks inside those steps are enough.
QCoro::Task<> SpacesScreenModel::runAction(MoreItemEnum action, SpacePtr space)
{
    const QString spaceId = idOf(space);
    switch (action) {
    case MoreItemEnum::chat:
        if (m_ports.openChat) {
            // Each choice of chat asks for a new thread id, so it does not continue an earlier
            // thread.
            const QString threadId = m_ports.newThreadId ? m_ports.newThreadId() : QString();
            m_ports.openChat({{QStringLiteral("chatType"), QStringLiteral("space")},
                              {QStringLiteral("threadId"), threadId},
                              {QStringLiteral("spaceId"), spaceId}});
        }
        break;
    case MoreItemEnum::file:
        if (m_ports.openSpace)
            m_ports.openSpace(spaceId, MoreItemEnum::file);
        break;
    case MoreItemEnum::meeting:
        co_await addMeetingsThenFetch(spaceId);
        break;
    case MoreItemEnum::edit:
        // The form gets a copy of the space, so edits reach the list only through the fetch that
        // follows a result.
        if (space)
            co_await editThenFetch(*space);
        break;
    case MoreItemEnum::remove:
        co_await confirmThenDelete(spaceId);
        break;
    }
}

QCoro::Task<> SpacesScreenModel::editThenFetch(Space space)
{
    if (!m_ports.showForm)
        co_return;
    auto alive = lifeGuard(this);
    const std::optional<Space> result = co_await m_ports.showForm(std::move(space));
    if (alive && result)
        fetch();
}

QCoro::Task<> SpacesScreenModel::confirmThenDelete(QString spaceId)
{
    if (!m_ports.confirmDelete)
        co_return;
    auto alive = lifeGuard(this);
    const bool confirmed = co_await m_ports.confirmDelete();
    // Only sends the event; the outcome comes back through onState, which shows the snack and, on
    // success, fetches the list.
    if (alive && confirmed)
        m_bloc->add(SpacesDeleteRequested{spaceId});
}

} // namespace mirel

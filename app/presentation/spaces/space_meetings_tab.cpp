/*
 * Turns what the user does on a space's meetings tab into bloc events, and each new bloc state
 * into the view name, the count line and the rows that QML reads. Navigation, the confirmation
 * sheet and the snack bar are reached through the ports, so only create() and the ports' factory
 * deal with the engine and the router. Flows that wait for the user run as spawned coroutines and
 * check that the model still exists before they use it again. A successful removal and a closed
 * add-meetings page both lead to a new fetch, not to an edit of the shown list.
 */
#include "presentation/spaces/space_meetings_tab.h"

#include "data/repositories/spaces_repository.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/constants/app_strings.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "presentation/spaces/space_cards.h"
#include "presentation/spaces/space_meetings_bloc.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>

namespace mirel {

QString spaceMeetingsCountText(qint64 totalMeetings)
{
    return AppStrings::spaces_meetings_in_this_space_count(totalMeetings);
}

// A meeting without a title puts an empty name into the subtitle.
SpaceMeetingDeleteConfirmation spaceMeetingDeleteConfirmation(const std::optional<QString> &meetingTitle)
{
    return {QStringLiteral("Delete this meeting?"),
            AppStrings::spaces_meeting_delete_subtitle(meetingTitle.value_or(QString())),
            QStringLiteral("Delete"), QStringLiteral("No")};
}

// The ports hold guarded pointers, which turn null when the router or engine is destroyed, so a
// port called late does nothing or gives an empty answer.
SpaceMeetingsTabPorts SpaceMeetingsTabPorts::of(engine::Engine &engine, AppRouter &router)
{
    SpaceMeetingsTabPorts p;
    QPointer<AppRouter> routerRef(&router);
    QPointer<engine::Engine> engineRef(&engine);
    p.confirmDelete = [engineRef](SpaceMeetingDeleteConfirmation texts) -> QCoro::Task<std::optional<bool>> {
        // The caller awaits the result, so a task is needed even without an engine. The small
        // coroutine called on the spot finishes with no answer, which confirmAndRemove() treats as
        // a dismissal.
        if (!engineRef)
            return []() -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; }();
        ConfirmationIcon icon;
        icon.svg = QStringLiteral("ic_delete");
        icon.size = QSizeF(40, 36);
        icon.tint = QColor(Qt::black);
        return showConfirmationOverlay(*engineRef, icon, texts.confirmText, texts.title, texts.subtitle, std::nullopt,
                                       texts.secondaryText);
    };
    p.openAddMeetings = [routerRef](QString spaceId) -> QCoro::Task<QVariant> {
        if (!routerRef)
            return []() -> QCoro::Task<QVariant> { co_return QVariant(); }();
        return navigateToSpaceAddMeetings(*routerRef, spaceId);
    };
    // The caller doesn't wait for this navigation, so what it throws goes to the captured sink.
    p.openMeeting = [routerRef, sink = uncaughtErrorSink(engine)](const QString &meetingId) {
        if (routerRef)
            spawn(navigateToNewDashboardScreen(*routerRef, meetingId), sink);
    };
    p.showSnack = [engineRef](const QString &message) {
        if (engineRef)
            SnackBarMessenger::of(*engineRef).show(message, false, std::chrono::milliseconds(3000));
    };
    p.goBack = [routerRef] {
        if (routerRef)
            routerRef->pop();
    };
    // Without the engine the system clock steps in, so the port still returns a time.
    p.now = [engineRef] { return engineRef ? engine::clockOf(*engineRef).now() : QDateTime::currentDateTime(); };
    p.errors = uncaughtErrorSink(engine);
    return p;
}

SpaceMeetingsTabModel::SpaceMeetingsTabModel(SpacesRepository &repository, NetworkObserver &network,
                                             AppAnalytics &analytics, SpaceMeetingsTabPorts ports, QString spaceId,
                                             QObject *parent)
    : QObject(parent)
    , m_network(&network)
    , m_ports(std::move(ports))
    , m_spaceId(std::move(spaceId))
    , m_bloc(std::make_unique<SpaceMeetingsBloc>(repository, network, analytics))
{
    // Connected before the first event goes out, so that follow() can't miss a state change.
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &SpaceMeetingsTabModel::follow);
    m_bloc->add(SpaceMeetingFetchRequested{m_spaceId});
}

// Members are destroyed only after this body, so the bloc is closed while everything it refers to
// still exists.
SpaceMeetingsTabModel::~SpaceMeetingsTabModel() { m_bloc->close(); }

SpaceMeetingsTabModel *SpaceMeetingsTabModel::create(engine::Engine &engine, AppRouter &router, const QString &spaceId,
                                                     QObject *parent)
{
    auto repository = std::make_unique<SpacesRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    auto network = std::make_unique<NetworkObserver>(ServiceLocator::of(engine).get<ConnectivityCheck>());
    auto *model = new SpaceMeetingsTabModel(*repository, *network, AppAnalytics::of(engine),
                                            SpaceMeetingsTabPorts::of(engine, router), spaceId, parent);
    // The model and its bloc already hold references to both objects, so ownership has to move in
    // before this function returns. Moving a unique_ptr leaves the object in place, which keeps
    // those references valid. Both members are declared ahead of m_bloc and are therefore
    // destroyed after it.
    model->m_ownRepository = std::move(repository);
    model->m_ownNetwork = std::move(network);
    return model;
}

// The two removal outcomes leave early, so m_shown and m_view keep their values and QML is told
// nothing. The other states clear m_shown first, which empties countText() and rows() unless a
// list has been loaded.
void SpaceMeetingsTabModel::follow()
{
    const SpaceMeetingsState &state = m_bloc->state();
    if (state.is<SpaceMeetingDeleteSuccess>()) {
        m_bloc->add(SpaceMeetingFetchRequested{m_spaceId});
        return;
    }
    if (state.is<SpaceMeetingDeleteFailed>())
        return;
    m_shown.reset();
    if (state.is<SpaceMeetingLoading>()) {
        m_view = QStringLiteral("loading");
    } else if (state.is<SpacesMeetingNoInternet>()) {
        m_view = QStringLiteral("offline");
    } else if (const auto *loaded = state.as<SpaceMeetingLoaded>()) {
        m_shown = loaded->response;
        // The rows received decide between the two views, not totalMeetings, which only feeds the
        // count line.
        m_view = loaded->response.meetings.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
    } else {
        m_view = QStringLiteral("none");
    }
    // Offline, empty and none clear the row model here, because rows() is then empty. Doing the
    // same while loading would turn a reload from 5 rows to 4 into 4 new rows instead of one
    // removal.
    if (m_view != QLatin1String("loading"))
        m_rowModel.setRows(rows());
    emit changed();
}

QString SpaceMeetingsTabModel::countText() const
{
    return m_shown ? spaceMeetingsCountText(m_shown->totalMeetings) : QString();
}

QVariantList SpaceMeetingsTabModel::rows() const
{
    QVariantList out;
    if (!m_shown)
        return out;
    // Read once, so that all cards are dated against the same moment.
    const QDateTime now = m_ports.now ? m_ports.now() : QDateTime::currentDateTime();
    for (const RecentMeetingOverview &meeting : m_shown->meetings)
        out.append(presentSpaceMeetingCard(meeting, now).toVariantMap());
    return out;
}

void SpaceMeetingsTabModel::refresh() { m_bloc->add(SpaceMeetingFetchRequested{m_spaceId}); }

void SpaceMeetingsTabModel::retry()
{
    if (m_network->isOffline()) {
        if (m_ports.showSnack)
            m_ports.showSnack(kSpacesOfflineSnack);
        return;
    }
    m_bloc->add(SpaceMeetingFetchRequested{m_spaceId});
}

void SpaceMeetingsTabModel::goBack()
{
    if (m_ports.goBack)
        m_ports.goBack();
}

void SpaceMeetingsTabModel::addMeeting() { spawn(openAddMeetingsAndReload(), m_ports.errors); }

void SpaceMeetingsTabModel::addFirstMeeting()
{
    if (m_network->isOffline()) {
        if (m_ports.showSnack)
            m_ports.showSnack(kSpacesOfflineSnack);
        return;
    }
    addMeeting();
}

void SpaceMeetingsTabModel::openMeeting(int row)
{
    // The row comes from the view and may not fit the current list: row 2 is out of range once a
    // reload leaves two meetings, and m_shown is unset while loading.
    if (!m_shown || row < 0 || row >= m_shown->meetings.size())
        return;
    if (m_ports.openMeeting)
        m_ports.openMeeting(m_shown->meetings[row].id);
}

void SpaceMeetingsTabModel::removeMeeting(int row)
{
    if (!m_shown || row < 0 || row >= m_shown->meetings.size())
        return;
    const RecentMeetingOverview &meeting = m_shown->meetings[row];
    // The coroutine takes the id and title by value, because m_shown, where they live, can be
    // replaced while the sheet is open.
    spawn(confirmAndRemove(meeting.id, meeting.title), m_ports.errors);
}

QCoro::Task<> SpaceMeetingsTabModel::confirmAndRemove(QString meetingId, std::optional<QString> title)
{
    auto alive = lifeGuard(this);
    if (!m_ports.confirmDelete)
        co_return;
    const std::optional<bool> answer = co_await m_ports.confirmDelete(spaceMeetingDeleteConfirmation(title));
    // The model may have gone during the wait, so alive is tested first. An empty optional also
    // compares unequal to true, so a dismissed sheet stops here just as "No" does.
    if (!alive || answer != true)
        co_return;
    // The list isn't touched here; follow() fetches it again once the bloc reports
    // SpaceMeetingDeleteSuccess.
    m_bloc->add(SpaceMeetingDeleteRequested{m_spaceId, meetingId});
}

QCoro::Task<> SpaceMeetingsTabModel::openAddMeetingsAndReload()
{
    auto alive = lifeGuard(this);
    if (!m_ports.openAddMeetings)
        co_return;
    // Whatever the page answers (true after an add, nothing on back), the list loads again.
    co_await m_ports.openAddMeetings(m_spaceId);
    // m_bloc and m_spaceId belong to the model and must not be read if it was destroyed while the
    // page was open.
    if (!alive)
        co_return;
    m_bloc->add(SpaceMeetingFetchRequested{m_spaceId});
}

} // namespace mirel

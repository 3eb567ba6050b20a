/*
 * Presents the add-meetings page: each bloc state that carries a list, recent meetings or search
 * results, is turned into rows with a tick and a ready-made card. The user's actions go to the
 * bloc directly or through the driver, which handles search text and scrolling, and their results
 * come back through follow(). That method updates the rows, closes the page once the add has gone
 * through, and then announces the change. Row updates are kept as small as possible so that the
 * view does not lose its place.
 */
#include "presentation/spaces/space_add_meetings.h"

#include "data/repositories/spaces_repository.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/constants/app_strings.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/di/service_locator.h"
#include "presentation/navigation/app_router.h"
#include "presentation/spaces/space_add_meetings_driver.h"
#include "presentation/spaces/space_cards.h"
#include "presentation/spaces/space_meetings_bloc.h"

#include <QPointer>

namespace mirel {

namespace {

// A recent meeting drawn with the space's meeting card (it has no TL;DR).
RecentMeetingOverview asOverview(const UpcomingMeetingItem &item)
{
    RecentMeetingOverview o;
    o.id = item.id;
    o.title = item.summary;
    // An empty time is left unset, because the overview's times are optional.
    if (!item.startTime.isEmpty())
        o.startTime = item.startTime;
    if (!item.endTime.isEmpty())
        o.endTime = item.endTime;
    o.attendees = item.attendees;
    o.meetingType = item.meetingType;
    return o;
}

} // namespace

void SpaceAddMeetingRows::update(QList<Row> rows)
{
    // The new list extends the old one only if every shown id is still at its position. From [a,
    // b], the list [a, b, c] extends, while [a, c] and the shorter [a] do not and cause a reset.
    bool extends = rows.size() >= m_rows.size();
    for (qsizetype i = 0; extends && i < m_rows.size(); ++i)
        extends = rows[i].id == m_rows[i].id;
    if (!extends) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    const qsizetype shown = m_rows.size();
    // Kept rows are compared by tick alone, and a signal goes out just for those that differ.
    for (qsizetype i = 0; i < shown; ++i) {
        if (rows[i].ticked != m_rows[i].ticked) {
            m_rows[i].ticked = rows[i].ticked;
            const QModelIndex at = index(int(i));
            emit dataChanged(at, at);
        }
    }
    // The insert range is inclusive: with 2 rows shown and 5 given, it is 2 to 4. Without new rows
    // there is no valid range, hence the check. A first list arrives here too, since anything
    // extends an empty one.
    if (rows.size() > shown) {
        beginInsertRows({}, int(shown), int(rows.size() - 1));
        for (qsizetype i = shown; i < rows.size(); ++i)
            m_rows.append(std::move(rows[i]));
        endInsertRows();
    }
}

QVariant SpaceAddMeetingRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::UserRole + 1: return row.id;
    case Qt::UserRole + 2: return row.ticked;
    case Qt::UserRole + 3: return row.card;
    default: return {};
    }
}

QHash<int, QByteArray> SpaceAddMeetingRows::roleNames() const
{
    // The numbers must match the cases in data(); the view's delegates find the roles by these
    // names.
    return {{Qt::UserRole + 1, "meetingId"}, {Qt::UserRole + 2, "ticked"}, {Qt::UserRole + 3, "card"}};
}

QString addMeetingsLabel(qsizetype ticked)
{
    if (ticked <= 0)
        return QStringLiteral("Add meeting");
    return AppStrings::spaces_add_count_to_meeting(ticked);
}

SpaceAddMeetingsPorts SpaceAddMeetingsPorts::of(engine::Engine &engine, AppRouter &router)
{
    SpaceAddMeetingsPorts p;
    // The ports can outlive both objects. Guarded pointers make close do nothing once the router
    // is gone and let now fall back to the system clock without the engine.
    QPointer<AppRouter> routerRef(&router);
    QPointer<engine::Engine> engineRef(&engine);
    p.close = [routerRef](const QVariant &value) {
        if (routerRef)
            routerRef->pop(value);
    };
    p.now = [engineRef] { return engineRef ? engine::clockOf(*engineRef).now() : QDateTime::currentDateTime(); };
    return p;
}

SpaceAddMeetingsModel::SpaceAddMeetingsModel(SpacesRepository &repository, NetworkObserver &network,
                                             AppAnalytics &analytics, Clock &clock, SpaceAddMeetingsPorts ports,
                                             QString spaceId, QObject *parent)
    : QObject(parent)
    , m_ports(std::move(ports))
    , m_spaceId(std::move(spaceId))
    , m_bloc(std::make_unique<SpaceMeetingsBloc>(repository, network, analytics))
{
    // Must come before the driver is made, because the driver's constructor already asks the bloc
    // for the recent meetings.
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &SpaceAddMeetingsModel::follow);
    m_driver = std::make_unique<SpaceAddMeetingsDriver>(*m_bloc, clock, m_spaceId);
    connect(m_driver.get(), &SpaceAddMeetingsDriver::searchTextChanged, this, &SpaceAddMeetingsModel::searchTextChanged);
}

SpaceAddMeetingsModel::~SpaceAddMeetingsModel()
{
    // The driver goes first, which cancels a pending search that would otherwise add an event to
    // the bloc. The bloc itself is destroyed with the members, ahead of the repository and network
    // observer, which are declared before it.
    m_driver.reset();
    m_bloc->close();
}

SpaceAddMeetingsModel *SpaceAddMeetingsModel::create(engine::Engine &engine, AppRouter &router, const QString &spaceId,
                                                     QObject *parent)
{
    auto repository = std::make_unique<SpacesRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    auto network = std::make_unique<NetworkObserver>(ServiceLocator::of(engine).get<ConnectivityCheck>());
    auto *model = new SpaceAddMeetingsModel(*repository, *network, AppAnalytics::of(engine), engine::clockOf(engine),
                                            SpaceAddMeetingsPorts::of(engine, router), spaceId, parent);
    // The model already holds references to both objects. Moving the unique_ptr changes the owner
    // but not the object's address, so those references stay valid.
    model->m_ownRepository = std::move(repository);
    model->m_ownNetwork = std::move(network);
    return model;
}

void SpaceAddMeetingsModel::follow()
{
    // Rows stay as they were while a state without a list shows.
    if (const auto *meetings = shownMeetings()) {
        const MeetingSelection ticks = selectionOf(m_bloc->state());
        // Read once per update, so all cards are dated against the same moment. The port may be
        // unset, and calling an empty std::function would throw.
        const QDateTime now = m_ports.now ? m_ports.now() : QDateTime::currentDateTime();
        QList<SpaceAddMeetingRows::Row> rows;
        rows.reserve(meetings->size());
        for (const UpcomingMeetingItem &item : *meetings)
            rows.append({item.id, ticks.contains(item.id), presentSpaceMeetingCard(asOverview(item), now).toVariantMap()});
        m_rows->update(std::move(rows));
    }
    if (m_bloc->state().is<SelectedMeetingIdsCollected>() && !m_closed) {
        // Set before the port is called, so a further notification in the same state cannot close
        // a second page.
        m_closed = true;
        if (m_ports.close)
            m_ports.close(QVariant(true));
    }
    emit changed();
}

const QList<UpcomingMeetingItem> *SpaceAddMeetingsModel::shownMeetings() const
{
    // The result points into the bloc's current state; use it at once and do not keep it across a
    // state change.
    if (const auto *list = m_bloc->state().as<UpcomingMeetingLoaded>())
        return &list->meetings;
    if (const auto *found = m_bloc->state().as<MeetingSearchLoaded>())
        return &found->results;
    return nullptr;
}

QString SpaceAddMeetingsModel::view() const
{
    if (m_bloc->state().is<SpaceMeetingLoading>())
        return QStringLiteral("loading");
    return shownMeetings() ? QStringLiteral("list") : QStringLiteral("none");
}

bool SpaceAddMeetingsModel::loadingMore() const
{
    // Search results carry no paging flag here, so during a search this is false.
    const auto *list = m_bloc->state().as<UpcomingMeetingLoaded>();
    return list && list->isLoadingMore;
}

int SpaceAddMeetingsModel::tickedCount() const { return int(selectionOf(m_bloc->state()).size()); }

QString SpaceAddMeetingsModel::searchText() const { return m_driver->searchText(); }

void SpaceAddMeetingsModel::setSearchText(const QString &text) { m_driver->setSearchText(text); }

void SpaceAddMeetingsModel::toggle(const QString &meetingId) { m_bloc->add(MeetingSelectionToggled{meetingId}); }

// This only sends the request; the page closes later, when follow() sees the collected state.
void SpaceAddMeetingsModel::add() { m_bloc->add(AddSelectedMeetingsRequested{m_spaceId}); }

void SpaceAddMeetingsModel::clearSearch() { m_driver->clearSearch(); }

void SpaceAddMeetingsModel::listScrolled(double offset, double maxOffset) { m_driver->listScrolled(offset, maxOffset); }

void SpaceAddMeetingsModel::goBack()
{
    if (m_ports.close)
        m_ports.close(QVariant());
}

} // namespace mirel

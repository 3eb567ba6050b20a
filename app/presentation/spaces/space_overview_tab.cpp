/*
 * Turns the bloc's overview answer for one space into the values the tab draws: which face to
 * show, the momentum block, up to three board sections and the first recent meetings. The model
 * keeps no copy of the answer. Its getters for this data read the bloc's current state through
 * loadedOverview() and return empty values while no overview is loaded. A state change of the bloc
 * is passed straight on as changed(). The three expanded flags are view state of the model itself,
 * flipped by toggleSection(). Relative times are worked out against the given clock whenever a
 * getter runs.
 */
#include "presentation/spaces/space_overview_tab.h"

#include "data/network/dio_api_client.h"
#include "data/repositories/spaces_repository.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/constants/app_strings.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/date_utils.h"
#include "ground/utils/iso_date_time.h"
#include "presentation/navigation/navigation.h"
#include "presentation/spaces/space_cards.h"
#include "presentation/spaces/space_detail_bloc.h"

#include <QPointer>

namespace mirel {

namespace {

using Kind = SpaceDetailState::Kind;

// Stands in for a missing owner as well as a missing date.
const QString kNotAvailable = QStringLiteral("NA");

QString dateOrNa(const std::optional<QString> &meetingDate, const QDateTime &now)
{
    return meetingDate ? toFriendlyDate(*meetingDate, now) : kNotAvailable;
}

// The unit is passed in the singular and gets a plain "s" for other counts: 1 and "hour" give "1
// hour ago", 3 and "hour" give "3 hours ago".
QString countPhrase(qint64 count, const char *unit)
{
    const QString name = QString::fromLatin1(unit);
    return count == 1 ? QStringLiteral("1 ") + name + QStringLiteral(" ago")
                      : QString::number(count) + u' ' + name + QStringLiteral("s ago");
}

// One board section as the view draws it; nothing for an empty list.
template <class Item, class Detail>
void appendSection(QVariantList &out, const char *key, const char *title, const char *icon,
                   const QList<Item> &items, bool expanded, Detail detail)
{
    // A section without items is left out completely, heading included.
    if (items.isEmpty())
        return;
    // The cut is made here, so the view receives only the rows to draw. The type is spelled out
    // because std::min needs both arguments to have the same type.
    const qsizetype shown = expanded ? items.size() : std::min<qsizetype>(items.size(), SpaceOverviewTabModel::kCollapsedCount);
    QVariantList rows;
    for (qsizetype i = 0; i < shown; ++i)
        rows.append(QVariantMap{{QStringLiteral("title"), items[i].title.value_or(QString())},
                                {QStringLiteral("detail"), detail(items[i])}});
    // This goes by the full count and not by expanded, so an open section still offers "View
    // less". A list of exactly kCollapsedCount items has no toggle, since both forms would show
    // the same rows.
    const bool toggle = items.size() > SpaceOverviewTabModel::kCollapsedCount;
    out.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("title"), QString::fromLatin1(title)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("rows"), rows},
                           {QStringLiteral("showToggle"), toggle},
                           {QStringLiteral("toggleText"), expanded ? QStringLiteral("View less") : QStringLiteral("View all")},
                           {QStringLiteral("expanded"), expanded}});
}

} // namespace

// An answer without a payload counts as available: face() then says "sections" while sections()
// and recentMeetings() are empty. Only a payload whose four lists are all empty leads to the
// "empty" face.
bool isOverviewAvailable(const SpaceOverviewResponse &overview)
{
    if (!overview.spaceOverview)
        return true;
    const SpaceOverviewPayload &p = *overview.spaceOverview;
    return !(p.executionBoard.isEmpty() && p.decisions.isEmpty() && p.risksOpenQuestions.isEmpty()
             && p.recentMeetings.isEmpty());
}

std::optional<QString> relativeTimeSince(const std::optional<QString> &timestamp, const QDateTime &now)
{
    if (!timestamp)
        return std::nullopt;
    const std::optional<QDateTime> at = parseIsoDateTime(*timestamp);
    // A timestamp that can't be parsed ends like a missing one, and momentum() then leaves its
    // "lastUpdated" text empty.
    if (!at || !at->isValid() || !now.isValid())
        return std::nullopt;
    const qint64 seconds = at->secsTo(now);
    // A timestamp ahead of now gives a negative number and lands here too: 5 seconds in the future
    // is -5, so "just now".
    if (seconds < 60)
        return QStringLiteral("just now");
    // Each division drops the remainder, so ages are rounded down: 7140 seconds are 119 minutes,
    // 119 / 60 is 1, and the text is "1 hour ago".
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return countPhrase(minutes, "minute");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return countPhrase(hours, "hour");
    const qint64 days = hours / 24;
    if (days < 30)
        return countPhrase(days, "day");
    // A month counts as 30 days and a year as 365. So 59 days give "1 month ago" and 364 days give
    // "12 months ago", while day 365 is the first to read "1 year ago". The limits keep each count
    // at 1 or more.
    if (days < 365)
        return countPhrase(days / 30, "month");
    return countPhrase(days / 365, "year");
}

// With neither owner nor date the line reads "Owner: NA • Due: NA".
QString executionBoardDetailLine(const ExecutionBoardItem &item, const QDateTime &now)
{
    return QStringLiteral("Owner: ") + item.owner.value_or(kNotAvailable) + QStringLiteral(" \u2022 ")
        + dueDetailLine(item.meetingDate, now);
}

// Used alone for decisions and risks and as the tail of the execution board line, so a change of
// wording here shows in all three sections.
QString dueDetailLine(const std::optional<QString> &meetingDate, const QDateTime &now)
{
    return QStringLiteral("Due: ") + dateOrNa(meetingDate, now);
}

SpaceOverviewTabPorts SpaceOverviewTabPorts::of(engine::Engine &engine, AppRouter &router)
{
    SpaceOverviewTabPorts p;
    QPointer<AppRouter> routerRef(&router);
    p.openMeeting = [routerRef, sink = uncaughtErrorSink(engine)](const QString &meetingId) {
        // The guarded pointer is null once the router is destroyed, and the tap then does nothing.
        // Nobody awaits the navigation, so its errors go to the sink.
        if (routerRef)
            spawn(navigateToNewDashboardScreen(*routerRef, meetingId), sink);
    };
    return p;
}

// What create() makes for the model and the model keeps.
struct SpaceOverviewTabModel::Owned {
    // Both objects are built in one step before the model, because the model's constructor needs
    // references to them.
    explicit Owned(engine::Engine &engine)
        : repository(ServiceLocator::of(engine).get<ApiClient>())
        , network(ServiceLocator::of(engine).get<ConnectivityCheck>())
    {
    }
    SpacesRepositoryImpl repository;
    NetworkObserver network;
};

SpaceOverviewTabModel::SpaceOverviewTabModel(SpacesRepository &repository, AppAnalytics &analytics,
                                             NetworkObserver &network, const Clock &clock,
                                             SpaceOverviewTabPorts ports, QString spaceId, ErrorSink errorSink,
                                             QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_ports(std::move(ports))
    , m_spaceId(std::move(spaceId))
    , m_bloc(std::make_unique<SpaceDetailBloc>(repository, analytics, network, std::move(errorSink)))
{
    // Signal is connected to signal, and before the first event is added, so that no state change
    // goes by unannounced.
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &SpaceOverviewTabModel::changed);
    m_bloc->add(SpaceOverviewFetchRequested{m_spaceId});
}

// Delegates with references into *owned and takes the pointer over only afterwards. The order
// matters: owned must keep the object alive while the other constructor runs. Moving the pointer
// later doesn't move the object, so the references in use stay valid.
SpaceOverviewTabModel::SpaceOverviewTabModel(std::unique_ptr<Owned> owned, const Clock &clock,
                                             SpaceOverviewTabPorts ports, QString spaceId, ErrorSink errorSink,
                                             QObject *parent, AppAnalytics &analytics)
    : SpaceOverviewTabModel(owned->repository, analytics, owned->network, clock, std::move(ports),
                            std::move(spaceId), std::move(errorSink), parent)
{
    m_owned = std::move(owned);
}

SpaceOverviewTabModel::~SpaceOverviewTabModel()
{
    // Done in the body, while the members still exist, so the bloc is closed before an owned
    // repository and network are destroyed.
    m_bloc->close();
}

SpaceOverviewTabModel *SpaceOverviewTabModel::create(engine::Engine &engine, AppRouter &router,
                                                     const QString &spaceId, QObject *parent)
{
    // With a parent, Qt's object tree deletes the model; without one that is left to the caller.
    return new SpaceOverviewTabModel(std::make_unique<Owned>(engine), clockOf(engine),
                                     SpaceOverviewTabPorts::of(engine, router), spaceId,
                                     uncaughtErrorSink(engine), parent, AppAnalytics::of(engine));
}

QObject *SpaceOverviewTabModel::blocObject() const
{
    return m_bloc.get();
}

// The pointer leads into the bloc's own state, so use it at once and don't keep it across a state
// change or a wait. It is null unless the kind is SpaceOverviewLoaded and an overview is really
// there.
const SpaceOverviewResponse *SpaceOverviewTabModel::loadedOverview() const
{
    const SpaceDetailState &s = m_bloc->state();
    return s.kind == Kind::SpaceOverviewLoaded && s.overview ? &*s.overview : nullptr;
}

QString SpaceOverviewTabModel::face() const
{
    const Kind kind = m_bloc->state().kind;
    if (kind == Kind::SpaceOverviewLoading)
        return QStringLiteral("loading");
    if (const SpaceOverviewResponse *o = loadedOverview())
        return isOverviewAvailable(*o) ? QStringLiteral("sections") : QStringLiteral("empty");
    // Reached for any other kind, and also for a loaded kind that carries no overview.
    return QStringLiteral("none");
}

QVariantMap SpaceOverviewTabModel::momentum() const
{
    const SpaceOverviewResponse *o = loadedOverview();
    if (!o)
        return {};
    const std::optional<SpaceMomentOverview> &moment = o->spaceMoment;
    // A missing moment and a moment without these values end the same way, as empty optionals, and
    // presentMomentumBar() is called in both cases. So a loaded overview gives all three keys,
    // while without one the whole map is empty.
    const std::optional<double> bar = moment ? moment->momentumBar : std::nullopt;
    const std::optional<QString> status = moment ? moment->momentumStatus : std::nullopt;
    const std::optional<QString> since = relativeTimeSince(o->lastUpdatedAt, m_clock.now());
    return {{QStringLiteral("bar"), presentMomentumBar(bar, status).toVariantMap()},
            {QStringLiteral("lastUpdated"), since ? AppStrings::spaces_overview_last_updated_ago(*since) : QString()},
            {QStringLiteral("drivers"), moment ? QStringList(moment->drivers) : QStringList()}};
}

QVariantList SpaceOverviewTabModel::sections() const
{
    QVariantList out;
    const SpaceOverviewResponse *o = loadedOverview();
    if (!o || !o->spaceOverview)
        return out;
    const SpaceOverviewPayload &p = *o->spaceOverview;
    // One time for the three sections, so their dates can't disagree around midnight. The lambdas
    // below may hold it by reference because appendSection() calls them before it returns.
    const QDateTime now = m_clock.now();
    // The keys "executionBoard", "decisions" and "risks" are the ones toggleSection() compares
    // with, so change them in both places. The order of the calls is the order of the sections.
    appendSection(out, "executionBoard", "Execution board", "check-done-01", p.executionBoard,
                  m_executionBoardExpanded,
                  [&now](const ExecutionBoardItem &item) { return executionBoardDetailLine(item, now); });
    appendSection(out, "decisions", "Latest decisions", "check_heart", p.decisions, m_decisionsExpanded,
                  [&now](const OverviewItem &item) { return dueDetailLine(item.meetingDate, now); });
    appendSection(out, "risks", "Risks and open questions", "flag", p.risksOpenQuestions, m_risksExpanded,
                  [&now](const RiskOpenQuestionItem &item) { return dueDetailLine(item.meetingDate, now); });
    return out;
}

QVariantList SpaceOverviewTabModel::recentMeetings() const
{
    QVariantList out;
    const SpaceOverviewResponse *o = loadedOverview();
    if (!o || !o->spaceOverview)
        return out;
    const QDateTime now = m_clock.now();
    const QList<RecentMeetingOverview> &meetings = o->spaceOverview->recentMeetings;
    // Stops at kRecentMeetingCount or at the end of the list, whichever comes first;
    // openRecentMeeting() has to use the same limit.
    for (qsizetype i = 0; i < std::min<qsizetype>(meetings.size(), kRecentMeetingCount); ++i)
        out.append(presentSpaceMeetingCard(meetings[i], now).toVariantMap());
    return out;
}

void SpaceOverviewTabModel::toggleSection(const QString &key)
{
    bool *flag = key == QLatin1String("executionBoard") ? &m_executionBoardExpanded
        : key == QLatin1String("decisions")             ? &m_decisionsExpanded
        : key == QLatin1String("risks")                 ? &m_risksExpanded
                                                        : nullptr;
    // An unknown key changes nothing and sends no signal.
    if (!flag)
        return;
    *flag = !*flag;
    // The flags aren't part of the bloc's state, so the model has to announce this change itself.
    emit changed();
}

void SpaceOverviewTabModel::openRecentMeeting(int index)
{
    const SpaceOverviewResponse *o = loadedOverview();
    // The upper limit is the number of cards handed out, not the length of the list, so an index
    // is accepted only if recentMeetings() returns a card for it. Negative indexes are refused as
    // well.
    if (!o || !o->spaceOverview || index < 0 || index >= std::min<qsizetype>(o->spaceOverview->recentMeetings.size(), kRecentMeetingCount))
        return;
    if (m_ports.openMeeting)
        m_ports.openMeeting(o->spaceOverview->recentMeetings[index].id);
}

} // namespace mirel

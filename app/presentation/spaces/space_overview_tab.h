#pragma once
// The overview tab of a space page: the space's momentum card, its execution board, latest
// decisions, risks and open questions, and its most recent meetings, from the space's overview.
// The model owns its own SpaceDetailBloc and asks for the overview once, when it is made; the
// view (qml/pages/spaces/SpaceOverviewTab.qml) draws what the properties below say.
//
//   auto *tab = SpaceOverviewTabModel::create(engine, router, spaceId, parent);
//   tab->face();          // "loading", then "sections", "empty" or "none"
//   tab->toggleSection(u"executionBoard"_s);   // "View all" / "View less"
//
// Faces: the overview loading shows placeholders; a loaded overview shows the sections unless it
// is known to hold nothing (see isOverviewAvailable), which shows the empty state; anything else
// (a failed request included) shows nothing, and the request is not repeated by this model.

#include "ground/records/spaces.h"
#include "presentation/abstract/state_holder.h"
#include "presentation/navigation/app_router.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}

class AppAnalytics;
class Clock;
class NetworkObserver;
class SpaceDetailBloc;
class SpacesRepository;

// False only when the overview carries its payload and all four of its lists are empty; an
// overview without a payload counts as available (its sections are then all empty).
bool isOverviewAvailable(const SpaceOverviewResponse &overview);

// The time from `timestamp` to `now` as an English phrase: "just now" under a minute (or for a
// time ahead of now), then "1 minute ago", "5 hours ago", "3 days ago", "2 months ago" (30-day
// months), "1 year ago" (365-day years). Nothing for a missing text or one that is not an
// ISO 8601 date-time; a text without a zone designator is local time.
std::optional<QString> relativeTimeSince(const std::optional<QString> &timestamp, const QDateTime &now);

// The detail lines under a board item's title. The date is the friendly form of the item's
// "meeting_date" (the meeting it came from), "NA" when it has none.
//   execution board:       "Owner: Sam • Due: Mon"
//   decisions and risks:   "Due: 03 Mar"
QString executionBoardDetailLine(const ExecutionBoardItem &item, const QDateTime &now);
QString dueDetailLine(const std::optional<QString> &meetingDate, const QDateTime &now);

// What the tab does outside itself.
struct SpaceOverviewTabPorts {
    // Opens a meeting's page: the route "/meetings/<id>", the id as one encoded segment.
    std::function<void(const QString &meetingId)> openMeeting;

    static SpaceOverviewTabPorts of(engine::Engine &engine, AppRouter &router);
};

class SpaceOverviewTabModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString spaceId READ spaceId CONSTANT)
    Q_PROPERTY(QObject *bloc READ blocObject CONSTANT)
    // "loading", "empty", "sections" or "none".
    Q_PROPERTY(QString face READ face NOTIFY changed)
    // {bar: the BarWithStatus map, lastUpdated: "Last updated 2 days ago" or "" when the time is
    // unknown, drivers: [text]}.
    Q_PROPERTY(QVariantMap momentum READ momentum NOTIFY changed)
    // The non-empty board sections in order, each {key, title, icon, rows: [{title, detail}]
    // (the visible ones), showToggle, toggleText ("View all" / "View less"), expanded}.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // The first three recent meetings as SpaceMeetingsCard maps.
    Q_PROPERTY(QVariantList recentMeetings READ recentMeetings NOTIFY changed)
public:
    // Sections show this many items until expanded; a longer list gets the toggle.
    static constexpr int kCollapsedCount = 3;
    static constexpr int kRecentMeetingCount = 3;

    // Over dependencies owned elsewhere; the overview is asked for at once.
    SpaceOverviewTabModel(SpacesRepository &repository, AppAnalytics &analytics, NetworkObserver &network,
                          const Clock &clock, SpaceOverviewTabPorts ports, QString spaceId, ErrorSink errorSink = {},
                          QObject *parent = nullptr);
    ~SpaceOverviewTabModel() override;

    // The tab of the space page: the repository on the engine's API client, its analytics, its
    // connectivity and its clock.
    static SpaceOverviewTabModel *create(engine::Engine &engine, AppRouter &router, const QString &spaceId,
                                         QObject *parent = nullptr);

    QString spaceId() const { return m_spaceId; }
    SpaceDetailBloc &bloc() const { return *m_bloc; }
    QObject *blocObject() const;
    QString face() const;
    QVariantMap momentum() const;
    QVariantList sections() const;
    QVariantList recentMeetings() const;

    // "View all" / "View less" of a section ("executionBoard", "decisions", "risks").
    Q_INVOKABLE void toggleSection(const QString &key);
    // A tap on the recent meeting card at `index` (of the cards shown).
    Q_INVOKABLE void openRecentMeeting(int index);

signals:
    void changed();

private:
    struct Owned;
    SpaceOverviewTabModel(std::unique_ptr<Owned> owned, const Clock &clock, SpaceOverviewTabPorts ports,
                          QString spaceId, ErrorSink errorSink, QObject *parent, AppAnalytics &analytics);
    const SpaceOverviewResponse *loadedOverview() const;

    std::unique_ptr<Owned> m_owned;  // the dependencies made by create(), if any
    const Clock &m_clock;
    SpaceOverviewTabPorts m_ports;
    QString m_spaceId;
    std::unique_ptr<SpaceDetailBloc> m_bloc;
    bool m_executionBoardExpanded = false;
    bool m_decisionsExpanded = false;
    bool m_risksExpanded = false;
};

} // namespace mirel

#pragma once
// The non-visual part of the meeting insights screen ("/meetings/:meetingId"): the opening order,
// the classic/new version switch with its generation bloc, what the content area shows, the
// toasts of the insights bloc's results, the injection of freshly generated insights, pull to
// refresh, and the layout rules the view asks for (section line limits, scroll targets).
//
// Opening: the version is set to classic (the screen always opens on it), the insights bloc is
// made, the screen view and "meeting_insights_viewed" are logged, the insights, notes and file
// count are fetched and the meeting record is asked for.

#include "data/repositories/meeting_insights_repository.h"
#include "engine/clock.h"
#include "ground/records/today_item_type.h"
#include "presentation/meeting_insights/meeting_insights_bloc.h"
#include "presentation/meeting_insights/solvane_status_bloc.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mirel {

class AppAnalytics;
class MeetingsRepository;
class NetworkObserver;

// Outside effects of the screen.
struct MeetingInsightsScreenPorts {
    std::function<InsightsLayoutVersion()> version;
    std::function<void(InsightsLayoutVersion)> setVersion;
    std::function<void(const QString &)> toast;
};

class MeetingInsightsScreenController : public QObject {
    Q_OBJECT
public:
    enum class Content { GenerateCard, Shimmer, Insights, Error, Empty, Offline };
    Q_ENUM(Content)

    MeetingInsightsScreenController(QString meetingId, MeetingInsightsRepository &insights, MeetingsRepository &meetings,
                                    AppAnalytics &analytics, NetworkObserver &network, Clock &clock,
                                    MeetingInsightsScreenPorts ports, QObject *parent = nullptr);
    ~MeetingInsightsScreenController() override;

    const QString &meetingId() const { return m_meetingId; }
    MeetingInsightsBloc &insightsBloc() { return *m_bloc; }
    SolvaneStatusBloc *generationBloc() { return m_generation.get(); }
    const CalendarMeetingPtr &meetingRecord() const { return m_meeting; }

    // The screen shown for another meeting: back to classic, the generation bloc dropped.
    void setMeetingId(const QString &meetingId);
    // Closes both blocs (the page is gone).
    void dispose();

    // The menu's version switch: to v3 clears the insights and starts the generation check; to v2
    // drops the generation bloc and fetches the classic insights again.
    void switchVersion(InsightsLayoutVersion version);
    // Insights, notes and file count fetched again.
    void refreshAll();
    // Pull to refresh: refreshAll, and the indicator stays at least 500 ms.
    QCoro::Task<> pullToRefresh();
    void retry() { m_bloc->add(MeetingInsightsFetchRequested{m_meetingId, std::nullopt}); }

    Content content() const;
    // The content choice: in v3 with a generation bloc, its card unless ready or not the owner;
    // otherwise by the insights state (for a meeting the user does not own, those of a new fetch).
    static Content chooseContent(InsightsLayoutVersion version, std::optional<SolvaneStatusBlocState::Kind> generation,
                                 MeetingInsightsState::Kind insights);
    // The title of the meeting record, else of the loaded insights' record, else "Meeting".
    QString meetingName() const;
    // The name the user gave the meeting on this page; it stands until another meeting is shown.
    void renamed(const QString &name);
    // The error view's text: the message trimmed, or "Something went wrong".
    QString errorText() const;

    // Lines a markdown section shows collapsed: 3 for an executive brief, 5 for a narrative, else 4.
    static int markdownSectionLimit(const QString &id, const QString &title);
    static bool isNarrativeSection(const QString &id, const QString &title);
    // Index of the first list section of each item type a metric pill scrolls to.
    static QMap<TodayItemType, int> scrollTargets(const QList<InsightListSection> &sections);
    // The offset to animate to (500 ms ease-in-out): the box's top under the app bar, clamped.
    static double scrollOffsetFor(double currentOffset, double boxTop, double topInset, double maxExtent);

signals:
    void contentChanged();

private:
    void ensureGenerationLifecycle();
    void dropGeneration();
    void onInsightsState();
    void onGenerationState();
    QCoro::Task<> fetchMeetingRecord(QString meetingId);

    QString m_meetingId;
    MeetingInsightsRepository &m_insights;
    MeetingsRepository &m_meetings;
    AppAnalytics &m_analytics;
    NetworkObserver &m_network;
    Clock &m_clock;
    MeetingInsightsScreenPorts m_ports;
    std::unique_ptr<MeetingInsightsBloc> m_bloc;
    std::unique_ptr<SolvaneStatusBloc> m_generation;
    SolvaneStatusBlocState::Kind m_lastGenerationKind = SolvaneStatusBlocState::Kind::Checking;
    CalendarMeetingPtr m_meeting;
    std::optional<QString> m_renamedTo;
};

} // namespace mirel

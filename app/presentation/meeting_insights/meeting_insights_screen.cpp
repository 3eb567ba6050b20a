/*
 * Runs the meeting insights screen by passing requests and state between two blocs and its
 * listeners. User actions become events on the insights bloc. Its state changes come back through
 * one handler, which shows a toast for edit and rename results and emits contentChanged for the
 * rest. In v3 a second bloc follows the generation, and its finished insights are injected into
 * the first, so the view reads loaded insights from one place. What to show is worked out on
 * demand from the version and both blocs' states, not stored.
 */
#include "presentation/meeting_insights/meeting_insights_screen.h"

#include "data/repositories/meetings_repository.h"
#include "ground/analytics/app_analytics.h"

#include <algorithm>

namespace mirel {

using InsightsKind = MeetingInsightsState::Kind;
using GenerationKind = SolvaneStatusBlocState::Kind;

MeetingInsightsScreenController::MeetingInsightsScreenController(QString meetingId, MeetingInsightsRepository &insights,
                                                                 MeetingsRepository &meetings, AppAnalytics &analytics,
                                                                 NetworkObserver &network, Clock &clock,
                                                                 MeetingInsightsScreenPorts ports, QObject *parent)
    : QObject(parent),
      m_meetingId(std::move(meetingId)),
      m_insights(insights),
      m_meetings(meetings),
      m_analytics(analytics),
      m_network(network),
      m_clock(clock),
      m_ports(std::move(ports))
{
    // The version is set before the bloc exists, because the bloc receives the version port and
    // the first fetch below names no layout of its own.
    m_ports.setVersion(InsightsLayoutVersion::v2);
    m_bloc = std::make_unique<MeetingInsightsBloc>(m_insights, m_analytics, m_network, m_ports.version);
    // Connected before refreshAll, so that no state change caused by the first requests is missed.
    connect(m_bloc.get(), &StateHolderBase::stateChanged, this, &MeetingInsightsScreenController::onInsightsState);
    m_analytics.logScreenView(QStringLiteral("MeetingInsightsScreen"), QStringLiteral("MeetingInsights"));
    m_analytics.logEvent(QStringLiteral("meeting_insights_viewed"),
                         Json{{"meeting_id", m_meetingId.toStdString()}, {"platform", AppAnalytics::kPlatform}});
    refreshAll();
    spawn(fetchMeetingRecord(m_meetingId), {});
}

MeetingInsightsScreenController::~MeetingInsightsScreenController() { dispose(); }

void MeetingInsightsScreenController::dispose()
{
    // The destructor calls dispose again after an explicit call, so closing must be repeatable: a
    // closed bloc is skipped here, and dropGeneration returns when there is nothing to drop.
    if (m_bloc && !m_bloc->isClosed())
        m_bloc->close();
    dropGeneration();
}

QCoro::Task<> MeetingInsightsScreenController::fetchMeetingRecord(QString meetingId)
{
    auto alive = lifeGuard(this);
    CalendarMeetingPtr record;
    try {
        auto request = m_meetings.fetchMeetingDetail(meetingId);
        record = co_await std::move(request);
    } catch (...) {
        co_return;  // the screen works from the insights' own record
    }
    // Both can change while the request is suspended: the controller may be destroyed, or
    // setMeetingId may have moved to another meeting. The life check must come first, since
    // m_meetingId is a member.
    if (!alive || meetingId != m_meetingId)
        co_return;
    m_meeting = record;
    emit contentChanged();
}

void MeetingInsightsScreenController::setMeetingId(const QString &meetingId)
{
    // The same id changes nothing, so the user's rename, the chosen version and a running
    // generation check are kept.
    if (meetingId == m_meetingId)
        return;
    m_meetingId = meetingId;
    m_renamedTo.reset();
    m_ports.setVersion(InsightsLayoutVersion::v2);
    dropGeneration();
    emit contentChanged();
}

void MeetingInsightsScreenController::refreshAll()
{
    m_bloc->add(MeetingInsightsFetchRequested{m_meetingId, std::nullopt});
    m_bloc->add(MeetingNotesFetchRequested{m_meetingId});
    m_bloc->add(MeetingFileCountFetchRequested{m_meetingId});
}

QCoro::Task<> MeetingInsightsScreenController::pullToRefresh()
{
    auto alive = lifeGuard(this);
    refreshAll();
    // The wait runs on the clock alone and does not follow the three requests, so the task can end
    // while they are still running.
    co_await ClockDelay(m_clock, std::chrono::milliseconds(500));
}

void MeetingInsightsScreenController::switchVersion(InsightsLayoutVersion version)
{
    // Set before any event is added, so that handlers asking the version port see the new layout.
    m_ports.setVersion(version);
    if (version == InsightsLayoutVersion::v3) {
        m_bloc->add(MeetingInsightsCleared{});
        ensureGenerationLifecycle();
    } else {
        dropGeneration();
        m_bloc->add(MeetingInsightsFetchRequested{m_meetingId, InsightsLayoutVersion::v2});
    }
    emit contentChanged();
}

void MeetingInsightsScreenController::ensureGenerationLifecycle()
{
    if (m_meetingId.isEmpty())
        return;
    if (!m_generation) {
        m_generation = std::make_unique<SolvaneStatusBloc>(m_meetingId, m_insights, m_clock);
        // Taken from the new bloc's own state. A Ready left over from an earlier bloc would hide
        // this one's change to Ready, and its insights would not be injected.
        m_lastGenerationKind = m_generation->state().kind;
        connect(m_generation.get(), &StateHolderBase::stateChanged, this, &MeetingInsightsScreenController::onGenerationState);
    }
    m_generation->add(SolvaneStatusChecked{});
}

void MeetingInsightsScreenController::dropGeneration()
{
    if (!m_generation)
        return;
    // Disconnected before closing, so that a state change during close cannot call
    // onGenerationState on a bloc being torn down.
    m_generation->disconnect(this);
    m_generation->close();
    m_generation.reset();
}

void MeetingInsightsScreenController::onInsightsState()
{
    switch (m_bloc->state().kind) {
    case InsightsKind::MeetingInsightsEditSuccess:
        m_ports.toast(QStringLiteral("Insights updated"));
        m_bloc->add(MeetingInsightsFetchRequested{m_meetingId, std::nullopt});
        break;
    case InsightsKind::MeetingInsightsEditFailed:
        m_ports.toast(QStringLiteral("Failed to update insights"));
        break;
    case InsightsKind::MeetingTitleUpdateSuccess:
        m_ports.toast(QStringLiteral("Meeting renamed"));
        m_bloc->add(MeetingInsightsFetchRequested{m_meetingId, std::nullopt});
        break;
    case InsightsKind::MeetingTitleUpdateFailed:
        m_ports.toast(QStringLiteral("Failed to rename meeting"));
        break;
    default:
        emit contentChanged();
        break;
    }
}

void MeetingInsightsScreenController::onGenerationState()
{
    const SolvaneStatusBlocState &state = m_generation->state();
    // Acts on the change, not on the state: Checking to Ready injects the insights, while a
    // further signal in Ready does not inject them again.
    const bool becameReady = state.kind == GenerationKind::Ready && m_lastGenerationKind != GenerationKind::Ready;
    const bool becameNotOwner = state.kind == GenerationKind::NotOwner && m_lastGenerationKind != GenerationKind::NotOwner;
    m_lastGenerationKind = state.kind;
    if (becameReady && m_ports.version() == InsightsLayoutVersion::v3 && state.insights)
        m_bloc->add(MeetingInsightsDataInjected{*state.insights});
    // Not the owner: the main view shows what the service answers for these insights. The switch
    // cleared them, and nothing else would ever ask again.
    if (becameNotOwner && m_ports.version() == InsightsLayoutVersion::v3
        && m_bloc->state().kind == InsightsKind::MeetingInsightsInitial)
        m_bloc->add(MeetingInsightsFetchRequested{m_meetingId, std::nullopt});
    emit contentChanged();
}

MeetingInsightsScreenController::Content MeetingInsightsScreenController::content() const
{
    std::optional<GenerationKind> generation;
    if (m_generation)
        generation = m_generation->state().kind;
    return chooseContent(m_ports.version(), generation, m_bloc->state().kind);
}

MeetingInsightsScreenController::Content MeetingInsightsScreenController::chooseContent(
    InsightsLayoutVersion version, std::optional<GenerationKind> generation, InsightsKind insights)
{
    // Offline outranks the generation card. In v3 with the generation at Checking, Offline
    // insights give Offline and Initial ones give GenerateCard; once it is Ready, Initial gives
    // Shimmer.
    if (insights == InsightsKind::MeetingInsightsOffline)
        return Content::Offline;
    if (version == InsightsLayoutVersion::v3 && generation && *generation != GenerationKind::Ready
        && *generation != GenerationKind::NotOwner)
        return Content::GenerateCard;
    switch (insights) {
    case InsightsKind::MeetingInsightsLoading:
    case InsightsKind::MeetingInsightsInitial:
        return Content::Shimmer;
    case InsightsKind::MeetingInsightsLoaded:
        return Content::Insights;
    case InsightsKind::MeetingInsightsError:
        return Content::Error;
    default:
        return Content::Empty;
    }
}

void MeetingInsightsScreenController::renamed(const QString &name)
{
    m_renamedTo = name;
    emit contentChanged();
}

QString MeetingInsightsScreenController::meetingName() const
{
    // The user's name comes first, so a record fetched before the rename cannot bring the old
    // title back.
    if (m_renamedTo)
        return *m_renamedTo;
    if (m_meeting && m_meeting->summary)
        return *m_meeting->summary;
    const MeetingInsightsState &state = m_bloc->state();
    if (state.isLoaded() && state.insights && state.insights->meetingData && state.insights->meetingData->summary)
        return *state.insights->meetingData->summary;
    return QStringLiteral("Meeting");
}

QString MeetingInsightsScreenController::errorText() const
{
    const QString message = m_bloc->state().message.trimmed();
    return message.isEmpty() ? QStringLiteral("Something went wrong") : message;
}

bool MeetingInsightsScreenController::isNarrativeSection(const QString &id, const QString &title)
{
    return id.trimmed().toLower().contains(QLatin1String("narrative")) || title.trimmed().toLower().contains(QLatin1String("narrative"));
}

int MeetingInsightsScreenController::markdownSectionLimit(const QString &id, const QString &title)
{
    const QString i = id.trimmed().toLower();
    const QString t = title.trimmed().toLower();
    // Tested before the narrative rule, so a section with id "narrative" and title "Executive
    // brief" gets 3 lines, not 5.
    for (const QString &s : {i, t})
        if (s.contains(QLatin1String("executive")) || s.contains(QLatin1String("brief")))
            return 3;
    return isNarrativeSection(id, title) ? 5 : 4;
}

QMap<TodayItemType, int> MeetingInsightsScreenController::scrollTargets(const QList<InsightListSection> &sections)
{
    QMap<TodayItemType, int> out;
    // The first section of a type wins: action, decision, action gives action 0 and decision 1. A
    // type without a section has no key.
    for (int i = 0; i < sections.size(); ++i) {
        const TodayItemType type = sections[i].itemType;
        if ((type == TodayItemType::action || type == TodayItemType::red_flag || type == TodayItemType::decision)
            && !out.contains(type))
            out.insert(type, i);
    }
    return out;
}

double MeetingInsightsScreenController::scrollOffsetFor(double currentOffset, double boxTop, double topInset, double maxExtent)
{
    // With offset 300, box top 500 and inset 24 the target is 300 + 500 - 104 = 696; a maxExtent
    // of 600 cuts it to 600.
    const double target = currentOffset + boxTop - (topInset + 72 + 8);
    // std::clamp needs an upper bound no lower than the lower one, so a negative maxExtent is
    // raised to 0.
    return std::clamp(target, 0.0, std::max(0.0, maxExtent));
}

} // namespace mirel

/*
 * Supplies the statistics pages with their tiles, agenda tracker items and talk-time shares. Tiles
 * and shares are fixed lists built on first use and then shared by reference. The tracker model
 * sends its request from the constructor and publishes the outcome through changed, while the
 * talk-time model needs no request. The create functions bind both models to the engine's
 * analytics and to the router, which a callback uses to leave the page.
 */
#include "presentation/meetings/stats/stats_screens.h"

#include "data/services/meetings_manager.h"
#include "ground/analytics/app_analytics.h"
#include "presentation/navigation/app_router.h"

#include <QPointer>

namespace mirel {

const QList<StatsTile> &statsTiles()
{
    using O = StatsTile::Opens;
    // A tile without a value or description holds nullopt there; the last member says which page
    // it opens, if it opens one.
    static const QList<StatsTile> tiles{
        {QStringLiteral("Cost per minute"), QStringLiteral("$120"), QStringLiteral("Payroll estimate × meeting length"), O::nothing},
        {QStringLiteral("Agenda stickiness"), QStringLiteral("60%"), QStringLiteral("Minutes spent on-agenda vs. drift"), O::nothing},
        {QStringLiteral("Decision ratio"), QStringLiteral("3:4"), QStringLiteral("Ratio of firm decisions vs. \"parked\" items"), O::nothing},
        {QStringLiteral("Action-item hit rate"), QStringLiteral("74%"), QStringLiteral("% of promised tasks that got an explicit owner"), O::nothing},
        {QStringLiteral("Agenda tracker"), std::nullopt, std::nullopt, O::agendaTracker},
        {QStringLiteral("Talk-time balance"), std::nullopt, QStringLiteral("Share of airtime per speaker"), O::talkTimeBalance},
    };
    return tiles;
}

// Rows keep the order of statsTiles, so a row's position finds its tile. That matters because a
// row carries hasChevron but not the page the tile opens. Absent texts become empty strings.
QVariantList statsTileRows()
{
    QVariantList rows;
    for (const StatsTile &t : statsTiles())
        rows << QVariantMap{{QStringLiteral("title"), t.title},
                            {QStringLiteral("value"), t.value.value_or(QString())},
                            {QStringLiteral("description"), t.description.value_or(QString())},
                            {QStringLiteral("hasChevron"), t.hasChevron()}};
    return rows;
}

int trackerProgress(const QString &status)
{
    // The spelling must match exactly: "In Progress" gives 50, while "in progress", an empty
    // status or an unknown one gives 20.
    if (status == QStringLiteral("In Progress") || status == QStringLiteral("Completed Discussing"))
        return 50;
    return 20;
}

const QList<Participant> &talkTimeSamples()
{
    // The shares add up to 100 (28 + 23 + 18 + 17 + 14); changing one calls for a matching change
    // in another to keep that total.
    static const QList<Participant> rows{{QStringLiteral("Alex Morgan"), 28},
                                         {QStringLiteral("Priya Shah"), 23},
                                         {QStringLiteral("Tom Becker"), 18},
                                         {QStringLiteral("Lena Ortiz"), 17},
                                         {QStringLiteral("Sam Okafor"), 14}};
    return rows;
}

AgendaTrackerScreenModel::AgendaTrackerScreenModel(ApiContext api, QString meetingId, AppAnalytics *analytics,
                                                   std::function<void()> pop, QObject *parent)
    : QObject(parent), m_pop(std::move(pop))
{
    // Without analytics the view is not logged, and the request below is sent all the same.
    if (analytics)
        analytics->logEvent(QStringLiteral("agenda_tracker_screen_viewed"), Json{{"platform", "unknown"}});
    // The answer can arrive after the model is destroyed, so the callback holds this guarded
    // pointer instead of a bare this.
    QPointer<AgendaTrackerScreenModel> self(this);
    // The answer is read here rather than through updateMeetingTracker: a tracker of the wrong
    // shape must end the loading with no items instead of leaving the page loading.
    sendThen(api, URLCommon::URL_MEETING_UPDATE_TRACKER, {{{QStringLiteral("meeting_id"), std::move(meetingId)}}},
             [self](const RestCallback &answer) {
                 if (!self)
                     return;   // the page closed meanwhile
                 QList<Tracker> trackers;
                 // The list is filled only by a successful answer that also parses; a refused
                 // request and an unreadable body both leave it empty.
                 if (answer.success) {
                     try {
                         trackers = MeetingTracker::fromJson(answer.data).tracker;
                     } catch (const std::exception &) {
                         trackers.clear();
                     }
                 }
                 // Both fields are set before the signal, so a handler that reads them sees the
                 // finished state. A failure ends the loading as well and looks the same as an
                 // answer with no items.
                 self->m_loading = false;
                 self->m_trackers = trackers;
                 emit self->changed();
             });
}

AgendaTrackerScreenModel *AgendaTrackerScreenModel::create(engine::Engine &engine, AppRouter &router, QObject *parent)
{
    // With no current meeting, or one without an id, the id becomes an empty string and the
    // request still goes out with it.
    const auto &meeting = MeetingsManager::of(engine).currentMeeting;
    // The callback keeps a plain pointer, so the router must outlive the model that holds it.
    AppRouter *r = &router;
    return new AgendaTrackerScreenModel(apiContextOf(engine), meeting ? meeting->id.value_or(QString()) : QString(),
                                        &AppAnalytics::of(engine), [r] { r->pop(); }, parent);
}

// Progress is worked out from the status each time rows are built and is not stored: an item "In
// Progress" gets 50.
QVariantList AgendaTrackerScreenModel::itemRows() const
{
    QVariantList rows;
    for (const Tracker &t : m_trackers)
        rows << QVariantMap{{QStringLiteral("title"), t.title},
                            {QStringLiteral("description"), t.description},
                            {QStringLiteral("status"), t.status},
                            {QStringLiteral("progress"), trackerProgress(t.status)}};
    return rows;
}

TalkTimeBalanceScreenModel::TalkTimeBalanceScreenModel(AppAnalytics *analytics, std::function<void()> pop, QObject *parent)
    : QObject(parent), m_pop(std::move(pop))
{
    // The view is logged once per model, at construction, and only when analytics is given.
    if (analytics)
        analytics->logEvent(QStringLiteral("talk_time_balance_screen_viewed"), Json{{"platform", "unknown"}});
}

TalkTimeBalanceScreenModel *TalkTimeBalanceScreenModel::create(engine::Engine &engine, AppRouter &router, QObject *parent)
{
    // As with the tracker page, the router has to outlive this model's callback.
    AppRouter *r = &router;
    return new TalkTimeBalanceScreenModel(&AppAnalytics::of(engine), [r] { r->pop(); }, parent);
}

QVariantList TalkTimeBalanceScreenModel::rows() const
{
    QVariantList rows;
    // The initial is the first character of the name, so "Priya Shah" gives "P"; an empty name
    // gives an empty initial.
    for (const Participant &p : talkTimeSamples())
        rows << QVariantMap{{QStringLiteral("name"), p.name},
                            {QStringLiteral("initial"), p.name.isEmpty() ? QString() : p.name.left(1)},
                            {QStringLiteral("share"), p.share}};
    return rows;
}

} // namespace mirel

/*
 * Loads, edits and renames one meeting's insights, turning each event into repository calls and
 * emitted states. onEvent hands the event to its handler, which awaits the repository, checks that
 * the bloc still lives and then emits. The handlers meet in m_known: fetch, notes and file count
 * each write their part there, and every Loaded state from a fetch or an injection is built from
 * it, so their answers may come in any order. Title and edit saves leave m_known alone and emit
 * only their outcome.
 */
#include "presentation/meeting_insights/meeting_insights_bloc.h"

#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"

#include <QMetaEnum>

namespace mirel {

using Kind = MeetingInsightsState::Kind;

QString MeetingInsightsState::toString() const
{
    QString name = QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(int(kind)));
    // Shortens "MeetingInsightsEditFailed" to "EditFailed"; the title kinds do not contain this
    // text and keep their full name.
    name.remove(QStringLiteral("MeetingInsights"));
    if (kind == Kind::MeetingInsightsError)
        return name + u'(' + message + u')';
    if (kind == Kind::MeetingInsightsLoaded)
        return name + QStringLiteral("(items %1, notes %2, files %3)")
                          .arg(insights ? insights->insights.size() : -1)
                          .arg(meetingNotes.size())
                          .arg(fileCount);
    return name;
}

MeetingInsightsBloc::MeetingInsightsBloc(MeetingInsightsRepository &repository, AppAnalytics &analytics,
                                         NetworkObserver &network, std::function<InsightsLayoutVersion()> currentVersion,
                                         ErrorSink errorSink, QObject *parent)
    : Bloc(MeetingInsightsState{}, std::move(errorSink), parent),
      m_repository(repository),
      m_analytics(analytics),
      m_network(network),
      m_currentVersion(std::move(currentVersion))
{
}

QString MeetingInsightsBloc::errorTextForAnalytics(const QString &text) { return text.size() > 100 ? text.left(100) : text; }

// Not a coroutine itself: the event ends with this call, so the handlers take their arguments by
// value and keep copies across their awaits.
QCoro::Task<> MeetingInsightsBloc::onEvent(MeetingInsightsEvent event)
{
    if (auto *e = std::get_if<MeetingInsightsFetchRequested>(&event))
        return onFetch(e->meetingId, e->version);
    if (auto *e = std::get_if<MeetingNotesFetchRequested>(&event))
        return onNotes(e->meetingId);
    if (auto *e = std::get_if<MeetingFileCountFetchRequested>(&event))
        return onFileCount(e->meetingId);
    if (auto *e = std::get_if<MeetingTitleUpdateRequested>(&event))
        return onTitle(e->meetingId, e->title);
    if (auto *e = std::get_if<MeetingInsightsEditRequested>(&event))
        return onEdit(e->meetingId, e->edit);
    if (auto *e = std::get_if<MeetingInsightsDataInjected>(&event)) {
        onInjected(e->insights);
    } else {
        // The insights go; what is known of the meeting stays for the insights that follow.
        emitState(MeetingInsightsState::of(Kind::MeetingInsightsInitial));
    }
    // Injecting and clearing are done by now, so the caller gets a task that finishes at once.
    return []() -> QCoro::Task<> { co_return; }();
}

void MeetingInsightsBloc::knownFor(const QString &meetingId)
{
    // Runs before a handler's first await, so after it a differing m_known.meetingId tells the
    // handler that another meeting took over while it waited.
    if (meetingId != m_known.meetingId) {
        m_known = Known();
        m_known.meetingId = meetingId;
    }
}

QCoro::Task<> MeetingInsightsBloc::onFetch(QString meetingId, std::optional<InsightsLayoutVersion> version)
{
    knownFor(meetingId);
    // The event's own version wins, then the app-wide one; v2 is used when no callback was given.
    const InsightsLayoutVersion chosen = version ? *version : (m_currentVersion ? m_currentVersion() : InsightsLayoutVersion::v2);
    // Insights of this layout already shown stay on the page until the answer replaces them (a
    // fetch again after a rename or a framing, a pull); the first fetch of a layout loads.
    if (const std::optional<FormattedNewInsightsResponse> &shown = m_known.insightsOf(chosen))
        emitState(MeetingInsightsState::loaded(*shown, m_known.notes, m_known.fileCount));
    else
        emitState(MeetingInsightsState::of(Kind::MeetingInsightsLoading));
    // The bloc can be destroyed during the await. The catch blocks below therefore write only
    // locals, and members are touched again only after the alive check.
    auto alive = lifeGuard(this);
    std::optional<FormattedNewInsightsResponse> insights;
    std::optional<ApiException> apiError;
    QString otherError;
    try {
        auto request = m_repository.fetchInsights(meetingId, chosen);
        insights = co_await std::move(request);
    } catch (const ApiException &e) {
        apiError = e;
    } catch (const std::exception &e) {
        otherError = QString::fromUtf8(e.what());
    }
    if (!alive)
        co_return;
    if (insights) {
        m_analytics.logEvent(QStringLiteral("meeting_insights_loaded"), Json{{"meeting_id", meetingId.toStdString()}});
        // If another meeting was asked for during the await, m_known belongs to that one and must
        // not take these insights. The copy is made here because the next statement moves them
        // away.
        if (meetingId == m_known.meetingId)
            m_known.insightsOf(chosen) = insights;
        emitState(MeetingInsightsState::loaded(std::move(*insights), m_known.notes, m_known.fileCount));
        co_return;
    }
    // A network failure is not logged as an error event, unlike the failures that go through
    // fetchFailed.
    if (apiError && apiError->kind() == ApiException::Kind::network) {
        emitState(m_network.isOffline() ? MeetingInsightsState::of(Kind::MeetingInsightsOffline)
                                        : MeetingInsightsState::error(QStringLiteral("Network error")));
        co_return;
    }
    if (apiError) {
        // The page's own text stands in for a client text (an answer that did not read, a bare
        // status): those are for the log.
        fetchFailed(meetingId, apiError->toString(), apiError->messageOr(QString()));
    } else {
        QString shown = otherError;
        const qsizetype at = shown.indexOf(QStringLiteral("Exception: "));
        // 11 is the length of "Exception: ", so "Exception: no data" is shown as "no data".
        // Analytics still gets the full text.
        if (at >= 0)
            shown.remove(at, 11);
        fetchFailed(meetingId, otherError, shown);
    }
}

void MeetingInsightsBloc::fetchFailed(const QString &meetingId, const QString &analyticsText, const QString &message)
{
    m_analytics.logEvent(QStringLiteral("meeting_insights_error"), Json{{"meeting_id", meetingId.toStdString()},
                                                        {"error_message", errorTextForAnalytics(analyticsText).toStdString()}});
    // Offline takes precedence over the message, whatever the failure was; the event above is
    // logged in both cases.
    emitState(m_network.isOffline() ? MeetingInsightsState::of(Kind::MeetingInsightsOffline) : MeetingInsightsState::error(message));
}

void MeetingInsightsBloc::onInjected(FormattedNewInsightsResponse insights)
{
    // Filling the v3 slot lets a later v3 fetch for the known meeting show these at once instead
    // of Loading. The known meeting id is left as it is.
    m_known.generated = insights; // only generated insights are injected
    emitState(MeetingInsightsState::loaded(std::move(insights), m_known.notes, m_known.fileCount));
}

QCoro::Task<> MeetingInsightsBloc::onNotes(QString meetingId)
{
    auto alive = lifeGuard(this);
    knownFor(meetingId);
    QList<NoteData> notes;
    try {
        auto request = m_repository.fetchMeetingNotes(meetingId);
        notes = co_await std::move(request);
    } catch (const std::exception &) {
        // A failed read is silent and keeps the note already known, while an empty answer below
        // replaces it with none.
        co_return;
    }
    if (!alive || meetingId != m_known.meetingId)
        co_return;
    // Stored before the state is checked, so a note that arrives during Loading is not lost.
    m_known.notes = notes.isEmpty() ? QList<NoteData>{} : QList<NoteData>{notes.first()};
    if (!state().isLoaded())
        co_return; // the Loaded state that follows carries it
    // Works on a copy of the current state, so the insights and the file count shown stay as they
    // are.
    MeetingInsightsState next = state();
    next.meetingNotes = m_known.notes;
    emitState(std::move(next));
}

QCoro::Task<> MeetingInsightsBloc::onFileCount(QString meetingId)
{
    auto alive = lifeGuard(this);
    knownFor(meetingId);
    int count = 0;
    try {
        auto request = m_repository.fetchFileCount(meetingId);
        count = co_await std::move(request);
    } catch (const std::exception &) {
        co_return;
    }
    // A count for a meeting no longer known is dropped, or it would appear on the other meeting's
    // page.
    if (!alive || meetingId != m_known.meetingId)
        co_return;
    m_known.fileCount = count;
    if (!state().isLoaded())
        co_return; // the Loaded state that follows carries it
    MeetingInsightsState next = state();
    next.fileCount = count;
    emitState(std::move(next));
}

QCoro::Task<> MeetingInsightsBloc::onTitle(QString meetingId, QString title)
{
    auto alive = lifeGuard(this);
    bool saved = false;
    try {
        auto request = m_repository.updateMeetingTitle(meetingId, title);
        saved = co_await std::move(request);
    } catch (...) {
        // Any exception counts as not saved, so each request that outlives its await ends in one
        // of the two outcome states.
        saved = false;
    }
    if (!alive)
        co_return;
    // This state carries no insights and is not Loaded, so notes or counts arriving now are only
    // stored. The next fetch brings them back with the known insights.
    emitState(MeetingInsightsState::of(saved ? Kind::MeetingTitleUpdateSuccess : Kind::MeetingTitleUpdateFailed));
}

QCoro::Task<> MeetingInsightsBloc::onEdit(QString meetingId, InsightsEdit edit)
{
    auto alive = lifeGuard(this);
    bool saved = false;
    try {
        auto request = m_repository.editInsights(meetingId, std::move(edit));
        const ApiResult<Json> result = co_await std::move(request);
        // Saved only if the result itself reports success; a call that merely returns without
        // throwing is not enough.
        saved = result.isSuccess();
    } catch (...) {
        saved = false;
    }
    if (!alive)
        co_return;
    // The known insights are still those from before the edit, so the next fetch shows them until
    // its answer comes.
    emitState(MeetingInsightsState::of(saved ? Kind::MeetingInsightsEditSuccess : Kind::MeetingInsightsEditFailed));
}

} // namespace mirel

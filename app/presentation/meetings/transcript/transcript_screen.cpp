/*
 * Fetches a meeting's transcript page by page, gathers the lines into speaker groups for the list,
 * and lets a speaker be renamed in place. Requests run as coroutines that change the members and
 * then emit changed(), which also rebuilds the group model's rows. Scrolling leads through
 * loadMore() to fetchPage() with the next page, while refresh() starts again from page 1. A
 * generation counter shared by these paths separates current answers from outdated ones. A
 * successful rename ends in a refresh, so the new names come from the service. The coroutines
 * check a life guard after each await before they touch the model.
 */
#include "presentation/meetings/transcript/transcript_screen.h"

#include "data/datasource/remote/meeting_api.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/services/meetings_manager.h"
#include "ground/analytics/app_analytics.h"
#include "ground/records/comprehensive_insights.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/navigation.h"
#include "presentation/ui_kit/feedback/custom_toast.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPointer>

#include <exception>

namespace mirel {

TranscriptScreenModel::TranscriptScreenModel(QString meetingId, Deps deps, QObject *parent)
    : QObject(parent), m_meetingId(std::move(meetingId)), m_deps(std::move(deps))
{
    if (m_deps.analytics)
        m_deps.analytics->logEvent(QStringLiteral("transcript_screen_viewed"), Json{{"platform", "unknown"}});
    // Connected before anything is fetched and before a view can attach, so the rows are already
    // rebuilt when handlers connected later receive the same signal.
    connect(this, &TranscriptScreenModel::changed, this, [this] { m_groupModel.setRows(groups()); });
    determineEditable();
    launch(fetchPage(1));
}

TranscriptScreenModel::~TranscriptScreenModel() = default;

TranscriptScreenModel *TranscriptScreenModel::create(engine::Engine &engine, AppRouter &router,
                                                     const QString &meetingId, QObject *parent)
{
    engine::Engine *e = &engine;
    AppRouter *r = &router;
    Deps deps;
    deps.api = apiContextOf(engine);
    deps.currentMeetingType = [e]() -> std::optional<QString> {
        const auto &meeting = MeetingsManager::of(*e).currentMeeting;
        return meeting ? meeting->meetingType : std::nullopt;
    };
    deps.toast = [e](const QString &text) { CustomToast::of(*e).show(text); };
    deps.back = [e, r] {
        GlobalMembers::of(*e).eventBus().fire(RefreshMeetingsEvent{});
        r->pop();
    };
    // The sink is copied into the callback, so errors from the navigation task are reported in the
    // same place as those of the requests.
    deps.openSpeakerEditor = [r, sink = deps.api.uncaught](const QString &id) {
        spawn(navigateToEditSpeakersScreen(*r, id), sink);
    };
    deps.analytics = &AppAnalytics::of(engine);
    return new TranscriptScreenModel(meetingId, std::move(deps), parent);
}

void TranscriptScreenModel::launch(QCoro::Task<> task) { spawn(std::move(task), m_deps.api.uncaught); }

QString TranscriptScreenModel::view() const
{
    // Loaded lines win over both flags, so the old list stays on screen during a refresh and after
    // one that fails.
    if (m_lines.isEmpty()) {
        if (m_initialLoading)
            return QStringLiteral("loading");
        if (m_failed)
            return QStringLiteral("failed");
        return QStringLiteral("empty");
    }
    return QStringLiteral("list");
}

QVariantList TranscriptScreenModel::groups() const
{
    QVariantList out;
    qsizetype firstLine = 0; // a group is known by the place of its first line
    for (const auto &g : transcript::groupBySpeaker(m_lines)) {
        // Groups of 3 and 2 texts get the keys 0 and 3. A further page extends the last group or
        // adds groups after it, so existing keys do not change.
        out << QVariantMap{{QStringLiteral("key"), QString::number(firstLine)},
                           {QStringLiteral("speaker"), g.speaker},
                           {QStringLiteral("texts"), g.texts},
                           {QStringLiteral("time"), g.shownTime()}};
        firstLine += g.texts.size();
    }
    return out;
}

void TranscriptScreenModel::determineEditable()
{
    QPointer<TranscriptScreenModel> self(this);
    getComprehensiveInsights(m_deps.api, m_meetingId, [self](const std::optional<ComprehensiveInsights> &insights) {
        // The answer may arrive after the model is gone; the QPointer is null then.
        if (!self)
            return;
        bool editable = insights && insights->isRecording();
        if (!editable)
            editable = ComprehensiveInsights::isRecordingType(
                self->m_deps.currentMeetingType ? self->m_deps.currentMeetingType() : std::nullopt);
        self->m_namesEditable = editable;
        if (!editable && self->m_editing) {
            // A rename begun while names were editable is dropped once they turn out to be locked.
            self->m_editing.reset();
            self->m_renameText.clear();
        }
        emit self->changed();
    });
}

QCoro::Task<> TranscriptScreenModel::fetchPage(int page)
{
    auto alive = lifeGuard(this);
    // refresh() raises the generation. An answer to a request begun before that is dropped after
    // the await, without touching the flags the newer fetch now relies on.
    const int generation = m_generation;
    if (page == 1) {
        m_initialLoading = true;
        m_failed = false;
        m_errorText.reset();
        emit changed();
    }
    RestCallRequest request{{{QStringLiteral("meeting_id"), m_meetingId}},
                            {{QStringLiteral("page"), QString::number(page)},
                             {QStringLiteral("limit"), QString::number(transcript::kPageSize)}}};
    auto sending = sendRequest(m_deps.api, URLCommon::URL_MEETING_TRANSCRIPT, std::move(request));
    const RestCallback answer = co_await std::move(sending);
    if (!alive || generation != m_generation)
        co_return;
    std::optional<QString> failure;
    QList<Utterance> lines;
    std::optional<PastTranscriptData> data;
    if (!answer.success) {
        failure = QStringLiteral("Exception: Failed to load transcript: %1").arg(answer.statusCode);
    } else {
        try {
            // Parsing may throw partway; the lines converted until then are discarded, because the
            // failure branch below returns without using them.
            data = PastTranscriptData::fromJson(answer.data);
            for (const Segments &s : data->segments.value_or(QList<Segments>{}))
                lines << s.toUtterance();
        } catch (const std::exception &e) {
            failure = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
        }
    }
    if (failure) {
        if (page == 1) {
            m_initialLoading = false;
            m_failed = true;
            m_errorText = failure;
            emit changed();
        }
        // m_page and m_more are unchanged after a failed later page, so scrolling near the end
        // asks for the same page again.
        co_return;
    }
    if (page == 1)
        m_lines = lines;
    else
        m_lines += lines;
    m_page = page;
    // No failure means the parse completed, so data holds a value here.
    m_more = transcript::moreAvailable(page, data->totalPages, data->totalSegments, int(lines.size()));
    m_initialLoading = false;
    emit changed();
}

void TranscriptScreenModel::scrolled(double position, double maxExtent)
{
    if (position >= maxExtent - 100.0)
        loadMore();
}

void TranscriptScreenModel::loadMore()
{
    if (m_loadingMore || m_initialLoading || !m_more)
        return;
    launch(loadMoreRun());
}

QCoro::Task<> TranscriptScreenModel::loadMoreRun()
{
    auto alive = lifeGuard(this);
    // Set before the request goes out, so that further scroll events are turned away in loadMore()
    // while this page is loading.
    m_loadingMore = true;
    emit changed();
    auto fetching = fetchPage(m_page + 1);
    co_await std::move(fetching);
    if (!alive)
        co_return;
    m_loadingMore = false;
    emit changed();
}

void TranscriptScreenModel::refresh()
{
    // Without a new generation, a later page still under way could be appended to the reloaded
    // first page.
    ++m_generation;
    m_page = 1;
    m_more = true;
    m_loadingMore = false;
    launch(refreshRun());
}

QCoro::Task<> TranscriptScreenModel::refreshRun()
{
    auto alive = lifeGuard(this);
    std::exception_ptr failure;
    try {
        auto fetching = fetchPage(1);
        co_await std::move(fetching);
    } catch (...) {
        // Held back so that refreshFinished goes out even after an exception, then rethrown at the
        // end to reach the sink given in launch(). A failed answer is not an exception here:
        // fetchPage() records it and returns, and editability is still asked again.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (!failure)
        determineEditable();
    emit refreshFinished();
    if (failure)
        std::rethrow_exception(failure);
}

void TranscriptScreenModel::startRename(const QString &speaker)
{
    if (!m_namesEditable)
        return;
    m_editing = speaker;
    m_renameText = speaker;
    emit changed();
}

void TranscriptScreenModel::cancelRename()
{
    m_editing.reset();
    m_renameText.clear();
    emit changed();
}

void TranscriptScreenModel::setRenameText(const QString &text)
{
    // Equal text emits nothing, which keeps a field bound in both directions from echoing its own
    // change.
    if (text == m_renameText)
        return;
    m_renameText = text;
    emit changed();
}

void TranscriptScreenModel::confirmRename()
{
    if (!m_editing || m_saving)
        return;
    const QString oldName = *m_editing;
    const auto target = transcript::renameTarget(oldName, m_renameText);
    if (!target) {
        // Nothing to send counts as a finished edit, so the field closes without a request or a
        // toast.
        cancelRename();
        return;
    }
    launch(renameRun(oldName, *target));
}

// The names are taken by value so that the coroutine owns them across the await, when m_editing
// and m_renameText may change.
QCoro::Task<> TranscriptScreenModel::renameRun(QString oldName, QString newName)
{
    auto alive = lifeGuard(this);
    m_saving = true;
    emit changed();
    Json mapping = Json::object();
    mapping[oldName.toStdString()] = newName.toStdString();
    auto updating = updateMeetingSpeakers(m_deps.api, m_meetingId, mapping);
    const bool ok = co_await std::move(updating);
    if (!alive)
        co_return;
    m_saving = false;
    emit changed();
    if (!ok) {
        if (m_deps.toast)
            m_deps.toast(QStringLiteral("Failed to update speakers"));
        co_return;
    }
    if (m_deps.toast)
        m_deps.toast(QStringLiteral("Speakers updated"));
    // Closes the field first; m_lines is not patched here, so the old name stays in the list until
    // the reloaded page arrives.
    cancelRename();
    refresh();
}

double TranscriptScreenModel::renameFieldWidth(double available) const
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    font.setBold(true);
    const QFontMetricsF metrics(font);
    // An emptied field keeps the width of the name being edited; the single space below is used
    // when that is empty too.
    QString text = m_renameText.isEmpty() ? m_editing.value_or(QString()) : m_renameText;
    if (text.isEmpty())
        text = QStringLiteral(" ");
    return transcript::renameFieldWidth(metrics.horizontalAdvance(text), available);
}

void TranscriptScreenModel::openSpeakerEditor()
{
    // Pages can call this at any time, so the editable rule is checked here as it is in
    // startRename().
    if (m_namesEditable && m_deps.openSpeakerEditor)
        m_deps.openSpeakerEditor(m_meetingId);
}

void TranscriptScreenModel::back()
{
    if (m_deps.back)
        m_deps.back();
}

} // namespace mirel

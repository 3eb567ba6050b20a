/*
 * Turns a recording session into a meeting id, then polls that meeting's temporary transcript and
 * keeps the state the page binds to. `initialize` waits for the id and hands over to
 * `startTranscriptPolling`; each poll stores its result in members and announces it through
 * `notify`. The coroutines may resume after disposal or deletion, so they test the life guard
 * before touching members again, and `m_initialization` lets a newer run retire an older one. The
 * banner is worked out on each read from status, error flag and polling start.
 */
#include "presentation/recording/voice_note_transcript_view_model.h"

#include "data/datasource/local/voice_note_data_storage.h"
#include "data/datasource/remote/meeting_api.h"
#include "ground/utils/date_utils.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <exception>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcTranscript, "mirel.recording.transcript")

std::optional<QString> nonEmpty(const QString &text)
{
    // Blank text counts as absent: "  " gives nothing, " a1 " gives "a1".
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}
} // namespace

InsightStatus insightStatusFromText(const std::optional<QString> &status)
{
    const QString lower = status.value_or(QString()).toLower();
    if (lower == QStringLiteral("processing"))
        return InsightStatus::processing;
    if (lower == QStringLiteral("error"))
        return InsightStatus::error;
    return InsightStatus::completed;
}

VoiceNoteTranscriptViewModel::VoiceNoteTranscriptViewModel(std::optional<QString> notes, const QString &sessionId,
                                                           Deps deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_note(std::move(notes))
    , m_sessionId(nonEmpty(sessionId))
{
    // The task starts running here, so its first `changed` goes out before anyone can connect; the
    // page has to read the initial values itself.
    spawn(initialize(), m_deps.uncaught);
}

VoiceNoteTranscriptViewModel::~VoiceNoteTranscriptViewModel() { dispose(); }

void VoiceNoteTranscriptViewModel::dispose()
{
    // Dispose may run twice, from the page and from the destructor. The flag ends the loops at
    // their next check, and the reset stops further ticks.
    m_disposed = true;
    m_pollTimer.reset();
}

void VoiceNoteTranscriptViewModel::notify()
{
    if (m_disposed)
        return;
    // The rows are set before the signal, so a handler of `changed` finds model and properties in
    // agreement.
    m_segmentModel.setRows(segmentRows());
    emit changed();
}

QCoro::Task<> VoiceNoteTranscriptViewModel::initialize()
{
    // The first run gets 1; a refresh before the meeting is known makes it 2, and the older loop,
    // still holding 1, gives up at its next check.
    const int run = ++m_initialization;
    m_pollTimer.reset();
    m_isLoading = true;
    m_hasError = false;
    notify();
    if (m_meetingId) {
        startTranscriptPolling();
        co_return;
    }
    // Without a session id there is nothing to ask for, so the run ends with the loading state
    // still set.
    if (!m_sessionId) {
        notify();
        co_return;
    }
    auto alive = lifeGuard(this);
    std::optional<QString> found = co_await resolveMeetingIdForSession();
    if (!alive || m_disposed || run != m_initialization)
        co_return;
    if (!found) {
        m_isLoading = true;
        m_hasError = false;
        notify();
        co_return;
    }
    // Must be set before polling starts, because a poll without a meeting id returns at once.
    m_meetingId = found;
    if (m_deps.voiceNotes) {
        try {
            // Reached only once the service has named the meeting; until then the local data
            // stays. A failure here is logged and does not hold up the transcript.
            m_deps.voiceNotes->deleteSessionData(*m_sessionId);
        } catch (...) {
            qCWarning(lcTranscript) << "the session's local voice-note data could not be removed";
        }
    }
    startTranscriptPolling();
}

QCoro::Task<std::optional<QString>> VoiceNoteTranscriptViewModel::resolveMeetingIdForSession()
{
    auto alive = lifeGuard(this);
    const int run = m_initialization;
    // There is no limit on attempts: the loop ends with an id, on disposal or deletion, or when a
    // newer run begins. An exception is not caught here and ends it too.
    while (true) {
        if (!alive || m_disposed || run != m_initialization)
            co_return std::nullopt;
        auto request = endAudioRecording(m_deps.api, m_note.value_or(QString()), *m_sessionId);
        const Json answer = co_await std::move(request);
        if (!alive || m_disposed || run != m_initialization)
            co_return std::nullopt;
        // Success alone is not enough: a missing, non-text or blank "meeting_id" leads to another
        // request after the interval.
        if (answer.value("success", false)) {
            const auto it = answer.find("meeting_id");
            if (it != answer.end() && it->is_string()) {
                if (auto id = nonEmpty(QString::fromStdString(it->get<std::string>())))
                    co_return id;
            }
        }
        co_await delay(m_deps.clock, kInterval);
    }
}

void VoiceNoteTranscriptViewModel::startTranscriptPolling()
{
    m_pollTimer.reset();
    // Restarts the 10 s count that `showIssueBanner` measures.
    m_pollingStartedAt = m_deps.clock.now();
    // The first poll goes out now; the timer's first tick comes only after 2 s.
    spawn(pollTranscriptOnce(), m_deps.uncaught);
    // The poll may already have notified, and a handler may have disposed this object; a timer
    // made now would outlive that.
    if (m_disposed)
        return;
    QPointer<VoiceNoteTranscriptViewModel> self(this);
    m_pollTimer = m_deps.clock.schedule(kInterval, true, [self] {
        if (self)
            spawn(self->pollTranscriptOnce(), self->m_deps.uncaught);
    });
}

QCoro::Task<> VoiceNoteTranscriptViewModel::pollTranscriptOnce()
{
    // One request at a time: if an answer takes 5 s, the ticks at 2 s and 4 s return here. Each
    // way out below must clear the flag while the object lives, or polling would stall.
    if (m_disposed || m_pollInFlight || !m_meetingId)
        co_return;
    m_pollInFlight = true;
    auto alive = lifeGuard(this);
    bool raised = false;
    try {
        RestCallRequest call{{{QStringLiteral("meeting_id"), *m_meetingId}}, {}, std::nullopt};
        auto request = sendRequest(m_deps.api, URLCommon::URL_STRUCTURED_TEMPORARY_TRANSCRIPT, std::move(call));
        const RestCallback answer = co_await std::move(request);
        if (!alive)
            co_return;
        if (answer.success && answer.data.is_object()) {
            const auto data = StructuredTemporaryTranscriptData::fromJson(answer.data);
            // Stored even when no segments came. "completed" with an empty list therefore leaves
            // the timer running until segments arrive.
            m_status = data.insightsStatus ? nonEmpty(data.insightsStatus->toLower()) : std::nullopt;
            m_insightStatus = insightStatusFromText(data.insightsStatus);
            const QList<TemporaryTranscriptSegment> segments = data.segments.value_or(QList<TemporaryTranscriptSegment>());
            // An empty list never replaces segments already received.
            if (!segments.isEmpty() && !m_disposed) {
                m_segments = segments;
                m_isLoading = false;
                m_hasError = false;
                if (isInsightsCompleted())
                    m_pollTimer.reset();
                notify();
                m_pollInFlight = false;
                co_return;
            }
        }
    } catch (...) {
        // The exception may arrive after deletion, so the guard is tested before any member is
        // used.
        if (!alive)
            co_return;
        qCWarning(lcTranscript).noquote() << "transcript request failed:" << describeError(std::current_exception());
        raised = true;
    }
    // An unsuccessful answer that did not throw leaves the error flag as it was; a poll with
    // segments clears it.
    if (raised)
        m_hasError = true;
    m_pollInFlight = false;
    if (!m_disposed) {
        // After a failed poll, segments received earlier stay visible instead of the loading
        // state.
        m_isLoading = !hasSegments();
        notify();
    }
}

QCoro::Task<> VoiceNoteTranscriptViewModel::refresh()
{
    if (m_meetingId) {
        auto poll = pollTranscriptOnce();
        co_await std::move(poll);
    } else {
        auto init = initialize();
        co_await std::move(init);
    }
}

void VoiceNoteTranscriptViewModel::pullToRefresh()
{
    // The object is passed as a parameter because parameters are copied into the coroutine's
    // frame; a capture would vanish with the temporary lambda at the first suspension.
    spawn(
        [](VoiceNoteTranscriptViewModel *self) -> QCoro::Task<> {
            auto alive = lifeGuard(self);
            std::exception_ptr failure;
            try {
                auto running = self->refresh();
                co_await std::move(running);
            } catch (...) {
                // Kept until the signal is out, so the page's pull ends on failure too, then
                // rethrown for the sink.
                failure = std::current_exception();
            }
            if (alive)
                emit self->refreshFinished();
            if (failure)
                std::rethrow_exception(failure);
        }(this),
        m_deps.uncaught);
}

bool VoiceNoteTranscriptViewModel::hasIssueBanner() const
{
    if (m_hasError)
        return true;
    return m_status == QStringLiteral("error") || m_status == QStringLiteral("failed") ||
           m_status == QStringLiteral("issue");
}

bool VoiceNoteTranscriptViewModel::showIssueBanner() const
{
    if (!hasIssueBanner() || !m_pollingStartedAt)
        return false;
    // The limit is inclusive: 9999 ms gives false, 10000 ms true. Nothing fires at that moment;
    // the banner changes when it is next read, as after a poll's `changed`.
    return m_pollingStartedAt->msecsTo(m_deps.clock.now()) >= kIssueBannerDelayMs;
}

QString VoiceNoteTranscriptViewModel::banner() const
{
    if (m_isLoading || !hasSegments() || isInsightsCompleted())
        return QString();
    // "processing" passes at once, while an issue must wait: with "error" the page shows
    // "placeholder" at 4 s and "warning" from 10 s.
    if (!isProcessingInsights() && !showIssueBanner())
        return QStringLiteral("placeholder");
    // `insightStatusFromText` maps "failed" and "issue" to `completed`, so these end in "info".
    switch (m_insightStatus) {
    case InsightStatus::processing:
        return QStringLiteral("neutral");
    case InsightStatus::error:
        return QStringLiteral("warning");
    case InsightStatus::completed:
        return QStringLiteral("info");
    }
    return QString();
}

QString VoiceNoteTranscriptViewModel::bannerText() const
{
    const QString kind = banner();
    if (kind == QStringLiteral("neutral"))
        return QStringLiteral("Generating insights. You can start chatting with your meeting now.");
    if (kind == QStringLiteral("warning"))
        return QStringLiteral("We hit an issue while generating insights. We'll notify you as soon as they're ready.");
    if (kind == QStringLiteral("info"))
        return QStringLiteral("Explore our preliminary findings while we complete the final insights.");
    return QString();
}

QVariantList VoiceNoteTranscriptViewModel::segmentRows() const
{
    QVariantList rows;
    if (!m_segments)
        return rows;
    for (const auto &segment : *m_segments) {
        // A segment without text still gets a row, which keeps row numbers equal to segment
        // places.
        rows.append(QVariantMap{{QStringLiteral("text"), segment.text.value_or(QString())},
                                {QStringLiteral("time"), segment.timestamp ? timeLabelFromTimestampOrRaw(segment.timestamp)
                                                                           : QString()}});
    }
    return rows;
}

} // namespace mirel

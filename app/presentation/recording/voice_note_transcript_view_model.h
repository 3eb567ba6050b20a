#pragma once
// The transcript shown right after a recording ends.
//
// At creation the view model asks the service which meeting the recording session became
// (POST /audio/end, again every 2 s on the clock until an answer carries a meeting id), drops the
// session's local voice-note data (best effort), then polls GET /meetings/<id>/transcripts/temporary
// every 2 s: segments as they arrive and the insight status. Polling stops only once the status is
// "completed" and at least one segment has arrived. `dispose` stops both loops; answers that come
// back later change nothing and announce nothing.
//
//   VoiceNoteTranscriptViewModel vm(notes, sessionId, {api, clock, &voiceNotes, sink});
//   connect(&vm, &VoiceNoteTranscriptViewModel::changed, ...);

#include "data/datasource/remote/api_support.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "ground/records/transcript_models.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

namespace mirel {

class VoiceNoteDataStorage;

enum class InsightStatus { processing, completed, error };

// "processing" → processing, "error" → error, anything else (or nothing) → completed; the text is
// lower-cased first.
InsightStatus insightStatusFromText(const std::optional<QString> &status);

class VoiceNoteTranscriptViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasSegments READ hasSegments NOTIFY changed)
    Q_PROPERTY(QString meetingId READ meetingIdText NOTIFY changed)
    Q_PROPERTY(QVariantList segments READ segmentRows NOTIFY changed)
    // The same segments as a list model the page keeps its place in while polling; a segment is
    // known by its place (polls only add segments at the end).
    Q_PROPERTY(QObject *segmentModel READ segmentModel CONSTANT)
    Q_PROPERTY(QString banner READ banner NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)

public:
    struct Deps {
        ApiContext api;
        Clock &clock;
        VoiceNoteDataStorage *voiceNotes = nullptr; // the session's local data, dropped once the meeting is known
        ErrorSink uncaught;
    };

    static constexpr std::chrono::milliseconds kInterval{2000};
    static constexpr qint64 kIssueBannerDelayMs = 10000;

    // Starts the initialisation at once.
    VoiceNoteTranscriptViewModel(std::optional<QString> notes, const QString &sessionId, Deps deps,
                                 QObject *parent = nullptr);
    ~VoiceNoteTranscriptViewModel() override;

    // One poll when the meeting is known, else the initialisation again.
    QCoro::Task<> refresh();
    // refresh() for the page's pull; refreshFinished() follows when it is done (also on a failure).
    Q_INVOKABLE void pullToRefresh();
    // Stops the end-request loop and the poll; later answers are dropped silently.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    const std::optional<QString> &note() const { return m_note; }
    const std::optional<QString> &sessionId() const { return m_sessionId; }
    const std::optional<QString> &meetingId() const { return m_meetingId; }
    QString meetingIdText() const { return m_meetingId.value_or(QString()); }
    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    const std::optional<QList<TemporaryTranscriptSegment>> &segments() const { return m_segments; }
    const std::optional<QString> &status() const { return m_status; }
    InsightStatus insightStatus() const { return m_insightStatus; }
    bool isPolling() const { return m_pollTimer && m_pollTimer->isActive(); }

    bool hasSegments() const { return m_segments && !m_segments->isEmpty(); }
    bool isProcessingInsights() const { return m_status == QStringLiteral("processing"); }
    bool isInsightsCompleted() const { return m_status == QStringLiteral("completed"); }
    bool hasIssueBanner() const;
    bool showIssueBanner() const;

    // What the status block above the transcript shows: "" (no block: nothing to show yet, or the
    // insights are completed), "placeholder" (two shimmering blocks), "neutral", "warning" or "info".
    QString banner() const;
    QString bannerText() const;
    // [{"text", "time"}] in the order received; the time is timeLabelFromTimestampOrRaw.
    QVariantList segmentRows() const;
    QObject *segmentModel() { return &m_segmentModel; }

signals:
    void changed();
    void refreshFinished();

private:
    QCoro::Task<> initialize();
    QCoro::Task<std::optional<QString>> resolveMeetingIdForSession();
    void startTranscriptPolling();
    QCoro::Task<> pollTranscriptOnce();
    void notify();

    Deps m_deps;
    std::optional<QString> m_note;
    std::optional<QString> m_sessionId;
    std::optional<QString> m_meetingId;
    bool m_isLoading = true;
    bool m_hasError = false;
    std::optional<QList<TemporaryTranscriptSegment>> m_segments;
    RowListModel m_segmentModel;
    std::optional<QString> m_status;
    InsightStatus m_insightStatus = InsightStatus::processing;
    std::unique_ptr<ClockTimer> m_pollTimer;
    std::optional<QDateTime> m_pollingStartedAt;
    bool m_disposed = false;
    bool m_pollInFlight = false;
    int m_initialization = 0; // a newer initialisation supersedes an older one's loop
};

} // namespace mirel

#pragma once
// The start-up pass for recordings the service has not finished: sessions whose stop ran (end
// marked as sent) but whose end the service never acknowledged, and cancels it never heard.
//
//   auto &finisher = PendingSessionFinisher::of(engine);     // or over a context and an archive
//   const auto outcome = co_await finisher.run();
//   if (!outcome.allDone()) ...                               // the rest waits for the next start
//
// First, online or not: a partial left by a stop that had no room for its WAV (a full disk)
// becomes the WAV (named "(incomplete)" when the local copy missed chunks); partials of sessions
// still being recorded are left alone.
//
// Nothing more happens while the connectivity monitor says offline (everything counts as left).
// Otherwise, one session at a time, oldest first:
//   1. a new upload socket for the session (its first connection asks to create it) and a chunk
//      pipeline restored from disk: the chunk files become the pending list, and the capture
//      tail a kill left behind becomes one more chunk (written, archived, sent like the others);
//   2. every chunk re-sent on each session confirmation; acknowledgements delete the files;
//      a dropped connection is opened again (at most once a second); at most `ackWait` on the
//      context's clock until every chunk is acknowledged;
//   3. a partial archive still there becomes the WAV (as the stop would have made it);
//   4. only with every chunk acknowledged: the end message with the title (the voice note's when
//      the app's list has one, else the stored record's), then at most `endWait` for
//      "session_ended", which marks the record acknowledged (the socket does that);
//   5. acknowledged: the voice note is dropped from the app's list and the session folder deleted
//      when no chunk and no captured byte is left in it. The session log (continued by the pass)
//      stays among the pending log uploads; now that the session is acknowledged, the next
//      upload sends it (start-up and mirel-record run one after a pass that finished something).
// Anything short of that leaves the session as it is for the next start.
//
// Then each kept cancel (pending_cancels.h): a socket for the session, the cancel sent on each
// session confirmation until "session_cancelled" arrives (at most `cancelWait` in all); then the
// cancel is forgotten and whatever the session left locally is removed as the recorder's cancel
// removes it (record, queued chunk records, chunk folder, partial archive, voice note). A session
// with a kept cancel is never finished.
//
// A session (or cancel) whose socket never got a session confirmation ends the pass: the rest
// counts as left without being tried, since the service is not answering.
//
// One run at a time: a run asked for while one is under way waits for it and answers its outcome.

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}
struct RecordingContext;
class ChunkPipeline;
class LocalRecordingArchiver;
class RecordingLogService;

class PendingSessionFinisher : public QObject {
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds ackWait{120000};
        std::chrono::milliseconds endWait{10000};
        std::chrono::milliseconds cancelWait{30000};
        std::chrono::milliseconds connectTimeout{20000};   // per connection attempt
        std::chrono::milliseconds reconnectPause{1000};    // between connection attempts
    };

    struct Outcome {
        bool online = false;       // false: the service looked unreachable; nothing was tried
        QStringList finished;      // end acknowledged, local traces dropped
        QStringList left;          // still waiting for the next start
        QStringList cancelsSent;   // confirmed by the service and forgotten
        QStringList cancelsLeft;   // still kept
        bool allDone() const { return left.isEmpty() && cancelsLeft.isEmpty(); }
    };

    // `context` and `archiver` must outlive the finisher.
    PendingSessionFinisher(RecordingContext &context, LocalRecordingArchiver &archiver, Timings timings,
                           QObject *parent = nullptr);
    PendingSessionFinisher(RecordingContext &context, LocalRecordingArchiver &archiver, QObject *parent = nullptr);
    ~PendingSessionFinisher() override;

    // The engine's finisher, over RecordingContext::of(engine) and LocalRecordingArchiver::of(engine).
    static PendingSessionFinisher &of(engine::Engine &engine);

    QCoro::Task<Outcome> run();
    bool isRunning() const { return m_running; }
    // The outcome of the last run that ended (empty before the first).
    const Outcome &lastOutcome() const { return m_last; }

    // The sessions the pass would finish: end sent, not acknowledged, a plain id, oldest first.
    QStringList unfinishedSessions() const;

signals:
    void runEnded();

private:
    class Link;
    QCoro::Task<Outcome> runOnce();
    QCoro::Task<> finalizeStoppedPartials(QStringList handledElsewhere);
    QCoro::Task<bool> finishSession(QString sid);
    QCoro::Task<bool> sendKeptCancel(QString sid);
    QCoro::Task<> removeLocalTraces(QString sid);
    void clearFlight();

    RecordingContext &m_context;
    LocalRecordingArchiver &m_archiver;
    Timings m_timings;
    bool m_running = false;
    bool m_serviceSilent = false;   // a session of this pass got no session confirmation
    // The session under way: owned here, so that they go with the finisher (while the context
    // and the archive are still there) even when its pass is suspended.
    std::unique_ptr<RecordingLogService> m_log;
    std::unique_ptr<Link> m_link;
    std::unique_ptr<ChunkPipeline> m_pipeline;
    Outcome m_last;
};

} // namespace mirel

/*
 * Runs one recording from a terminal: checks the options, drives the recorder controller and
 * reports what happens as JSON lines. Typed lines, signals, the input's end and the recorder's
 * auto-stop all become a StdinCommand and pass through RecordRun::command, which queues them until
 * the start or restore is over and lets only the first ending command through. That command runs
 * RecordRun::end, whose status goes to finish; the ended signal then wakes run, which returns the
 * status as the exit code.
 */
#include "record_command.h"

#include "record_tool_session.h"
#include "signal_pipe.h"
#include "stdin_commands.h"

#include "data/controllers/voice_recorder_controller.h"
#include "data/datasource/local/recording_stores.h"
#include "data/services/recording/recording_context.h"
#include "data/services/local_notification_handler.h"
#include "engine/facilities/notification_facility.h"
#include "engine/async.h"
#include "engine/facilities/recorder_facility.h"

#include <QCoreApplication>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include <cmath>
#include <csignal>
#include <stdexcept>

namespace mirel::tools {

std::optional<RecordOptions> parseRecordOptions(const QStringList &args, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<RecordOptions> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    RecordOptions options;
    // A given pace or offset may equal the default, so the value alone cannot show that the option
    // was there; the check against the input's kind needs to know.
    bool havePace = false, haveOffset = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Takes the next argument as the option's value and moves i past it, or returns false at
        // the end of the list. The reference a still names the option afterwards, as it is bound
        // to the element and not to i.
        const auto value = [&](QString &out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--input")) {
            if (!value(v) || v.isEmpty())
                return fail(QStringLiteral("--input needs pulse, pulse:<source> or wav:<file>"));
            options.input = v;
        } else if (a == QLatin1String("--pace")) {
            bool ok = false;
            // The comma expression stores the number and then yields ok, so a failed conversion is
            // caught before the range is tested.
            if (!value(v) || !(options.pace = v.toDouble(&ok), ok) || !std::isfinite(options.pace) || options.pace <= 0)
                return fail(QStringLiteral("--pace needs a positive number"));
            havePace = true;
        } else if (a == QLatin1String("--offset")) {
            bool ok = false;
            // Only whole numbers convert: "1.5" and "12k" are refused.
            if (!value(v) || !(options.offset = v.toLongLong(&ok), ok) || options.offset < 0)
                return fail(QStringLiteral("--offset needs a byte count"));
            haveOffset = true;
        } else if (a == QLatin1String("--title")) {
            if (!value(v))
                return fail(QStringLiteral("--title needs a text"));
            options.title = v;
        } else if (a == QLatin1String("--stop-at-end")) {
            options.stopAtEnd = true;
        } else if (a == QLatin1String("--resume")) {
            options.resume = true;
        } else if (a == QLatin1String("--progress")) {
            options.progress = true;
        } else if (a == QLatin1String("--notifications")) {
            options.notifications = true;
        } else {
            return fail(QStringLiteral("unknown option ") + a);
        }
    }
    if (options.input.isEmpty())
        return fail(QStringLiteral("record needs --input"));
    engine::RecorderInput input;
    try {
        input = engine::parseRecorderInput(options.input);
    } catch (const std::invalid_argument &) {
        return fail(QStringLiteral("--input needs pulse, pulse:<source> or wav:<file>"));
    }
    // Tested after the loop because --pace may stand before --input, when the kind is not yet
    // known.
    if (input.kind != engine::RecorderInput::Kind::wav && (havePace || haveOffset || options.stopAtEnd))
        return fail(QStringLiteral("--pace, --offset and --stop-at-end are for a wav: input"));
    return options;
}

namespace {

// A title of nothing but spaces counts as none, yet a title that is used comes back untrimmed.
QString titleOr(const std::optional<QString> &title, const QString &fallback)
{
    return title && !title->trimmed().isEmpty() ? *title : fallback;
}

// The recorder's listener and the driver of one recording.
class RecordRun final : public QObject, public IVoiceNoteCallback {
    Q_OBJECT
public:
    RecordRun(RecordToolSession &session, RecordOptions options)
        : m_session(session), m_options(std::move(options))
    {
    }

    QCoro::Task<int> run();

    // IVoiceNoteCallback
    void onRecorderResumeOrStarted() override
    {
        // The controller calls this for the first start and for later resumes. run sets m_restored
        // before it resumes a restored session, so that session's first call prints "resumed" and
        // not "started".
        if (!m_started) {
            m_started = true;
            if (!m_restored) {
                printJsonLine(Json{{"event", "started"},
                                   {"sessionId", m_controller->sessionId().value_or(QString()).toStdString()},
                                   {"elapsedSeconds", m_controller->elapsedSeconds()}});
                return;
            }
        }
        printJsonLine(Json{{"event", "resumed"}});
    }
    void onRecorderPaused() override
    {
        // A pause reported during the restore is not printed, because run announces the outcome
        // itself with "restored".
        if (!m_restoring)
            printJsonLine(Json{{"event", "paused"}});
    }
    void onRecorderProgressUpdate() override {}
    void onRecordingFirstWarning(int) override {}
    void onRecordingFinalWarning(int) override {}
    void onRecordingAutoStop() override
    {
        // The recorder's two-hour limit: stopped as the dashboard does.
        StdinCommand stop{StdinCommand::Kind::stop, {}};
        // Set before the command is issued, because end hands the flag to stopRecording.
        m_autoStop = true;
        command(stop);
    }
    void onRecordingUploaded(const QString &) override {}
    void onMicrophonePermissionDenied() override
    {
        printJsonLine(Json{{"event", "error"}, {"message", "No microphone to record from"}});
        // run returns this status once initializeRecorder is over, ahead of any exception that
        // call threw.
        m_refusal = exitNoMicrophone;
    }
    void onRecorderOrWssError(const QString &message) override
    {
        printJsonLine(Json{{"event", "error"}, {"message", message.toStdString()}});
        // This refusal is known only by its text, and it counts only during a fresh start; at
        // other times the message is just printed.
        if (m_initializing && message == QLatin1String(VoiceNoteRecorderController::kActiveSessionText))
            m_refusal = exitRefused;
    }

signals:
    void ended(int status);

private:
    void finish(int status)
    {
        // The first status wins, so ended is emitted at most once.
        if (m_status)
            return;
        // Stored before the signal goes out, since run reads it on waking.
        m_status = status;
        emit ended(status);
    }
    void command(const StdinCommand &command);
    void onLine(const QString &line);
    void onSignal(int number);
    QCoro::Task<> end(StdinCommand command);
    void reportError(std::exception_ptr error)
    {
        printJsonLine(Json{{"event", "error"}, {"message", describeError(error).toStdString()}});
    }

    RecordToolSession &m_session;
    RecordOptions m_options;
    // Declared before the controller so that it is destroyed after it: the context handed to the
    // controller holds a plain pointer to this handler.
    std::unique_ptr<LocalNotificationHandler> m_notifications;
    std::unique_ptr<VoiceNoteRecorderController> m_controller;
    std::unique_ptr<SignalPipe> m_signals;
    std::unique_ptr<LineReader> m_stdin;
    bool m_ready = false;          // commands run; before, they wait in m_waiting
    QList<StdinCommand> m_waiting;
    bool m_ending = false;         // a stop, cancel or quit has begun: later commands are ignored
    bool m_initializing = false;
    bool m_restoring = false;
    bool m_restored = false;
    bool m_started = false;
    bool m_autoStop = false;
    // Set from uploadFinished and read by end after a stop; it stays false if that signal does not
    // come.
    bool m_endAcknowledged = false;
    // The exit status of a start that was turned down.
    std::optional<int> m_refusal;
    // Empty until finish fills it, once.
    std::optional<int> m_status;
};

// The order of the set-up matters. The context gets its microphone and notifications before the
// controller is made, the connections are in place before recording begins, and signals and stdin
// are watched before the start is awaited, so that a command given meanwhile is queued and not
// lost.
QCoro::Task<int> RecordRun::run()
{
    co_await m_session.open();
    RecordingContext &context = m_session.context();
    std::shared_ptr<engine::RecorderFacility> microphone = engine::makeRecorderFacility(
        m_options.input, *context.clock,
        engine::WavInputOptions{m_options.pace, m_options.offset, m_options.stopAtEnd});
    // One controller, one microphone: a file input continues after a pause where it stopped.
    context.makeRecorder = [microphone] { return microphone; };
    if (m_options.notifications) {
        m_notifications = std::make_unique<LocalNotificationHandler>(engine::makeDBusNotificationFacility());
        context.notifications = m_notifications.get();
    }

    m_controller = std::make_unique<VoiceNoteRecorderController>(*this, context, m_session.archiver());
    VoiceNoteRecorderController *recorder = m_controller.get();
    connect(recorder, &VoiceNoteRecorderController::chunkWritten, this, [](const QString &id, qint64 bytes) {
        printJsonLine(Json{{"event", "chunk"}, {"chunkId", id.toStdString()}, {"bytes", bytes}});
    });
    connect(recorder, &VoiceNoteRecorderController::chunkAcked, this, [](const QString &id) {
        printJsonLine(Json{{"event", "ack"}, {"chunkId", id.toStdString()}});
    });
    connect(recorder, &VoiceNoteRecorderController::uploadFinished, this, [this](const QString &sid, bool acknowledged) {
        m_endAcknowledged = acknowledged;
        printJsonLine(Json{{"event", "uploaded"}, {"sessionId", sid.toStdString()}, {"endAcknowledged", acknowledged}});
    });
    if (m_options.progress) {
        // Direct: the line is out before the packet is handed over.
        connect(recorder, &VoiceNoteRecorderController::inputProgress, this, [](qint64 offset) {
            printJsonLine(Json{{"event", "captured"}, {"inputOffset", offset}});
        }, Qt::DirectConnection);
    }
    if (m_options.stopAtEnd) {
        // The file's end takes the same path as a typed stop without a title, and is ignored when
        // an ending has already begun.
        connect(recorder, &VoiceNoteRecorderController::inputFinished, this, [this] {
            command(StdinCommand{StdinCommand::Kind::stop, {}});
        });
    }

    m_signals = std::make_unique<SignalPipe>(QList<int>{SIGINT, SIGTERM, SIGHUP});
    connect(m_signals.get(), &SignalPipe::received, this, &RecordRun::onSignal);
    m_stdin = std::make_unique<LineReader>(0);
    connect(m_stdin.get(), &LineReader::line, this, &RecordRun::onLine);

    // With --resume but no active session, a fresh recording starts. An active session without
    // --resume takes that branch too, and a refusal then comes back through onRecorderOrWssError.
    const std::optional<SessionMetadata> active = m_session.stores().sessionMetadata().getActiveSession();
    if (m_options.resume && active) {
        m_restoring = true;
        co_await recorder->resumeFromHive(*active);
        m_restoring = false;
        m_restored = true;
        printJsonLine(Json{{"event", "restored"},
                           {"sessionId", recorder->sessionId().value_or(QString()).toStdString()},
                           {"elapsedSeconds", recorder->elapsedSeconds()}});
        if (m_options.title)
            recorder->setSessionTitle(*m_options.title);
        // From here commands run at once. The automatic resume below is skipped when some are
        // already waiting, so that what was asked for during the restore decides what happens
        // next.
        m_ready = true;
        // A restore past the time limit has already begun its stop.
        if (!m_ending && m_waiting.isEmpty()) {
            // A failed resume is reported but does not end the run, so "resume" can be typed
            // again.
            try {
                co_await recorder->resumeRecording();
            } catch (...) {
                reportError(std::current_exception());
            }
        }
    } else {
        if (m_options.title)
            recorder->setSessionTitle(*m_options.title);
        m_initializing = true;
        std::exception_ptr failure;
        try {
            co_await recorder->initializeRecorder();
        } catch (...) {
            // Held back so that m_refusal is looked at first: a refusal has already printed its
            // message and has its own status.
            failure = std::current_exception();
        }
        m_initializing = false;
        if (m_refusal)
            co_return *m_refusal;
        if (failure) {
            reportError(failure);
            co_return exitError;
        }
        m_ready = true;
    }
    // The exchange empties the queue before the replay. m_ready is true by now, so command acts on
    // each entry and appends nothing; after a queued stop the rest are ignored.
    for (const StdinCommand &waiting : std::exchange(m_waiting, {}))
        command(waiting);

    // A replayed command may have finished the run already. Waiting then would never end, because
    // ended is not emitted a second time.
    if (!m_status)
        co_await qCoro(this, &RecordRun::ended);
    co_return *m_status;
}

void RecordRun::onLine(const QString &line)
{
    // An empty line and an unknown command both parse to nothing; blank tells them apart, so that
    // only the latter is reported.
    bool blank = false;
    const auto parsed = parseStdinCommand(line, &blank);
    if (parsed)
        command(*parsed);
    else if (!blank)
        printJsonLine(Json{{"event", "error"}, {"message", ("Unknown command: " + line.trimmed()).toStdString()}});
}

void RecordRun::onSignal(int number)
{
    using Kind = StdinCommand::Kind;
    // SIGINT completes the recording, while SIGTERM and SIGHUP go through pauseForQuit and leave
    // it pending.
    command(StdinCommand{number == SIGINT ? Kind::stop : Kind::quit, {}});
}

void RecordRun::command(const StdinCommand &command)
{
    if (!m_ready) {
        m_waiting.append(command);
        return;
    }
    if (m_ending)
        return;
    using Kind = StdinCommand::Kind;
    // For pause and resume a failure is only reported and the run goes on; the ending branch has
    // its own handler.
    const auto sink = [this](std::exception_ptr error) { reportError(error); };
    switch (command.kind) {
    case Kind::pause:
        spawn(m_controller->pauseRecording(), sink);
        return;
    case Kind::resume:
        spawn(m_controller->resumeRecording(), sink);
        return;
    case Kind::stop:
    case Kind::cancel:
    case Kind::quit:
        // Set before end starts, so that an event raised while stopping, such as the file's end,
        // cannot begin a second ending.
        m_ending = true;
        spawn(end(command), [this](std::exception_ptr error) {
            reportError(error);
            // end did not reach its own finish when it threw, so without this call run would wait
            // for ever.
            finish(exitError);
        });
        return;
    }
}

QCoro::Task<> RecordRun::end(StdinCommand command)
{
    using Kind = StdinCommand::Kind;
    QPointer<RecordRun> self(this);
    int status = exitError;
    switch (command.kind) {
    case Kind::stop: {
        // A title typed with stop goes before --title. If the chosen one is missing or blank, the
        // controller's own title is used, and "Voice Note" if that is blank too.
        const QString title = titleOr(command.title.isEmpty() ? m_options.title : std::optional<QString>(command.title),
                                      titleOr(m_controller->getSessionTitle(), QStringLiteral("Voice Note")));
        co_await m_controller->stopRecording(title, m_autoStop);
        // A missing acknowledgement is not an error: the session is left for later, which has its
        // own status.
        status = m_endAcknowledged ? exitDone : exitLeftPending;
        break;
    }
    case Kind::cancel:
        co_await m_controller->cancelAndDispose();
        status = exitDone;
        break;
    case Kind::quit:
        co_await m_controller->pauseForQuit();
        status = exitLeftPending;
        break;
    // command passes only the three ending kinds to this method, so pause and resume do not get
    // here.
    default:
        co_return;
    }
    if (self)
        finish(status);
}

} // namespace

QCoro::Task<int> runRecord(RecordToolSession &session, RecordOptions options)
{
    // Lives in this coroutine's frame, so the controller, the signal pipe and the stdin reader are
    // destroyed once the status has been returned.
    RecordRun run(session, std::move(options));
    co_return co_await run.run();
}

} // namespace mirel::tools

#include "record_command.moc"

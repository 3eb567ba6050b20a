// mirel-host capture --session-id <id> [--sample-rate <n>] [--data-dir <dir>] [--seconds <n>]
//
// capture runs the host's audio capture service through its channel against the sound server of
// the environment (PULSE_SERVER and the usual client configuration), with a console peer in the
// logic's place. The peer sends "startRecording" and prints every answer and every event as one
// JSON line on standard output, e.g.
//
//     {"reply": "startRecording", "success": true, "message": "started"}
//     {"event": "onAudioData", "bytes": 4800, "sessionId": "s1"}
//     {"event": "onAmplitude", "amplitude": 0.25, "db": -12.04}
//     {"event": "onChunkReady", "chunkId": "1765800000000", "sessionId": "s1"}
//
// Commands on standard input, one per line: pause, resume, session <id>, state, stop, and sleep /
// wake, which hand the service the power events logind would deliver. It stops with
// "stopRecording" on stop, SIGINT, SIGTERM or after --seconds. Chunk files go to
// <data-dir>/audio_raw/<sessionId>/ (default: the app's data directory). Log lines go to standard
// error. Exit status: 0 when the start and the stop both succeeded, 2 usage, 1 otherwise.

#include "commands.h"
#include "quit_signals.h"

#include "engine/clock.h"
#include "engine/method_channel.h"
#include "host/audio_capture_service.h"
#include "host/chunk_writer.h"

#include <nlohmann/json.hpp>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace mirel;
using Json = nlohmann::ordered_json;

namespace {

Json toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    case QMetaType::QVariantMap: {
        Json out = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out[it.key().toStdString()] = toJson(it.value());
        return out;
    }
    default:
        return nullptr;
    }
}

// Buffered: the lines of one pass of the event loop go out together when it is about to wait.
void printLine(const Json &line)
{
    std::fputs((line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n").c_str(), stdout);
}

void printEvent(const engine::MethodCall &call)
{
    Json line;
    line["event"] = call.method.toStdString();
    const QVariantMap args = call.arguments.toMap();
    if (call.method == QLatin1String("onAudioData")) {
        line["bytes"] = args.value(QStringLiteral("audioData")).toByteArray().size();
        line["sessionId"] = args.value(QStringLiteral("sessionId")).toString().toStdString();
    } else {
        for (auto it = args.cbegin(); it != args.cend(); ++it)
            line[it.key().toStdString()] = toJson(it.value());
    }
    printLine(line);
}

void printReply(const QString &method, const engine::Reply &reply)
{
    Json line;
    line["reply"] = method.toStdString();
    if (!reply.isSuccess()) {
        line["error"] = reply.errorCode.isEmpty() ? "not answered" : reply.errorCode.toStdString();
    } else if (reply.value.typeId() == QMetaType::QVariantMap) {
        const Json fields = toJson(reply.value);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            line[it.key()] = it.value();
    }
    printLine(line);
}

struct Options {
    QString sessionId;
    std::optional<double> sampleRate;
    QString dataDir;
    std::optional<double> seconds;
};

std::optional<Options> parse(const QStringList &args)
{
    Options options;
    for (int i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString &key = args[i];
        const QString &value = args[++i];
        bool ok = true;
        if (key == QLatin1String("--session-id"))
            options.sessionId = value;
        else if (key == QLatin1String("--sample-rate"))
            options.sampleRate = value.toDouble(&ok);
        else if (key == QLatin1String("--data-dir"))
            options.dataDir = value;
        else if (key == QLatin1String("--seconds"))
            options.seconds = value.toDouble(&ok);
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    if (options.sessionId.isEmpty() || (options.seconds && !(*options.seconds > 0)))
        return std::nullopt;
    return options;
}

int capture(QCoreApplication &app, const Options &options, const QString &dataRoot)
{

    SystemClock clock;
    engine::Messenger messenger(QStringLiteral("main"));
    host::AudioCaptureBackend backend = host::AudioCaptureBackend::system(clock);
    backend.dataRoot = dataRoot;
    host::AudioCaptureService service(&messenger, clock, std::move(backend));
    engine::MethodChannel peer(&messenger, QStringLiteral("mirel/audio_recording"), engine::Side::Logic);
    peer.setMethodCallHandler([](const engine::MethodCall &call, engine::MethodResultPtr) { printEvent(call); });

    bool started = false;
    bool stopping = false;
    int status = 1;
    const auto ask = [&peer](const QString &method, const QVariantMap &args, std::function<void(const engine::Reply &)> then) {
        peer.invokeMethod(method, args.isEmpty() ? QVariant() : QVariant(args), [method, then](const engine::Reply &reply) {
            printReply(method, reply);
            if (then)
                then(reply);
        });
    };
    const auto succeeded = [](const engine::Reply &reply) {
        return reply.isSuccess() && reply.value.toMap().value(QStringLiteral("success")).toBool();
    };
    // Lets the events already on their way out before the process ends.
    const auto finish = [&messenger](int code) {
        QTimer::singleShot(200, &messenger, [code] { QCoreApplication::exit(code); });
    };
    const auto stop = [&] {
        if (stopping)
            return;
        stopping = true;
        ask(QStringLiteral("stopRecording"), {}, [&, succeeded, finish](const engine::Reply &reply) {
            status = started && succeeded(reply) ? 0 : 1;
            finish(status);
        });
    };

    // Every line printed by the time the loop waits is out, in one write.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &app,
                     [] { std::fflush(stdout); });

    QuitSignals signals_;
    if (!signals_.watch([&] { stop(); }))
        return 1;

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[1024];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false); // end of input: keep running until told otherwise
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString argument = line.section(QLatin1Char(' '), 1).trimmed();
            if (line.isEmpty() || stopping)
                continue;
            if (command == QLatin1String("pause"))
                ask(QStringLiteral("pauseRecording"), {}, {});
            else if (command == QLatin1String("resume"))
                ask(QStringLiteral("resumeRecording"), {}, {});
            else if (command == QLatin1String("session"))
                ask(QStringLiteral("updateSessionId"), {{QStringLiteral("sessionId"), argument}}, {});
            else if (command == QLatin1String("state"))
                ask(QStringLiteral("getServiceState"), {}, {});
            else if (command == QLatin1String("stop"))
                stop();
            else if ((command == QLatin1String("sleep") || command == QLatin1String("wake")) && service.sleepSource())
                // Queued like the calls before it, so it lands after them.
                QMetaObject::invokeMethod(&messenger, [source = service.sleepSource(), sleeping = command == QLatin1String("sleep")] {
                    source->deliver(sleeping);
                }, Qt::QueuedConnection);
            else
                std::fprintf(stderr, "mirel-host: unknown command: %s\n", qPrintable(line));
        }
    });

    QVariantMap startArgs{{QStringLiteral("sessionId"), options.sessionId}};
    if (options.sampleRate)
        startArgs.insert(QStringLiteral("sampleRate"), *options.sampleRate);
    ask(QStringLiteral("startRecording"), startArgs, [&, succeeded, finish](const engine::Reply &reply) {
        started = succeeded(reply);
        if (!started) {
            stopping = true;
            finish(1);
            return;
        }
        if (options.seconds)
            QTimer::singleShot(int(*options.seconds * 1000), &app, stop);
    });
    app.exec();
    return status;
}

} // namespace

int runCapture(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parse(app.arguments().mid(2));
    if (!options)
        return kUsageError;
    // The app's data directory is named after the app, not after this tool.
    QCoreApplication::setOrganizationName(QStringLiteral("Mirel"));
    QCoreApplication::setApplicationName(QStringLiteral("Mirel"));
    const QString dataRoot = options->dataDir.isEmpty() ? host::ChunkWriter::defaultDataRoot() : options->dataDir;
    QCoreApplication::setApplicationName(QStringLiteral("mirel-host"));
    return capture(app, *options, dataRoot);
}

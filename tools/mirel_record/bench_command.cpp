/*
 * Measures the CPU time and resident memory a recording costs by driving the real recorder
 * controller. runBench settles the input, writing a tone file if none was given, then runs measure
 * once with acknowledgements flowing and, if asked, once more with the service withholding them.
 * measure reads process-wide counters around the start, the recording and the stop, and takes a
 * memory sample at each written chunk. Because the counters cover the whole process, the
 * recordings must run one after the other, and the peak is read between them.
 */
#include "bench_command.h"

#include "json_line.h"
#include "process_usage.h"
#include "record_command.h"
#include "record_tool_session.h"

#include "data/controllers/voice_recorder_controller.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/recording/recording_context.h"
#include "engine/facilities/recorder_facility.h"
#include "ground/config/app_configuration.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <cmath>
#include <numbers>

namespace mirel::tools {

std::optional<BenchOptions> parseBenchOptions(const QStringList &args, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<BenchOptions> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    BenchOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Every option here takes a value, so a lone last argument is an error whatever it is:
        // "--pace" gives "--pace needs a value", "fast" gives "unknown argument fast".
        if (i + 1 >= args.size())
            return fail(a.startsWith(QLatin1String("--")) ? a + QStringLiteral(" needs a value") : QStringLiteral("unknown argument ") + a);
        // Moves i onto the value, so the loop's own ++i lands on the next option.
        const QString v = args[++i];
        bool ok = false;
        const double number = v.toDouble(&ok);
        if (a == QLatin1String("--input")) {
            // Parsed only to validate, so that a bad input is a usage error here and not an
            // exception in the middle of a run; the text is kept and parsed again later.
            try {
                engine::parseRecorderInput(v);
            } catch (const std::invalid_argument &) {
                return fail(QStringLiteral("--input needs pulse, pulse:<source> or wav:<file>"));
            }
            options.input = v;
        } else if (a == QLatin1String("--minutes")) {
            if (!ok || !std::isfinite(number) || number <= 0)
                return fail(QStringLiteral("--minutes needs a positive number"));
            options.minutes = number;
        } else if (a == QLatin1String("--withheld-minutes")) {
            // Zero is allowed here, unlike for --minutes, because it turns the second recording
            // off.
            if (!ok || !std::isfinite(number) || number < 0)
                return fail(QStringLiteral("--withheld-minutes needs a number, 0 or more"));
            options.withheldMinutes = number;
        } else if (a == QLatin1String("--pace")) {
            if (!ok || !std::isfinite(number) || number <= 0)
                return fail(QStringLiteral("--pace needs a positive number"));
            options.pace = number;
        } else {
            return fail(QStringLiteral("unknown option ") + a);
        }
    }
    return options;
}

bool writeToneWav(const QString &path, double seconds)
{
    const qint64 samples = qint64(std::llround(seconds * VoiceNoteRecorderController::kSampleRate));
    // Left uninitialised because the loop writes every sample. The whole tone is in memory at
    // once: a minute at 24 kHz is 2,880,000 bytes.
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < samples; ++i) {
        const double t = double(i) / VoiceNoteRecorderController::kSampleRate;
        // A peak of 8000 is well inside the 16-bit limit of 32767, so the conversion cannot
        // overflow.
        const auto value = qint16(std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * t)));
        qToLittleEndian<qint16>(value, pcm.data() + 2 * i);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // QFile buffers writes, so a full disk may show only at the flush; without it an incomplete
    // file could pass as written.
    return file.write(LocalRecordingArchiver::wavHeader(quint64(pcm.size()))) == 44 && file.write(pcm) == pcm.size()
           && file.flush();
}

namespace {

// The bench's listener: only errors are of interest.
struct BenchListener final : IVoiceNoteCallback {
    void onRecorderResumeOrStarted() override {}
    void onRecorderPaused() override {}
    void onRecorderProgressUpdate() override {}
    void onRecordingFirstWarning(int) override {}
    void onRecordingFinalWarning(int) override {}
    void onRecordingAutoStop() override {}
    void onRecordingUploaded(const QString &) override {}
    // Kept apart from the errors so that runBench can give a missing microphone its own exit
    // status.
    void onMicrophonePermissionDenied() override { noMicrophone = true; }
    void onRecorderOrWssError(const QString &message) override
    {
        // Printed at once, so error lines can come before the bench line on stdout.
        printJsonLine(Json{{"event", "error"}, {"message", message.toStdString()}});
        errors << message;
    }
    bool noMicrophone = false;
    QStringList errors;
};

// The figures of one recording. When the recorder does not reach its recording phase, measure
// returns early with started false and the later figures still 0. The two chunk lists grow
// together, so index i means the same moment in both.
struct Measured {
    double recordedMinutes = 0;
    double cpuSeconds = 0;       // start, recording and stop
    double startCpuSeconds = 0;  // initializeRecorder
    double recordingCpuSeconds = 0; // from the start's end to the stop's beginning
    double stopCpuSeconds = 0;   // stopRecording (last chunk, WAV, the wait for acks and the end)
    double wallSeconds = 0;
    QList<double> chunkMinutes;     // recorded minutes at each chunk file
    QList<double> chunkResidentMiB; // resident memory then
    bool endAcknowledged = false;
    bool started = false;
    bool noMicrophone = false;
};

// Posts (or, with an empty body, deletes) the fake service's upload-socket faults.
QCoro::Task<bool> setFaults(QNetworkAccessManager &network, QUrl root, QByteArray body)
{
    root.setPath(QStringLiteral("/_fake/upload-socket/faults"));
    QNetworkRequest request(root);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A service that accepts the connection and then stays silent makes the reply fail after ten
    // seconds instead of holding up the bench.
    request.setTransferTimeout(10000);
    QNetworkReply *reply = body.isEmpty() ? network.deleteResource(request) : network.post(request, body);
    co_await qCoro(reply).waitForFinished();
    // Without an HTTP response the attribute is missing and toInt gives 0, which fails the range
    // test below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The deletion waits for the event loop, so the reply can still be read in the next statement.
    reply->deleteLater();
    co_return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

// One recording of `minutes` from `input`; `beforeStop` runs just before the stop.
QCoro::Task<Measured> measure(RecordToolSession &session, QString input, double pace, double minutes,
                              std::function<QCoro::Task<>()> beforeStop)
{
    RecordingContext &context = session.context();
    const bool file = engine::parseRecorderInput(input).kind == engine::RecorderInput::Kind::wav;
    std::shared_ptr<engine::RecorderFacility> microphone =
        file ? engine::makeRecorderFacility(input, *context.clock, engine::WavInputOptions{pace, 0, true})
             : engine::makeRecorderFacility(input, *context.clock);
    // The factory stays in the shared context after this recording, so each call must set its own
    // before it makes a controller.
    context.makeRecorder = [microphone] { return microphone; };

    // Declared before the recorder so that it is destroyed after it.
    BenchListener listener;
    VoiceNoteRecorderController recorder(listener, context, session.archiver());
    Measured result;
    qint64 recordedBytes = 0;
    const qint64 wanted = qint64(std::llround(minutes * 60.0 * VoiceNoteRecorderController::kSampleRate)) * 2;
    // The context object of both connections. It is declared after the variables the lambdas refer
    // to, so it is destroyed first and disconnects them while those are still alive.
    QObject scope;
    QObject::connect(&recorder, &VoiceNoteRecorderController::chunkWritten, &scope, [&](const QString &, qint64 bytes) {
        recordedBytes += bytes;
        // The running total gives the position of this sample: at 24 kHz, 1,440,000 bytes are 0.5
        // minutes.
        result.chunkMinutes << double(recordedBytes) / (VoiceNoteRecorderController::kSampleRate * 2 * 60.0);
        result.chunkResidentMiB << mebibytes(residentBytes());
    });
    QObject::connect(&recorder, &VoiceNoteRecorderController::uploadFinished, &scope,
                     [&](const QString &, bool acknowledged) { result.endAcknowledged = acknowledged; });

    // Taken after the input and the controller are built, so their construction is not charged to
    // the start.
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    co_await recorder.initializeRecorder();
    const double cpuStarted = cpuSeconds();
    result.startCpuSeconds = cpuStarted - cpu0;
    result.noMicrophone = listener.noMicrophone;
    // initializeRecorder can return without a recording under way, so the phase decides, not the
    // return.
    if (recorder.phase() != VoiceNoteRecorderController::Phase::recording)
        co_return result;
    result.started = true;
    if (file) {
        // The generated tone is as long as wanted; a longer given file is cut at `minutes`.
        const auto limit = std::chrono::milliseconds(qint64(std::ceil(minutes * 60000.0 / pace)) + 1000);
        // Wakes at the input's end or at the limit, whichever comes first. With 2 minutes at pace
        // 4 the limit is 120000 / 4 + 1000 = 31000 ms; the extra second lets a tone of exactly the
        // wanted length end by itself.
        co_await qCoro(&recorder, &VoiceNoteRecorderController::inputFinished, limit);
    } else {
        // A pulse input has no end of its own, so the clock sets the length: 0.5 minutes is 30000
        // ms.
        QTimer limit;
        limit.setSingleShot(true);
        limit.start(int(std::ceil(minutes * 60000.0)));
        co_await limit;
    }
    // In the withheld run this clears the faults. It must come before stopRecording, which waits
    // for the acknowledgements that the service is holding back.
    if (beforeStop)
        co_await beforeStop();
    // Read after beforeStop, so the request that clears the faults counts as recording, not as
    // stop.
    const double cpuStopping = cpuSeconds();
    result.recordingCpuSeconds = cpuStopping - cpuStarted;
    co_await recorder.stopRecording(QStringLiteral("Bench"));
    result.cpuSeconds = cpuSeconds() - cpu0;
    // The remainder, so that the three parts add up to the total: 5 in all with a start of 1 and a
    // recording of 3 leaves 1.
    result.stopCpuSeconds = result.cpuSeconds - result.startCpuSeconds - result.recordingCpuSeconds;
    result.wallSeconds = double(wall.elapsed()) / 1000.0;
    result.recordedMinutes = double(recorder.elapsedMs()) / 60000.0;
    // A file input knows exactly what it recorded; elapsed time counts whole seconds of the clock.
    if (file)
        result.recordedMinutes = qMin(minutes, double(wanted) / (VoiceNoteRecorderController::kSampleRate * 2 * 60.0));
    co_return result;
}

// Pairs the two lists by index, with minutes to three decimals and memory to one: 0.50049 and
// 83.26 become 0.5 and 83.3.
Json chunkList(const Measured &m)
{
    Json list = Json::array();
    for (qsizetype i = 0; i < m.chunkResidentMiB.size(); ++i)
        list.push_back(Json{{"recordedMinutes", std::round(m.chunkMinutes[i] * 1000) / 1000},
                            {"residentMiB", std::round(m.chunkResidentMiB[i] * 10) / 10}});
    return list;
}

// scale is the power of ten that sets the decimals: 12.345 with scale 10 gives 12.3.
double rounded(double value, double scale = 1000) { return std::round(value * scale) / scale; }

// Resident growth per recorded minute from the second chunk on: the first chunk's write, encoding
// and send make the buffers that later chunks reuse, so it is start-up, not growth.
double growthPerMinute(const Measured &m)
{
    // With two chunks, dropping the first would leave a single point, for which slope gives 0, so
    // all points are used until there are three.
    if (m.chunkMinutes.size() < 3)
        return slope(m.chunkMinutes, m.chunkResidentMiB);
    return slope(m.chunkMinutes.mid(1), m.chunkResidentMiB.mid(1));
}

} // namespace

QCoro::Task<int> runBench(RecordToolSession &session, BenchOptions options)
{
    co_await session.open();
    // Removes the tone file when this coroutine ends; both recordings read it, so it has to live
    // until then.
    QTemporaryDir scratch;
    QString input = options.input;
    if (input.isEmpty()) {
        const QString path = scratch.filePath(QStringLiteral("tone.wav"));
        // One file serves both recordings, so it has the longer length: 1 and 3 minutes give 180
        // seconds, and the first recording is cut by its time limit.
        if (!scratch.isValid() || !writeToneWav(path, qMax(options.minutes, options.withheldMinutes) * 60.0)) {
            printJsonLine(Json{{"event", "error"}, {"message", "Could not write the bench's tone file"}});
            co_return exitError;
        }
        input = QStringLiteral("wav:") + path;
    }
    const bool file = engine::parseRecorderInput(input).kind == engine::RecorderInput::Kind::wav;
    const double pace = file ? options.pace : 1.0;

    const Measured flowing = co_await measure(session, input, pace, options.minutes, {});
    if (!flowing.started)
        co_return flowing.noMicrophone ? exitNoMicrophone : exitError;
    // The process's peak never falls, so it is read before the withheld recording can raise it.
    const double peak = mebibytes(peakResidentBytes());

    Json report{{"event", "bench"},
                {"input", file ? "wav" : "pulse"},
                {"pace", pace},
                {"recordedMinutes", rounded(flowing.recordedMinutes)},
                {"wallSeconds", rounded(flowing.wallSeconds, 10)},
                {"cpuSecondsPerRecordedMinute",
                 flowing.recordedMinutes > 0 ? rounded(flowing.cpuSeconds / flowing.recordedMinutes) : 0.0},
                {"recordingCpuSecondsPerRecordedMinute",
                 flowing.recordedMinutes > 0 ? rounded(flowing.recordingCpuSeconds / flowing.recordedMinutes) : 0.0},
                {"startCpuSeconds", rounded(flowing.startCpuSeconds)},
                {"stopCpuSeconds", rounded(flowing.stopCpuSeconds)},
                {"peakResidentMiB", rounded(peak, 10)},
                {"residentPerChunk", chunkList(flowing)},
                {"residentGrowthMiBPerMinute", rounded(growthPerMinute(flowing))},
                {"endAcknowledged", flowing.endAcknowledged}};

    if (options.withheldMinutes > 0) {
        QNetworkAccessManager network;
        const QUrl root = session.configuration().apiRoot;
        // The fault has to be in force before the recording starts. Any failure here, a timeout as
        // well as a missing route, gives the skipped note, and the bench still ends with exitDone.
        if (!co_await setFaults(network, root, QByteArrayLiteral(R"({"withholdAcks": true})"))) {
            report["withheld"] = Json{{"skipped", "the service has no fault route"}};
        } else {
            // A coroutine lambda reads its captures through the closure object. measure takes the
            // function by value, so a copy of the closure lives in its frame while the request
            // runs.
            const auto clear = [&network, root]() -> QCoro::Task<> { co_await setFaults(network, root, {}); };
            const Measured withheld = co_await measure(session, input, pace, options.withheldMinutes, clear);
            report["withheld"] = Json{
                {"recordedMinutes", rounded(withheld.recordedMinutes)},
                {"residentPerChunk", chunkList(withheld)},
                {"residentGrowthMiBPerMinute", rounded(growthPerMinute(withheld))},
                {"endAcknowledged", withheld.endAcknowledged}};
        }
    }
    printJsonLine(report);
    co_return exitDone;
}

} // namespace mirel::tools

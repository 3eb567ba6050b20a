/*
 * Runs a scripted gRPC speech recognition stream on loopback and keeps a record of what each call
 * sent. gRPC's own threads run the streaming handler while other threads set the script, token and
 * limits and read the records, so one mutex guards that shared state. A call copies its settings
 * as it opens, which means a setter affects later calls and not those already streaming. Each exit
 * from the handler marks its record finished, and the waiting method counts those marks. The HTTP
 * inspection routes go through the same public methods and so take the same lock.
 */
#include "fake_speech_server.h"

#include "fake_service.h"

#include "google/cloud/speech/v2/cloud_speech.grpc.pb.h"
#include <google/protobuf/util/json_util.h>
#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <nlohmann/json.hpp>

#include <mutex>

namespace mirel::fake {

namespace sv2 = google::cloud::speech::v2;
using Json = nlohmann::ordered_json;

// The implementation is itself the gRPC service handed to the builder, so it has to outlive the
// running server. The outer destructor shuts the server down before these members go away.
struct FakeSpeechServer::Impl final : sv2::Speech::Service {
    mutable std::mutex mutex;
    QString token = QStringLiteral("fake-speech-token");
    QList<SpeechScriptStep> script;
    bool repeat = false;
    int failCode = 0;
    QString failMessage;
    qint64 endAfter = -1;
    QList<SpeechCall> calls;
    std::unique_ptr<grpc::Server> server;
    int port = 0;

    // Closes the record of one call and hands the status back, so the handler can return the
    // result directly. The caller must not hold the mutex, because std::mutex cannot be locked
    // twice by one thread.
    grpc::Status finish(int index, grpc::ServerContext *context, grpc::Status status)
    {
        std::lock_guard lock(mutex);
        calls[index].finished = true;
        calls[index].cancelled = context->IsCancelled();
        // Cancellation wins over the handler's own status: when a client cancels mid-stream, Read
        // returns false and the handler ends with OK, yet the record shows CANCELLED.
        calls[index].status = context->IsCancelled() ? int(grpc::StatusCode::CANCELLED) : int(status.error_code());
        return status;
    }

    // Works in three stages: open a record and check the call, read the configuration request,
    // then collect audio and send the script steps that fall due. Blocking reads happen outside
    // the lock so that setters and other calls are not held up by a quiet client.
    grpc::Status StreamingRecognize(grpc::ServerContext *context,
                                    grpc::ServerReaderWriter<sv2::StreamingRecognizeResponse, sv2::StreamingRecognizeRequest> *stream) override
    {
        int index = 0;
        QList<SpeechScriptStep> steps;
        bool loop = false;
        qint64 endAt = -1;
        std::string expected;
        {
            std::lock_guard lock(mutex);
            SpeechCall call;
            const auto found = context->client_metadata().find("authorization");
            if (found != context->client_metadata().end())
                call.authorization = QString::fromStdString(std::string(found->second.data(), found->second.size()));
            // The record is added before any check, so calls refused for a bad token or a bad
            // first request are listed and counted too.
            calls.append(call);
            // An index is kept rather than a reference, since another call may append to the list
            // and move its elements.
            index = int(calls.size() - 1);
            steps = script;
            loop = repeat;
            endAt = endAfter;
            expected = ("Bearer " + token).toStdString();
            // A forced failure comes before the token check. The record is closed by hand here
            // because finish() would lock the mutex this block already holds.
            if (failCode != 0) {
                const grpc::Status failure(grpc::StatusCode(failCode), failMessage.toStdString());
                calls[index].finished = true;
                calls[index].status = failCode;
                return failure;
            }
        }
        const auto found = context->client_metadata().find("authorization");
        // Metadata values are not null-terminated, so the string is built from pointer and length
        // before it is compared with the whole "Bearer ..." value.
        if (found == context->client_metadata().end()
            || std::string(found->second.data(), found->second.size()) != expected)
            return finish(index, context, grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "bad or missing bearer token"));

        sv2::StreamingRecognizeRequest request;
        // Read returns false when the client closes its side or cancels before sending a message.
        if (!stream->Read(&request))
            return finish(index, context, grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "no request"));
        if (!request.has_streaming_config() || request.recognizer().empty())
            return finish(index, context, grpc::Status(grpc::StatusCode::INVALID_ARGUMENT,
                                                       "the first request must carry the recognizer and the configuration"));
        {
            std::lock_guard lock(mutex);
            SpeechCall &call = calls[index];
            call.hadConfig = true;
            call.recognizer = QString::fromStdString(request.recognizer());
            // The JSON text lets callsJson() show the full configuration, including settings that
            // have no field of their own in the record.
            std::string json;
            (void)google::protobuf::util::MessageToJsonString(request.streaming_config(), &json);
            call.configJson = QString::fromStdString(json);
            const auto &config = request.streaming_config().config();
            for (const auto &code : config.language_codes())
                call.languageCodes.append(QString::fromStdString(code));
            // Protobuf gives default instances for unset messages, so a client without an explicit
            // decoding configuration leaves encoding, rate and channel count at 0.
            call.encoding = int(config.explicit_decoding_config().encoding());
            call.sampleRateHertz = config.explicit_decoding_config().sample_rate_hertz();
            call.audioChannelCount = config.explicit_decoding_config().audio_channel_count();
            call.model = QString::fromStdString(config.model());
            call.interimResults = request.streaming_config().streaming_features().interim_results();
        }

        qint64 received = 0;
        qint64 base = 0; // where the current round of a repeating script started
        qsizetype next = 0;
        // The loop ends when the client finishes sending or cancels, or at the byte limit below.
        // The lock is taken only once a request has arrived.
        while (stream->Read(&request)) {
            std::lock_guard lock(mutex);
            SpeechCall &call = calls[index];
            // A later configuration is noted but not refused. It carries no audio, so it adds a 0
            // to the list of sizes.
            if (request.has_streaming_config())
                call.laterConfig = true;
            const std::string &audio = request.audio();
            call.audioSizes.append(qsizetype(audio.size()));
            call.audio.append(audio.data(), qsizetype(audio.size()));
            received += qint64(audio.size());
            // Thresholds are totals within a round, not increments, and one request can reach
            // several. With steps at 48000 and 96000, a single request of 100000 bytes sends both
            // responses in order. An empty script sends nothing.
            while (next < steps.size() && received - base >= steps[next].afterAudioBytes) {
                sv2::StreamingRecognizeResponse response;
                for (const SpeechResult &r : steps[next].results) {
                    auto *result = response.add_results();
                    result->set_is_final(r.isFinal);
                    result->set_language_code(r.languageCode.toStdString());
                    result->add_alternatives()->set_transcript(r.transcript.toStdString());
                }
                stream->Write(response);
                ++next;
                if (next == steps.size() && loop) {
                    // The base moves by the last threshold and not up to the bytes received, so
                    // surplus audio counts towards the next round. With a last step at 288000 and
                    // 300000 bytes received, the new round already has 12000.
                    base += steps.back().afterAudioBytes;
                    next = 0;
                    // A last threshold of zero or less would never move the base forward, and this
                    // loop would spin forever. The break leaves only the inner loop, so the script
                    // can start again with the next request.
                    if (steps.back().afterAudioBytes <= 0)
                        break;
                }
            }
            // Checked after the steps, so responses due at the same byte count still go out before
            // the call ends. A limit of 0 ends the call after the first request that follows the
            // configuration.
            if (endAt >= 0 && received >= endAt)
                break;
        }
        return finish(index, context, grpc::Status::OK);
    }
};

FakeSpeechServer::FakeSpeechServer() : d(std::make_unique<Impl>()) {}

FakeSpeechServer::~FakeSpeechServer()
{
    if (d->server) {
        // Calls still open are cancelled at once.
        d->server->Shutdown(std::chrono::system_clock::now());
        // Returns once the running handlers are done, so none of them can touch the implementation
        // after it is destroyed.
        d->server->Wait();
    }
}

// Port 0 lets the system choose a free port. The chosen number is written to the port field during
// BuildAndStart, which returns null on failure, so both are tested.
bool FakeSpeechServer::start()
{
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &d->port);
    builder.RegisterService(d.get());
    d->server = builder.BuildAndStart();
    return d->server && d->port > 0;
}

// Useful only after start() has succeeded; until then the port is 0.
QString FakeSpeechServer::endpoint() const
{
    return QStringLiteral("127.0.0.1:%1").arg(d->port);
}

void FakeSpeechServer::setToken(const QString &token)
{
    std::lock_guard lock(d->mutex);
    d->token = token;
}

void FakeSpeechServer::setScript(QList<SpeechScriptStep> script, bool repeat)
{
    std::lock_guard lock(d->mutex);
    d->script = std::move(script);
    d->repeat = repeat;
}

// All or nothing: steps are gathered in a local list and stored at the end, so a malformed step
// leaves the current script in place. Parsing is told not to throw, and invalid JSON then fails
// the array test.
bool FakeSpeechServer::setScriptJson(const QByteArray &json, bool repeat)
{
    const Json parsed = Json::parse(json.toStdString(), nullptr, false);
    if (!parsed.is_array())
        return false;
    QList<SpeechScriptStep> script;
    for (const Json &step : parsed) {
        if (!step.is_object() || !step.contains("afterAudioBytes") || !step["afterAudioBytes"].is_number_integer())
            return false;
        SpeechScriptStep out;
        out.afterAudioBytes = step["afterAudioBytes"].get<qint64>();
        if (step.contains("results")) {
            if (!step["results"].is_array())
                return false;
            for (const Json &r : step["results"]) {
                if (!r.is_object())
                    return false;
                SpeechResult result;
                // Fields left out become an empty transcript, a result that is not final, and an
                // empty language code.
                result.transcript = QString::fromStdString(r.value("transcript", std::string()));
                result.isFinal = r.value("isFinal", false);
                result.languageCode = QString::fromStdString(r.value("languageCode", std::string()));
                out.results.append(result);
            }
        }
        script.append(out);
    }
    setScript(std::move(script), repeat);
    return true;
}

// A non-zero code fails every call opened from now on, whatever its token. Zero turns this off,
// and calls already open carry on.
void FakeSpeechServer::failWith(int grpcStatusCode, const QString &message)
{
    std::lock_guard lock(d->mutex);
    d->failCode = grpcStatusCode;
    d->failMessage = message;
}

void FakeSpeechServer::endAfterAudioBytes(qint64 bytes)
{
    std::lock_guard lock(d->mutex);
    d->endAfter = bytes;
}

// Returns a copy made under the lock, so the caller can read it while handlers keep adding to the
// originals.
QList<SpeechCall> FakeSpeechServer::calls() const
{
    std::lock_guard lock(d->mutex);
    return d->calls;
}

void FakeSpeechServer::clearCalls()
{
    std::lock_guard lock(d->mutex);
    d->calls.clear();
}

// Polls the records until enough are finished. The count covers all calls since the last clear,
// refused ones included, so clear first to wait for new ones only.
bool FakeSpeechServer::waitForFinishedCalls(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        {
            std::lock_guard lock(d->mutex);
            int finished = 0;
            for (const SpeechCall &call : d->calls)
                finished += call.finished ? 1 : 0;
            if (finished >= count)
                return true;
        }
        // Runs with the lock released so handlers can close their records. Processing events lets
        // a client living on this same thread make progress.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return false;
}

QByteArray FakeSpeechServer::callsJson() const
{
    Json out = Json::array();
    for (const SpeechCall &call : calls()) {
        Json sizes = Json::array();
        for (qsizetype size : call.audioSizes)
            sizes.push_back(qint64(size));
        // The configuration is parsed again so it nests as an object and not as a quoted string. A
        // call refused before its configuration has no JSON text, so null is written.
        Json config = Json::parse(call.configJson.toStdString(), nullptr, false);
        out.push_back(Json{
            {"recognizer", call.recognizer.toStdString()},
            {"config", config.is_discarded() ? Json() : config},
            {"laterConfig", call.laterConfig},
            {"audioSizes", sizes},
            {"audioBytes", qint64(call.audio.size())},
            {"audioBase64", call.audio.toBase64().toStdString()},
            {"cancelled", call.cancelled},
            {"finished", call.finished},
            {"status", call.status},
        });
    }
    return QByteArray::fromStdString(out.dump());
}

// The handler captures this object, which must therefore live as long as the service can call it.
// Requests for other paths get nullopt.
void FakeSpeechServer::install(FakeService &service)
{
    service.addInspection([this](const QByteArray &method, const QString &path, const QUrlQuery &,
                                 const QByteArray &body) -> std::optional<Answer> {
        if (method == "GET" && path == QLatin1String("/_fake/speech/calls"))
            return Answer::json(callsJson());
        if (method == "DELETE" && path == QLatin1String("/_fake/speech/calls")) {
            clearCalls();
            return Answer::json("{}");
        }
        if (method == "POST" && path == QLatin1String("/_fake/speech/script")) {
            // Uses the default for repeating, so a script posted here plays once per call even if
            // the earlier one repeated.
            if (!setScriptJson(body))
                return Answer::failure(400, R"({"detail":"a JSON array of steps is expected"})");
            return Answer::json("{}");
        }
        const Json parsed = Json::parse(body.toStdString(), nullptr, false);
        if (method == "POST" && path == QLatin1String("/_fake/speech/fail") && parsed.is_object()) {
            failWith(parsed.value("code", 0), QString::fromStdString(parsed.value("message", std::string())));
            return Answer::json("{}");
        }
        if (method == "POST" && path == QLatin1String("/_fake/speech/end") && parsed.is_object()) {
            // Leaving the number out gives -1, which removes the limit, just as a missing code on
            // the fail route means 0 and stops the failures.
            endAfterAudioBytes(parsed.value("afterAudioBytes", qint64(-1)));
            return Answer::json("{}");
        }
        return std::nullopt;
    });
}

// Steps are one second of audio apart, with finals at seconds 4 and 6. When repeated, a round
// lasts 288000 bytes, so the first interim returns at 336000.
QList<SpeechScriptStep> FakeSpeechServer::demoScript()
{
    // 24 kHz 16-bit mono: 48,000 bytes a second.
    const auto interim = [](const char *text) { return SpeechResult{QString::fromUtf8(text), false, QString()}; };
    return {
        {48000, {interim("Welcome to")}},
        {96000, {interim("Welcome to the live")}},
        {144000, {interim("Welcome to the live captions demo")}},
        {192000, {SpeechResult{QStringLiteral("Welcome to the live captions demo."), true, QStringLiteral("en-US")}}},
        {240000, {interim("Hej och")}},
        {288000, {SpeechResult{QStringLiteral("Hej och välkommen."), true, QStringLiteral("sv-SE")}}},
    };
}

} // namespace mirel::fake

#include "data/datasource/remote/realtime_ws_client.h"

#include "data/datasource/local/session_duration_storage.h"
#include "data/datasource/remote/translation_client.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "ground/utils/network_log.h"

#include "google/cloud/speech/v2/cloud_speech.grpc.pb.h"
#include <google/protobuf/util/json_util.h>
#include <grpcpp/grpcpp.h>

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcRealtimeClient, "mirel.captions", QtDebugMsg)

namespace mirel {

namespace sv2 = google::cloud::speech::v2;

namespace {

constexpr const char *kPrefix = "REALTIME CLIENT ";

#define RT_DEBUG(text) qCDebug(lcRealtimeClient).noquote() << (QLatin1String(kPrefix) + (text))
#define RT_WARN(text) qCWarning(lcRealtimeClient).noquote() << (QLatin1String(kPrefix) + (text))
// Lines that carry recognised speech go to the body category only (off by default).
#define RT_SPEECH(text) qCDebug(lcMirelNetworkBody).noquote() << (QLatin1String(kPrefix) + (text))

bool isLoopbackHostName(const QString &host)
{
    QString h = host;
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

// host and port of "host:port" / "[v6]:port"; throws when it does not read.
std::pair<QString, int> splitEndpoint(const QString &endpoint)
{
    const qsizetype colon = endpoint.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        throw std::invalid_argument("speech endpoint must be host:port");
    bool ok = false;
    const int port = endpoint.mid(colon + 1).toInt(&ok);
    const QString host = endpoint.left(colon);
    if (!ok || port <= 0 || port > 65535 || host.isEmpty() || host.contains(QLatin1Char('/')))
        throw std::invalid_argument("speech endpoint must be host:port");
    return {host, port};
}

std::shared_ptr<grpc::ChannelCredentials> credentialsFor(const QString &endpoint)
{
    if (isLoopbackHostName(splitEndpoint(endpoint).first))
        return grpc::InsecureChannelCredentials();
    grpc::SslCredentialsOptions options;
    // The system's roots where the distribution keeps them; gRPC's own otherwise.
    QFile roots(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    if (roots.open(QIODevice::ReadOnly))
        options.pem_root_certs = roots.readAll().toStdString();
    return grpc::SslCredentials(options);
}

} // namespace

LiveCaptionsEndpoints LiveCaptionsEndpoints::fromEnvironment()
{
    LiveCaptionsEndpoints endpoints;
    const QString speech = qEnvironmentVariable("MIREL_SPEECH_ENDPOINT");
    if (!speech.isEmpty()) {
        splitEndpoint(speech);
        endpoints.speechEndpoint = speech;
    }
    const QString root = qEnvironmentVariable("MIREL_TRANSLATION_ROOT");
    if (!root.isEmpty()) {
        const QUrl url(root, QUrl::StrictMode);
        const bool https = url.scheme() == QLatin1String("https");
        const bool plainLoopback = url.scheme() == QLatin1String("http") && isLoopbackHostName(url.host());
        if (!url.isValid() || url.host().isEmpty() || !(https || plainLoopback))
            throw std::invalid_argument("MIREL_TRANSLATION_ROOT must be https (http only on loopback)");
        endpoints.translationRoot = url;
    }
    return endpoints;
}

namespace speech_detail {

struct StreamResult {
    QString transcript; // the first alternative's; empty without alternatives
    bool isFinal = false;
    QString languageCode;
};

class Reactor;

// Set by a call's OnDone as its very last act; the owner's thread waits on it before it destroys
// the call. Shared, so that the gRPC thread never touches the call state after setting it.
struct Completion {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;

    void finish()
    {
        std::lock_guard lock(mutex);
        finished = true;
        cv.notify_all();
    }
    bool wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, timeout, [this] { return finished; });
    }
    bool isFinished()
    {
        std::lock_guard lock(mutex);
        return finished;
    }
};

// One underlying recognition call. Owned by the stream on the owner's thread, and destroyed
// there, only after the call's OnDone has run to its end: the client context and the reactor
// must outlive every gRPC callback of the call (releasing them inside OnDone tears the call down
// under gRPC's feet). `mutex` guards the fields below it.
struct CallState {
    grpc::ClientContext context;
    std::shared_ptr<Completion> completion = std::make_shared<Completion>();
    std::unique_ptr<Reactor> reactor;
    std::recursive_mutex mutex;
    std::deque<QByteArray> pending; // audio requests not yet written
    bool writing = false;
    bool halfClose = false;         // no more audio: WritesDone after what is pending
    bool writesDoneSent = false;
    bool done = false;

    ~CallState();
};

// Where a call's events go: the stream object on the GUI thread, while it wants them.
struct Sink {
    std::mutex mutex;
    QObject *receiver = nullptr;
    std::function<void(int callId, std::vector<StreamResult>, QByteArray)> onResponse;
    std::function<void(int callId, grpc::StatusCode, QString)> onDone;

    template <typename F> void post(F f)
    {
        std::lock_guard lock(mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(f), Qt::QueuedConnection);
    }
};

class Reactor final : public grpc::ClientBidiReactor<sv2::StreamingRecognizeRequest, sv2::StreamingRecognizeResponse> {
public:
    Reactor(int id, CallState *state, std::shared_ptr<Sink> sink) : m_id(id), m_state(state), m_sink(std::move(sink)) {}

    void start(sv2::Speech::Stub &stub, const sv2::StreamingRecognizeRequest &first)
    {
        std::lock_guard lock(m_state->mutex);
        stub.async()->StreamingRecognize(&m_state->context, this);
        m_write = first;
        m_state->writing = true;
        StartWrite(&m_write);
        StartRead(&m_response);
        StartCall();
    }

    // Under the state's mutex: the next write, or the half-close once everything went out.
    void pump()
    {
        if (m_state->writing || m_state->done)
            return;
        if (!m_state->pending.empty()) {
            m_write.Clear();
            m_write.set_audio(m_state->pending.front().constData(), size_t(m_state->pending.front().size()));
            m_state->pending.pop_front();
            m_state->writing = true;
            StartWrite(&m_write);
        } else if (m_state->halfClose && !m_state->writesDoneSent) {
            m_state->writesDoneSent = true;
            StartWritesDone();
        }
    }

    void OnWriteDone(bool ok) override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->writing = false;
        if (ok)
            pump();
    }

    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;
        std::vector<StreamResult> results;
        results.reserve(size_t(m_response.results_size()));
        for (const auto &r : m_response.results()) {
            StreamResult out;
            if (r.alternatives_size() > 0)
                out.transcript = QString::fromStdString(r.alternatives(0).transcript());
            out.isFinal = r.is_final();
            out.languageCode = QString::fromStdString(r.language_code());
            results.push_back(std::move(out));
        }
        QByteArray body;
        if (lcMirelNetworkBody().isDebugEnabled()) {
            std::string json;
            google::protobuf::util::JsonPrintOptions options;
            if (google::protobuf::util::MessageToJsonString(m_response, &json, options).ok())
                body = QByteArray::fromStdString(json);
        }
        auto sink = m_sink;
        const int id = m_id;
        sink->post([sink, id, results = std::move(results), body]() mutable {
            if (sink->onResponse)
                sink->onResponse(id, std::move(results), body);
        });
        StartRead(&m_response);
    }

    void OnDone(const grpc::Status &status) override
    {
        // Everything needed afterwards is copied first: once the completion is set, the owner's
        // thread may destroy this reactor and its call state.
        const std::shared_ptr<Sink> sink = m_sink;
        const std::shared_ptr<Completion> completion = m_state->completion;
        const int id = m_id;
        const grpc::StatusCode code = status.error_code();
        const QString message = QString::fromStdString(status.error_message());
        {
            std::lock_guard lock(m_state->mutex);
            m_state->done = true;
        }
        sink->post([sink, id, code, message]() {
            if (sink->onDone)
                sink->onDone(id, code, message);
        });
        completion->finish();
    }

private:
    int m_id;
    CallState *m_state;
    std::shared_ptr<Sink> m_sink;
    sv2::StreamingRecognizeRequest m_write;
    sv2::StreamingRecognizeResponse m_response;
};

CallState::~CallState()
{
    // A call that was started is only destroyed after its OnDone; one whose OnDone never came
    // (it should, within moments of a cancel) is leaked rather than freed under gRPC.
    if (reactor && !completion->isFinished()) {
        context.TryCancel();
        if (!completion->wait(std::chrono::seconds(5))) {
            qCWarning(lcRealtimeClient) << "REALTIME CLIENT a recognition call did not end; leaking it";
            (void)reactor.release();
        }
    }
}

// The logical recognition stream: one call at a time carries the audio; every renewal period the
// call is half-closed (its remaining results still arrive) and a new one takes over, starting
// with the configuration and then the audio the old one had not written yet.
class SpeechStream : public QObject {
public:
    SpeechStream(OpenAIRealtimeClient *owner, const QString &endpoint, const QString &token,
                 sv2::StreamingRecognizeRequest first)
        : m_owner(owner), m_token(token.toStdString()), m_first(std::move(first)),
          m_sink(std::make_shared<Sink>())
    {
        m_channel = grpc::CreateChannel(endpoint.toStdString(), credentialsFor(endpoint));
        m_stub = sv2::Speech::NewStub(m_channel);
        m_sink->receiver = this;
        m_sink->onResponse = [this](int id, std::vector<StreamResult> results, QByteArray body) {
            if (m_owner)
                m_owner->onResponse(results, body);
        };
        m_sink->onDone = [this](int id, grpc::StatusCode code, QString message) { callDone(id, code, message); };
    }

    ~SpeechStream() override { cancelAll(); }

    void open(Clock &clock, std::chrono::milliseconds renewal)
    {
        openCall({});
        if (renewal.count() > 0)
            m_renewal = clock.schedule(renewal, true, [this] { renew(); });
    }

    bool isOpen() const { return m_open; }

    // False when the stream is closed.
    bool add(const QByteArray &packet)
    {
        if (!m_open || !m_current)
            return false;
        std::lock_guard lock(m_current->mutex);
        if (m_current->done)
            return false;
        for (qsizetype at = 0; at < packet.size(); at += OpenAIRealtimeClient::kMaxAudioRequestBytes)
            m_current->pending.push_back(packet.mid(at, OpenAIRealtimeClient::kMaxAudioRequestBytes));
        if (m_current->reactor)
            m_current->reactor->pump();
        return true;
    }

    // Cancels every call; nothing reaches the owner any more.
    void cancelAll()
    {
        m_open = false;
        m_owner = nullptr;
        m_renewal.reset();
        {
            std::lock_guard lock(m_sink->mutex);
            m_sink->receiver = nullptr;
        }
        for (const auto &call : m_calls)
            call->context.TryCancel();
        // Each call's state goes only after its OnDone ran (CallState's destructor waits): a
        // cancelled call ends within moments.
        m_current.reset();
        m_calls.clear();
    }

private:
    void openCall(std::deque<QByteArray> carried)
    {
        auto state = std::make_shared<CallState>();
        state->context.AddMetadata("authorization", "Bearer " + m_token);
        state->pending = std::move(carried);
        const int id = ++m_lastCallId;
        m_current = state;
        m_currentId = id;
        m_calls.push_back(state);
        state->reactor = std::make_unique<Reactor>(id, state.get(), m_sink);
        state->reactor->start(*m_stub, m_first);
    }

    void renew()
    {
        if (!m_open || !m_current)
            return;
        std::deque<QByteArray> carried;
        {
            std::lock_guard lock(m_current->mutex);
            if (m_current->done)
                return;
            carried.swap(m_current->pending);
            m_current->halfClose = true;
            if (m_current->reactor)
                m_current->reactor->pump();
        }
        openCall(std::move(carried));
    }

    void callDone(int id, grpc::StatusCode code, const QString &message)
    {
        // Calls whose OnDone has run to its end are let go of here, on this thread.
        std::erase_if(m_calls, [this](const std::shared_ptr<CallState> &call) {
            return call != m_current && call->completion->isFinished();
        });
        if (!m_owner)
            return;
        const bool current = id == m_currentId;
        if (code != grpc::StatusCode::OK) {
            m_open = false;
            m_owner->onStreamError(QStringLiteral("gRPC status %1: %2").arg(int(code)).arg(message));
        } else if (current) {
            m_open = false;
            m_owner->onStreamEnd();
        }
        // A renewed call that ended normally: its successor carries on.
    }

    OpenAIRealtimeClient *m_owner;
    std::string m_token;
    sv2::StreamingRecognizeRequest m_first;
    std::shared_ptr<Sink> m_sink;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<sv2::Speech::Stub> m_stub;
    std::vector<std::shared_ptr<CallState>> m_calls;
    std::shared_ptr<CallState> m_current;
    int m_currentId = 0;
    int m_lastCallId = 0;
    bool m_open = true;
    std::unique_ptr<ClockTimer> m_renewal;
};

} // namespace speech_detail

using speech_detail::SpeechStream;

OpenAIRealtimeClient::OpenAIRealtimeClient(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    if (!m_options.clock)
        throw std::invalid_argument("OpenAIRealtimeClient needs a clock");
}

OpenAIRealtimeClient::~OpenAIRealtimeClient()
{
    *m_alive = false;
    if (m_stream)
        m_stream->cancelAll();
    m_stream.reset();
}

std::pair<QString, QString> OpenAIRealtimeClient::recorderTimeText(std::chrono::milliseconds elapsed)
{
    const qint64 total = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const qint64 minutes = (total / 60) % 60;
    const qint64 seconds = total % 60;
    return {QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0')),
            QString::number(total)};
}

std::pair<QString, std::optional<QString>> OpenAIRealtimeClient::recorderTime() const
{
    if (!m_recorderTime)
        return {QString(), std::nullopt};
    const std::optional<std::chrono::milliseconds> elapsed = m_recorderTime();
    if (!elapsed)
        return {QString(), std::nullopt};
    auto [time, timestamp] = recorderTimeText(*elapsed);
    return {time, timestamp};
}

QString OpenAIRealtimeClient::generateItemId() const
{
    // Microseconds since the epoch; the clock reads milliseconds, so ids minted within one
    // millisecond are kept apart by counting on from the last one.
    static qint64 last = 0;
    qint64 micros = m_options.clock->now().toMSecsSinceEpoch() * 1000;
    if (micros <= last)
        micros = last + 1;
    last = micros;
    return QString::number(micros);
}

void OpenAIRealtimeClient::setLanguageCodes(const QStringList &codes)
{
    m_languageCodes = codes;
    RT_DEBUG(QStringLiteral("🔧 Language codes updated: [") + codes.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

void OpenAIRealtimeClient::setTranslationTargetLanguage(const std::optional<QString> &code)
{
    m_translationTarget = code;
    RT_DEBUG(QStringLiteral("🔧 Translation target language updated: ") + code.value_or(QStringLiteral("null")));
}

void OpenAIRealtimeClient::setConnected(bool connected)
{
    m_connected = connected;
    emit connectionStateChanged(connected);
}

QCoro::Task<void> OpenAIRealtimeClient::connect(QString sttToken, QString projectId, std::optional<QString> sessionId)
{
    if (sttToken.isEmpty())
        throw std::invalid_argument("STT token is required but was null or empty");
    if (projectId.isEmpty())
        throw std::invalid_argument("Project ID is required but was null or empty");
    m_projectId = projectId;
    try {
        if (m_connected) {
            RT_DEBUG(QStringLiteral("⚠️ Already connected, closing existing connection first..."));
            cleanup();
        }
        if (sessionId && !sessionId->isEmpty()) {
            if (!m_durationsLoaded) {
                m_durationsLoaded = true;
                if (m_options.durations) {
                    try {
                        m_durationTotals[*sessionId] = m_options.durations->getSessionDuration(*sessionId);
                    } catch (const std::exception &e) {
                        RT_WARN(QStringLiteral("⚠️ Error loading session duration: ") + QString::fromUtf8(e.what()));
                    }
                }
            }
            m_trackedSession = *sessionId;
            m_connectionStart = m_options.clock->now();
            RT_DEBUG(QStringLiteral("📊 Started tracking connection duration for session: ") + *sessionId
                     + QStringLiteral(" (existing cumulative: ") + QString::number(m_durationTotals.value(*sessionId, 0))
                     + QStringLiteral("s)"));
        } else {
            m_trackedSession.reset();
            m_connectionStart.reset();
        }
        m_captions.clear();
        m_currentItemId.reset();
        m_currentPartialText.clear();
        RT_DEBUG(QStringLiteral("🎤 Google Speech: Initializing with project ID: ") + projectId);

        sv2::StreamingRecognizeRequest first;
        first.set_recognizer(("projects/" + projectId + "/locations/global/recognizers/_").toStdString());
        auto *streaming = first.mutable_streaming_config();
        auto *config = streaming->mutable_config();
        auto *decoding = config->mutable_explicit_decoding_config();
        decoding->set_encoding(sv2::ExplicitDecodingConfig::LINEAR16);
        decoding->set_sample_rate_hertz(kSampleRateHertz);
        decoding->set_audio_channel_count(1);
        config->set_model("long");
        for (const QString &code : std::as_const(m_languageCodes))
            config->add_language_codes(code.toStdString());
        config->mutable_features();
        streaming->mutable_streaming_features()->set_interim_results(true);

        m_stream = std::make_unique<SpeechStream>(this, m_options.endpoints.speechEndpoint, sttToken, std::move(first));
        m_stream->open(*m_options.clock, m_options.streamRenewal);

        if (m_translation)
            m_translation->close();
        m_translation = std::make_shared<TranslationClient>(m_options.endpoints.translationRoot, sttToken);
        setConnected(true);
        RT_DEBUG(QStringLiteral("✅ Google Speech-to-Text connected successfully with STT token"));
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("❌ Error connecting Google Speech-to-Text: ") + QString::fromUtf8(e.what()));
        setConnected(false);
        throw;
    }
    co_return;
}

void OpenAIRealtimeClient::sendAudio(const QByteArray &packet)
{
    if (!m_connected || !m_stream || !m_stream->isOpen())
        return;
    if (!m_stream->add(QByteArray(packet.constData(), packet.size()))) {
        RT_WARN(QStringLiteral("⚠️ Error adding audio to stream: the stream is closed"));
        RT_WARN(QStringLiteral("⚠️ Audio stream is closed, cleaning up connection"));
        cleanup();
    }
}

QCoro::Task<void> OpenAIRealtimeClient::close()
{
    try {
        cleanup();
        if (m_translation) {
            m_translation->close();
            m_translation.reset();
        }
        RT_DEBUG(QStringLiteral("🔌 Google Speech-to-Text closed"));
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("⚠️ Error closing Google Speech-to-Text: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

void OpenAIRealtimeClient::cleanup()
{
    try {
        if (m_trackedSession && m_connectionStart) {
            const QString id = *m_trackedSession;
            const qint64 seconds = m_connectionStart->secsTo(m_options.clock->now());
            m_durationTotals[id] += seconds;
            if (m_options.durations) {
                try {
                    m_options.durations->saveDuration(id, seconds);
                } catch (const std::exception &e) {
                    RT_WARN(QStringLiteral("⚠️ Error saving session duration: ") + QString::fromUtf8(e.what()));
                }
            }
            RT_DEBUG(QStringLiteral("📊 Connection duration for session ") + id + QStringLiteral(": ")
                     + QString::number(seconds) + QStringLiteral(" seconds (cumulative: ")
                     + QString::number(m_durationTotals.value(id)) + QStringLiteral("s)"));
            m_trackedSession.reset();
            m_connectionStart.reset();
        }
        if (m_stream) {
            // This may run inside one of the stream's own callbacks: let it go after that.
            SpeechStream *stream = m_stream.release();
            stream->cancelAll();
            stream->deleteLater();
        }
        setConnected(false);
        RT_DEBUG(QStringLiteral("🧹 Cleaned up existing connection"));
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("⚠️ Error during cleanup: ") + QString::fromUtf8(e.what()));
    }
}

void OpenAIRealtimeClient::onStreamError(const QString &error)
{
    if (m_connected)
        RT_WARN(QStringLiteral("❌ Google Speech Error: ") + error);
    else
        RT_WARN(QStringLiteral("⚠️ Google Speech Error (connection already closed): ") + error);
    cleanup();
}

void OpenAIRealtimeClient::onStreamEnd()
{
    if (m_connected)
        RT_DEBUG(QStringLiteral("🔌 Google Speech stream closed"));
    cleanup();
}

void OpenAIRealtimeClient::onResponse(const std::vector<speech_detail::StreamResult> &results, const QByteArray &bodyForLog)
{
    if (!m_connected)
        return;
    try {
        RT_SPEECH(QStringLiteral("✅ Google Speech Success: ") + QString::fromUtf8(bodyForLog));
        if (results.empty())
            return;
        QString partial;
        bool finalSeen = false;
        for (const auto &result : results) {
            if (result.transcript.isEmpty())
                continue;
            if (result.isFinal) {
                // Not awaited: results that arrive while it translates are handled at once.
                spawn(handleFinal(result.transcript, result.languageCode), [](std::exception_ptr error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception &e) {
                        RT_WARN(QStringLiteral("❌ Error handling Google Speech response: ") + QString::fromUtf8(e.what()));
                    } catch (...) {
                    }
                });
                finalSeen = true;
            } else {
                partial += result.transcript;
            }
        }
        if (!finalSeen && !partial.isEmpty())
            handleInterim(partial);
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("❌ Error handling Google Speech response: ") + QString::fromUtf8(e.what()));
    }
}

void OpenAIRealtimeClient::handleInterim(const QString &text)
{
    RT_SPEECH(QStringLiteral("google transcript: ") + text);
    RT_SPEECH(QStringLiteral("Partial text: ") + text);
    if (!m_currentItemId)
        m_currentItemId = generateItemId();
    m_currentPartialText = text;
    const auto [time, timestamp] = recorderTime();
    upsert(OpenAiTextModel{*m_currentItemId, text, QString(), time, timestamp});
}

QCoro::Task<void> OpenAIRealtimeClient::handleFinal(QString text, QString languageCode)
{
    if (text.isEmpty())
        co_return;
    const QString itemId = m_currentItemId.value_or(generateItemId());
    const auto [time, timestamp] = recorderTime();
    const std::optional<QString> target = m_translationTarget;
    const bool needsTranslation = target && !languageCode.isEmpty()
        && languageCode.section(QLatin1Char('-'), 0, 0).toLower() != target->toLower();
    upsert(OpenAiTextModel{itemId, text, QString(), time, timestamp});
    // The utterance is finished: what arrives while its translation is pending belongs to the next
    // one and gets an item of its own.
    m_currentItemId.reset();
    m_currentPartialText.clear();
    if (!needsTranslation)
        co_return;

    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> session = m_trackedSession;
    auto translation = translate(languageCode, *target, text);
    const QString translated = co_await translation;
    if (!*alive)
        co_return;
    if (session) {
        const qint64 count = text.size(); // UTF-16 code units
        saveTranslationCharacters(*session, count);
        RT_DEBUG(QStringLiteral("📊 Tracked translation characters: ") + QString::number(count)
                 + QStringLiteral(" for session ") + *session);
    }
    // A reconnect in the meantime emptied the list: the caption belongs to the old one.
    const bool listed = std::any_of(m_captions.cbegin(), m_captions.cend(),
                                    [&itemId](const OpenAiTextModel &c) { return c.itemId == itemId; });
    if (listed)
        upsert(OpenAiTextModel{itemId, text, translated, time, timestamp});
}

QCoro::Task<QString> OpenAIRealtimeClient::translate(QString source, QString target, QString text)
{
    if (!m_projectId || !m_translation) {
        RT_WARN(QStringLiteral("❌ Translation failed: Project ID is not set"));
        co_return QString();
    }
    // Keep the client alive across the request even when a reconnect replaces it.
    const std::shared_ptr<TranslationClient> client = m_translation;
    try {
        auto request = client->translateText(*m_projectId, source, target, text);
        QString translated = co_await request;
        co_return translated;
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("❌ Translation failed: ") + QString::fromUtf8(e.what()));
    }
    co_return QString();
}

void OpenAIRealtimeClient::saveTranslationCharacters(const QString &sessionId, qint64 count)
{
    if (!m_options.durations) {
        m_characterTotals[sessionId] += count;
        return;
    }
    try {
        if (!m_charactersLoaded) {
            m_charactersLoaded = true;
            m_characterTotals[sessionId] = m_options.durations->getSessionTranslationCharacters(sessionId);
        }
        m_options.durations->saveTranslationCharacters(sessionId, count);
        m_characterTotals[sessionId] += count;
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("⚠️ Error saving translation characters: ") + QString::fromUtf8(e.what()));
    }
}

void OpenAIRealtimeClient::upsert(const OpenAiTextModel &item)
{
    auto found = std::find_if(m_captions.begin(), m_captions.end(),
                              [&item](const OpenAiTextModel &c) { return c.itemId == item.itemId; });
    if (found == m_captions.end()) {
        m_captions.append(item);
    } else {
        *found = found->copyWith(item.actualText, item.translation.isEmpty() ? found->translation : item.translation,
                                 found->time.isEmpty() ? item.time : found->time,
                                 item.timestamp ? item.timestamp : found->timestamp);
    }
    emit transcriptChanged(m_captions);
}

} // namespace mirel

// The gRPC side of the captions client's recognition stream (see
// app/data/datasource/remote/speech_stream.h): the library libMirelSpeechStream, loaded by the
// client on its first connect. It links gRPC and the generated stubs; the app does not.
#include "data/datasource/remote/speech_stream.h"

#include "google/cloud/speech/v2/cloud_speech.grpc.pb.h"
#include <google/protobuf/util/json_util.h>
#include <grpcpp/grpcpp.h>

#include <QLoggingCategory>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcSpeechStream, "mirel.captions", QtDebugMsg)

namespace mirel::speech {

namespace {

namespace sv2 = google::cloud::speech::v2;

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

// Where a call's events go: the stream object on its thread, while it wants them.
struct Sink {
    std::mutex mutex;
    QObject *receiver = nullptr;
    std::function<bool()> wantsJson;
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
        if (m_sink->wantsJson && m_sink->wantsJson()) {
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
            qCWarning(lcSpeechStream) << "REALTIME CLIENT a recognition call did not end; leaking it";
            (void)reactor.release();
        }
    }
}

std::shared_ptr<grpc::ChannelCredentials> credentialsFor(const StreamSetup &setup)
{
    if (setup.plaintext)
        return grpc::InsecureChannelCredentials();
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = setup.rootCertificates.toStdString();
    return grpc::SslCredentials(options);
}

sv2::StreamingRecognizeRequest firstRequest(const StreamSetup &setup)
{
    sv2::StreamingRecognizeRequest first;
    first.set_recognizer(setup.recognizer.toStdString());
    auto *streaming = first.mutable_streaming_config();
    auto *config = streaming->mutable_config();
    auto *decoding = config->mutable_explicit_decoding_config();
    decoding->set_encoding(sv2::ExplicitDecodingConfig::LINEAR16);
    decoding->set_sample_rate_hertz(setup.sampleRateHertz);
    decoding->set_audio_channel_count(1);
    config->set_model("long");
    for (const QString &code : setup.languageCodes)
        config->add_language_codes(code.toStdString());
    config->mutable_features();
    streaming->mutable_streaming_features()->set_interim_results(true);
    return first;
}

class GrpcStream final : public Stream {
public:
    GrpcStream(const StreamSetup &setup, StreamEvents events)
        : m_events(std::move(events)), m_token(setup.token.toStdString()), m_first(firstRequest(setup)),
          m_maxRequestBytes(setup.maxAudioRequestBytes > 0 ? setup.maxAudioRequestBytes : qsizetype(15360)),
          m_sink(std::make_shared<Sink>())
    {
        m_channel = grpc::CreateChannel(setup.endpoint.toStdString(), credentialsFor(setup));
        m_stub = sv2::Speech::NewStub(m_channel);
        m_sink->receiver = this;
        m_sink->wantsJson = setup.wantsResponseJson;
        m_sink->onResponse = [this](int, std::vector<StreamResult> results, QByteArray body) {
            // A copy: the listener may cancel (and so clear the events) from inside.
            if (const auto response = m_events.response)
                response(results, body);
        };
        m_sink->onDone = [this](int id, grpc::StatusCode code, QString message) { callDone(id, code, message); };
        openCall({});
    }

    ~GrpcStream() override { cancelAll(); }

    bool isOpen() const override { return m_open; }

    bool add(const QByteArray &packet) override
    {
        if (!m_open || !m_current)
            return false;
        std::lock_guard lock(m_current->mutex);
        if (m_current->done)
            return false;
        for (qsizetype at = 0; at < packet.size(); at += m_maxRequestBytes)
            m_current->pending.push_back(packet.mid(at, m_maxRequestBytes));
        if (m_current->reactor)
            m_current->reactor->pump();
        return true;
    }

    void renew() override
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

    void cancelAll() override
    {
        m_open = false;
        m_events = {};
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

    void callDone(int id, grpc::StatusCode code, const QString &message)
    {
        // Calls whose OnDone has run to its end are let go of here, on this thread.
        std::erase_if(m_calls, [this](const std::shared_ptr<CallState> &call) {
            return call != m_current && call->completion->isFinished();
        });
        const bool current = id == m_currentId;
        if (code != grpc::StatusCode::OK) {
            if (!m_open)
                return;
            m_open = false;
            if (const auto error = m_events.error)
                error(QStringLiteral("gRPC status %1: %2").arg(int(code)).arg(message));
        } else if (current) {
            if (!m_open)
                return;
            m_open = false;
            if (const auto end = m_events.end)
                end();
        }
        // A renewed call that ended normally: its successor carries on.
    }

    StreamEvents m_events;
    std::string m_token;
    sv2::StreamingRecognizeRequest m_first;
    qsizetype m_maxRequestBytes;
    std::shared_ptr<Sink> m_sink;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<sv2::Speech::Stub> m_stub;
    std::vector<std::shared_ptr<CallState>> m_calls;
    std::shared_ptr<CallState> m_current;
    int m_currentId = 0;
    int m_lastCallId = 0;
    bool m_open = true;
};

} // namespace

} // namespace mirel::speech

extern "C" __attribute__((visibility("default"))) mirel::speech::Stream *
mirel_speech_open_stream(const mirel::speech::StreamSetup &setup, mirel::speech::StreamEvents events)
{
    return new mirel::speech::GrpcStream(setup, std::move(events));
}

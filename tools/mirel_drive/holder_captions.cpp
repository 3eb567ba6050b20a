/*
 * Plays a WAV file into the live captions client and prints what comes back as JSON lines. The
 * constructor reads the samples, checks the options, builds the client and connects its two
 * signals, so bad input throws before any request is made. The call "start" launches one coroutine
 * that gets a token, connects, sends paced packets, waits for late results and closes. A running
 * flag covers that whole stretch and is cleared on success and on error, which is how pending()
 * knows when the work is over.
 */
#include "holder_captions.h"

#include "data/datasource/remote/meeting_api.h"
#include "data/datasource/remote/realtime_ws_client.h"
#include "engine/async.h"

#include <QFile>

#include <stdexcept>

namespace mirel::tools {

namespace {

Json textJson(const QString &t) { return Json(t.toStdString()); }

// The samples of a 16-bit PCM mono 24 kHz WAV file.
QByteArray readPcmWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the WAV file");
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        throw std::runtime_error("not a WAV file");
    // Little-endian, low byte first: the bytes C0 5D give 0x5DC0, which is 24000. The cast to
    // quint8 keeps a byte of 0x80 or more from being sign-extended where char is signed.
    const auto u16 = [&bytes](qsizetype at) { return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8); };
    const auto u32 = [&bytes, &u16](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    bool formatOk = false;
    // Walks the RIFF chunks that follow the 12-byte header. A tail too short for an id and a size
    // ends the walk.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qsizetype(u32(at + 4));
        const qsizetype body = at + 8;
        // All 16 bytes must be present, because the reads below index the array directly: format
        // tag (1 is PCM), channels, sample rate and bits per sample.
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size())
            formatOk = u16(body) == 1 && u16(body + 2) == 1 && u32(body + 4) == OpenAIRealtimeClient::kSampleRateHertz
                && u16(body + 14) == 16;
        // A data chunk met before an accepted format chunk is refused just like a wrong format.
        if (id == "data") {
            if (!formatOk)
                throw std::runtime_error("the WAV file must be 16-bit PCM, mono, 24000 Hz");
            // A declared size past the end of the file is cut to what is there: 4000 declared with
            // 1000 left gives 1000 bytes.
            return bytes.mid(body, std::min(size, bytes.size() - body));
        }
        // Chunk bodies are padded to an even length, so a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    throw std::runtime_error("the WAV file has no data");
}

class CaptionsClientHolder final : public DrivenHolder {
public:
    explicit CaptionsClientHolder(DriveContext &context) : m_context(context), m_emit(context.emitLine)
    {
        const Json &with = context.with;
        if (!with.contains("wav") || !with["wav"].is_string())
            throw std::runtime_error("--with needs \"wav\": the audio file");
        m_audio = readPcmWav(QString::fromStdString(with["wav"].get<std::string>()));
        m_packetMs = with.value("packetMs", 100);
        m_paceMs = with.value("paceMs", 100);
        m_settleMs = with.value("settleMs", 1500);
        // A packet length of zero would give a step of zero bytes in run(), and its send loop
        // would never advance.
        if (m_packetMs <= 0 || m_paceMs < 0 || m_settleMs < 0)
            throw std::runtime_error("packetMs must be positive, paceMs and settleMs not negative");
        OpenAIRealtimeClient::Options options;
        options.endpoints = LiveCaptionsEndpoints::fromEnvironment();
        options.clock = context.clock;
        m_client = std::make_unique<OpenAIRealtimeClient>(options);
        if (with.contains("languageCodes") && with["languageCodes"].is_array()) {
            QStringList codes;
            for (const Json &code : with["languageCodes"])
                if (code.is_string())
                    codes << QString::fromStdString(code.get<std::string>());
            m_client->setLanguageCodes(codes);
        }
        if (with.contains("translateTo") && with["translateTo"].is_string())
            m_client->setTranslationTargetLanguage(QString::fromStdString(with["translateTo"].get<std::string>()));
        if (with.contains("sessionId") && with["sessionId"].is_string())
            m_sessionId = QString::fromStdString(with["sessionId"].get<std::string>());
        QObject::connect(m_client.get(), &OpenAIRealtimeClient::transcriptChanged, [this](const QList<OpenAiTextModel> &list) {
            Json items = Json::array();
            for (const OpenAiTextModel &item : list) {
                Json line{{"itemId", textJson(item.itemId)}, {"actualText", textJson(item.actualText)},
                          {"translation", textJson(item.translation)}, {"time", textJson(item.time)}};
                items.push_back(line);
            }
            m_emit(Json{{"state", "captions"}, {"items", items}});
        });
        QObject::connect(m_client.get(), &OpenAIRealtimeClient::connectionStateChanged,
                         [this](bool connected) { m_emit(Json{{"state", "connection"}, {"connected", connected}}); });
    }

    void event(const Json &) override { throw std::runtime_error("captions-client takes no events"); }

    void call(const QString &operation, const Json &) override
    {
        if (operation != QLatin1String("start"))
            throw std::runtime_error("captions-client knows the call \"start\" only");
        // Set before run() is called, since the coroutine starts executing at once and may already
        // clear the flag.
        m_running = true;
        spawn(run(), [this](std::exception_ptr error) {
            m_emit(Json{{"error", describeError(error).toStdString()}});
            m_running = false;
        });
    }

    bool pending() const override { return m_running; }

private:
    QCoro::Task<> run()
    {
        auto request = getSttTokenFromServer(m_context.api);
        const std::optional<SttTokenResponse> token = co_await request;
        if (!token || !token->accessToken || token->accessToken->isEmpty() || !token->projectId || token->projectId->isEmpty())
            throw std::runtime_error("no speech token or project from the service");
        m_emit(Json{{"state", "token"}, {"projectId", textJson(*token->projectId)}});
        auto connecting = m_client->connect(*token->accessToken, *token->projectId, m_sessionId);
        co_await connecting;
        // 100 ms at 24000 samples a second and 2 bytes each is 4800 bytes. One millisecond is 48
        // bytes, so a packet never splits a sample.
        const qsizetype packetBytes = qsizetype(m_packetMs) * OpenAIRealtimeClient::kSampleRateHertz * 2 / 1000;
        // The last packet may be shorter: 10000 bytes go out as 4800, 4800 and 400. A lost
        // connection ends the sending early.
        for (qsizetype at = 0; at < m_audio.size() && m_client->isConnected(); at += packetBytes) {
            m_client->sendAudio(m_audio.mid(at, packetBytes));
            co_await sleepFor(std::chrono::milliseconds(m_paceMs));
        }
        // The client is still open during this wait, so transcripts of the last packets can still
        // arrive and be printed.
        co_await sleepFor(std::chrono::milliseconds(m_settleMs));
        auto closing = m_client->close();
        co_await closing;
        m_running = false;
    }

    DriveContext &m_context;
    EmitLine m_emit;
    QByteArray m_audio;
    int m_packetMs = 100;
    int m_paceMs = 100;
    int m_settleMs = 1500;
    std::optional<QString> m_sessionId;
    std::unique_ptr<OpenAIRealtimeClient> m_client;
    bool m_running = false;
};

} // namespace

std::unique_ptr<DrivenHolder> makeCaptionsClientHolder(DriveContext &context)
{
    return std::make_unique<CaptionsClientHolder>(context);
}

} // namespace mirel::tools

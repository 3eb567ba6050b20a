#pragma once
// The live captions client: streams the recorder's 16-bit PCM (mono, 24 kHz) to the cloud speech
// recognition stream (gRPC, bidirectional), turns its results into caption items (one per
// utterance) and translates each finished utterance when a target language is set. After every
// change it emits the whole caption list; it emits its connection state each time it is set.
// Signals do not replay: a late listener sees the next change only.
//
// Everything here runs on the thread that owns the client (the GUI thread); the recognition
// call's responses, errors and end are handed over to it. The gRPC side is a library of its own
// (speech_stream.h), loaded on the first connect. For the tracked recording session it
// adds each connection's open seconds and the characters sent for translation to the session
// durations store.
//
// The speech token is never logged. Recognised speech is logged only under the body logging
// category (mirel.network.body, off by default).

#include "ground/records/recording_session.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mirel {

class Clock;
class ClockTimer;
class SessionDurationStorage;
class TranslationClient;

namespace speech {
class Stream;
struct StreamResult;
}

struct LiveCaptionsEndpoints {
    // host:port of the speech service; TLS with the system's roots, plain only on a loopback host.
    QString speechEndpoint = QLatin1String(kDefaultSpeechEndpoint);
    // Root of the translation REST interface.
    QUrl translationRoot = QUrl(QLatin1String(kDefaultTranslationRoot));

    static constexpr const char *kDefaultSpeechEndpoint = "speech.googleapis.com:443";
    static constexpr const char *kDefaultTranslationRoot = "https://translation.googleapis.com/";

    // MIREL_SPEECH_ENDPOINT and MIREL_TRANSLATION_ROOT, else the defaults. Throws
    // std::invalid_argument for a plain-http translation root off loopback or an endpoint that is
    // not host:port.
    static LiveCaptionsEndpoints fromEnvironment();
};

class OpenAIRealtimeClient : public QObject {
    Q_OBJECT
public:
    // The recognition service's limit on one audio request.
    static constexpr qsizetype kMaxAudioRequestBytes = 15360;
    static constexpr int kSampleRateHertz = 24000;

    struct Options {
        LiveCaptionsEndpoints endpoints;
        Clock *clock = nullptr;                       // required
        SessionDurationStorage *durations = nullptr;  // optional: nothing is stored without it
        // The underlying recognition call is renewed this often; audio carries across.
        std::chrono::milliseconds streamRenewal = std::chrono::seconds(60);
        // The gRPC stream library's file; empty: libMirelSpeechStream beside libApp.
        QString streamLibrary;
    };

    explicit OpenAIRealtimeClient(Options options, QObject *parent = nullptr);
    ~OpenAIRealtimeClient() override;

    // Opens the recognition stream. Throws std::invalid_argument with "STT token is required but
    // was null or empty" / "Project ID is required but was null or empty" before anything is
    // opened; other failures are thrown after the state went back to not connected.
    QCoro::Task<void> connect(QString sttToken, QString projectId, std::optional<QString> sessionId = std::nullopt);
    // Passes a copy of the packet on when connected; ignored otherwise. Packets above the
    // service's request limit are split.
    void sendAudio(const QByteArray &packet);
    // Ends the connection and the translation client; connect() may be called again later.
    QCoro::Task<void> close();

    void setLanguageCodes(const QStringList &codes);
    void setTranslationTargetLanguage(const std::optional<QString> &code);
    QStringList languageCodes() const { return m_languageCodes; }
    std::optional<QString> translationTargetLanguage() const { return m_translationTarget; }

    // Answers the recorder's elapsed time (nothing: captions get no time).
    using RecorderTimeProvider = std::function<std::optional<std::chrono::milliseconds>()>;
    void setRecorderTimeProvider(RecorderTimeProvider provider) { m_recorderTime = std::move(provider); }

    bool isConnected() const { return m_connected; }
    QList<OpenAiTextModel> captions() const { return m_captions; }

    // MM:SS of the elapsed time (hours dropped) and its whole seconds.
    static std::pair<QString, QString> recorderTimeText(std::chrono::milliseconds elapsed);

signals:
    void transcriptChanged(const QList<mirel::OpenAiTextModel> &captions);
    void connectionStateChanged(bool connected);

private:
    void onResponse(const std::vector<speech::StreamResult> &results, const QByteArray &bodyForLog);
    void onStreamError(const QString &error);
    void onStreamEnd();
    void cleanup();
    void setConnected(bool connected);
    void handleInterim(const QString &text);
    QCoro::Task<void> handleFinal(QString text, QString languageCode);
    QCoro::Task<QString> translate(QString source, QString target, QString text);
    void saveTranslationCharacters(const QString &sessionId, qint64 count);
    void upsert(const OpenAiTextModel &item);
    QString generateItemId();
    std::pair<QString, std::optional<QString>> recorderTime() const;

    Options m_options;
    std::unique_ptr<speech::Stream> m_stream;
    std::unique_ptr<ClockTimer> m_renewal; // renews m_stream's call
    std::shared_ptr<TranslationClient> m_translation;
    std::optional<QString> m_projectId;
    QList<OpenAiTextModel> m_captions;
    bool m_connected = false;
    std::optional<QString> m_trackedSession;
    std::optional<QDateTime> m_connectionStart;
    QMap<QString, qint64> m_durationTotals;
    bool m_durationsLoaded = false;
    QMap<QString, qint64> m_characterTotals;
    bool m_charactersLoaded = false;
    QStringList m_languageCodes{QStringLiteral("en-US"), QStringLiteral("sv-SE"), QStringLiteral("es-ES")};
    std::optional<QString> m_translationTarget;
    std::optional<QString> m_currentItemId;
    QString m_currentPartialText;
    qint64 m_lastItemMicros = 0; // the last item id minted, so ids stay unique within a millisecond
    RecorderTimeProvider m_recorderTime;
    // Alive while this client is: running final flows check it after each suspension.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirel

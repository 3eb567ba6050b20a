#pragma once
// A fake of the cloud speech-recognition stream (gRPC StreamingRecognize) on 127.0.0.1, port
// chosen by the system, without TLS. Each call must carry "authorization: Bearer <token>" (else
// UNAUTHENTICATED) and start with a request holding the recognizer and the streaming
// configuration (else INVALID_ARGUMENT); later requests are audio. Every call is kept: its
// configuration, the size of each audio request, the audio itself and whether the client
// cancelled it.
//
// Answers follow a script: each step fires once a call has received `afterAudioBytes` bytes of
// audio and sends its results as one response. With `repeat` the script starts over after its
// last step, counting from there (the demo's script captions any audio). The server can also fail
// every call with a status, or end a call (OK) after some audio.
//
// Inspection routes on a FakeService (install()):
//   GET  /_fake/speech/calls   [{"recognizer", "config": {...}, "audioSizes": [...], "audioBytes",
//                               "audioBase64", "cancelled", "finished", "status"}]
//   POST /_fake/speech/script  [{"afterAudioBytes", "results": [{"transcript", "isFinal",
//                               "languageCode"}]}] replaces the script
//   POST /_fake/speech/fail    {"code": <gRPC status code>, "message"} (code 0 stops failing)
//   POST /_fake/speech/end     {"afterAudioBytes": n} (negative: never)

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace mirel::fake {

class FakeService;

struct SpeechResult {
    QString transcript;
    bool isFinal = false;
    QString languageCode;
};

struct SpeechScriptStep {
    qint64 afterAudioBytes = 0;
    QList<SpeechResult> results;
};

struct SpeechCall {
    QString authorization;
    QString recognizer;
    QString configJson;             // the streaming configuration as JSON text
    QStringList languageCodes;
    int encoding = 0;
    int sampleRateHertz = 0;
    int audioChannelCount = 0;
    QString model;
    bool interimResults = false;
    bool hadConfig = false;
    bool laterConfig = false;       // a request after the first carried a configuration
    QList<qsizetype> audioSizes;
    QByteArray audio;
    bool cancelled = false;
    bool finished = false;
    int status = -1;                // the gRPC status it ended with
};

class FakeSpeechServer {
public:
    FakeSpeechServer();
    ~FakeSpeechServer();
    FakeSpeechServer(const FakeSpeechServer &) = delete;
    FakeSpeechServer &operator=(const FakeSpeechServer &) = delete;

    bool start();
    QString endpoint() const; // "127.0.0.1:<port>"

    void setToken(const QString &token);
    void setScript(QList<SpeechScriptStep> script, bool repeat = false);
    // Reads the JSON form of the script (see above); false when it does not read.
    bool setScriptJson(const QByteArray &json, bool repeat = false);
    void failWith(int grpcStatusCode, const QString &message = QString());
    void endAfterAudioBytes(qint64 bytes); // negative: never
    // Every call so far, finished or not.
    QList<SpeechCall> calls() const;
    QByteArray callsJson() const;
    void clearCalls();
    // Waits (running the event loop) until `count` calls finished; false on timeout.
    bool waitForFinishedCalls(int count, int timeoutMs = 5000) const;

    // The inspection routes above, under /_fake/speech/ on `service`.
    void install(FakeService &service);

    // The demo's script: interims growing over each second of audio, then a final, over and over.
    static QList<SpeechScriptStep> demoScript();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace mirel::fake

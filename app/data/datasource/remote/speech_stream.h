#pragma once
// The captions client's recognition stream, as the client sees it: the gRPC side lives in its own
// library (libMirelSpeechStream, built from proto/speech_stream.cpp) that the client loads when it
// first connects, so that the program does not map or relocate gRPC, protobuf and abseil at
// start-up. Nothing here includes gRPC; the library includes this header for the same types.
//
// The stream is one logical recognition stream: one call at a time carries the audio; renew()
// half-closes it (its remaining results still arrive) and a new call takes over with the
// configuration and the audio the old one had not written yet. Its events are delivered on the
// thread that created it, until cancelAll().

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace mirel::speech {

struct StreamResult {
    QString transcript; // the first alternative's; empty without alternatives
    bool isFinal = false;
    QString languageCode;
};

struct StreamSetup {
    QString endpoint;              // host:port
    bool plaintext = false;        // no TLS (the client allows it only on a loopback host)
    QByteArray rootCertificates;   // PEM; empty: gRPC's own roots
    QString token;                 // sent as "authorization: Bearer <token>"; never logged
    QString recognizer;            // projects/<id>/locations/global/recognizers/_
    QStringList languageCodes;
    int sampleRateHertz = 0;       // 16-bit mono PCM
    qsizetype maxAudioRequestBytes = 0; // larger packets are split
    // Answers whether a response's JSON is wanted (for the body log); asked per response.
    std::function<bool()> wantsResponseJson;
};

struct StreamEvents {
    std::function<void(const std::vector<StreamResult> &results, const QByteArray &responseJson)> response;
    std::function<void(const QString &error)> error; // a call ended with a status other than OK
    std::function<void()> end;                       // the current call ended normally
};

// Destroy it on its thread after cancelAll() (deleteLater when inside one of its own events).
class Stream : public QObject {
public:
    using QObject::QObject;
    // False when the stream is closed.
    virtual bool add(const QByteArray &packet) = 0;
    virtual void renew() = 0;
    virtual bool isOpen() const = 0;
    // Cancels every call; no event is delivered any more.
    virtual void cancelAll() = 0;
};

// The library's entry point, resolved by name: opens the first call at once. Throws
// std::invalid_argument for an endpoint gRPC cannot use.
using OpenStreamFunction = Stream *(*)(const StreamSetup &setup, StreamEvents events);
inline constexpr const char *kOpenStreamSymbol = "mirel_speech_open_stream";
inline constexpr const char *kLibraryFileName = "libMirelSpeechStream.so";

} // namespace mirel::speech

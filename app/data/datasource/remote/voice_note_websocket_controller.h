#pragma once
// The client of the service's audio-stream socket for one recording session.
//
//   VoiceNoteWebsocketController socket(recorder, sessionId, context);
//   co_await socket.connectWebsocket([](bool ok) { ... });   // true at the first service message
//   co_await socket.sendAudioData(chunkId, base64);           // reconnects instead when not connected
//   bool handed = co_await socket.sendEndReq(title);
//   co_await socket.dispose();
//
// Address: <socket root>audio/stream/ws?token=<access token>&session_id=<id>[&type=create], each
// value percent-encoded; "type=create" only until the service's first session message. The
// upgrade request carries "Content-Type: application/json". An expired token is refreshed first
// (the REST client's shared refresh). A connection that brings no service message within the
// connect time-out (on the context's clock, from the start of the open) is aborted and reported
// as an error.
//
// State: none → CONNECTING when a connection starts → CONNECTED on every service message →
// DISCONNECTED on an error, a close, a failed or timed-out open, or dispose. An open socket that
// has not spoken yet counts as not connected.
//
// Completion callbacks: true at most once per connection (its first service message), false on
// its error or close (also after a true), and false for a connection that a newer one replaced.
// The owner's callback hears one error or one close per connection, never both, and nothing
// after dispose (completions neither).
//
// Service messages: "session_created"/"session_resumed" take the "session_id" (only when it is
// an acceptable id, since it becomes part of chunk ids and file names; otherwise the old id stays
// and an error is reported), mark the session established and report the connection;
// "chunk_received" reports the chunk id; "session_cancelled", "session_ended" (which first marks
// the stored session's end acknowledged) and "error" are passed on; anything else is noted.
//
// A 401 at the upgrade refreshes the token once (the REST client's shared refresh) and tries
// again; a token still refused is not offered again until it changes, and the owner hears
// onSessionRejected once.
//
// The address and the token are never printed.

#include "data/datasource/remote/live_audio_wss_callback.h"
#include "ground/records/recording_session.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWebSocket;

namespace mirel {

struct RecordingContext;

enum class VoiceWssState { none, CONNECTING, CONNECTED, DISCONNECTED };

using WssCompletion = std::function<void(bool)>;

class VoiceNoteWebsocketController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{20000};
    // The text the owner hears for an "error" message from the service.
    static constexpr const char *kServiceErrorText = "Error from websocket";
    // What the owner hears (onSessionRejected) when the service refuses the access token at the
    // upgrade (401) and still refuses it after one refresh.
    static constexpr const char *kRefusedSignInText =
        "The service refused the upload's sign-in. Sign in again; the recording is kept and will be sent.";

    // `callback` and `context` must outlive this object. `recorderSessionId` names the session
    // in the first address and is the key of its stored record; the id used on the wire may
    // later be replaced by the service's.
    VoiceNoteWebsocketController(ILiveAudioWssCallback &callback, QString recorderSessionId,
                                 RecordingContext &context,
                                 std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout,
                                 QObject *parent = nullptr);
    ~VoiceNoteWebsocketController() override;

    // Starts a connection (dropping any earlier one) and returns once it is open or has failed.
    QCoro::Task<> connectWebsocket(WssCompletion done = {});
    // true at once when connected; false at once when offline or while a connection is starting;
    // otherwise connects with `done`.
    QCoro::Task<> reconnectWss(WssCompletion done = {});
    bool isWebsocketConnected() const;

    // Not connected: asks for a reconnect and sends nothing. `base64` as bytes is the text's
    // UTF-8 (the chunk pipeline's ASCII); base64 text goes into the frame without being copied
    // into a JSON value first.
    QCoro::Task<> sendAudioData(QString chunkId, QByteArray base64);
    QCoro::Task<> sendAudioData(QString chunkId, QString base64);
    // Each false (and noted) when not connected; true once the frame was handed to the socket.
    bool sendPauseReq();
    bool sendCancelReq();
    // The end message for the stored record of the recorder's session id; true once handed.
    QCoro::Task<bool> sendEndReq(QString title);
    // Closes the socket; nothing is reported afterwards and nothing connects again.
    QCoro::Task<> dispose();

    VoiceWssState state() const { return m_state; }
    QString sessionId() const { return m_sessionId; }
    QString recorderSessionId() const { return m_recorderSessionId; }
    bool sessionEstablished() const { return m_established; }
    bool isDisposed() const { return m_disposed; }
    // Bytes handed to the socket and not yet written (0 without a socket).
    qint64 bytesToWrite() const;

    // The socket address. `socketRoot` ends with "/" (AppConfiguration::socketRoot).
    static QUrl endpointUrl(const QUrl &socketRoot, const QString &token,
                            const std::optional<QString> &sessionId, bool create);
    // The end message: type, id, title, device_type, then start_time, end_time (when set) and
    // duration when `record` is given; times in UTC with milliseconds and "Z".
    static QByteArray endMessage(const QString &id, const QString &title,
                                 const std::optional<SessionMetadata> &record);
    // The data message {"type":"data","data":text,"id":id,"chunk_id":chunkId} written into
    // `frame`, whose buffer is reused: `text` (UTF-8) is escaped as JSON wants, and a text that
    // needs no escaping (base64) is copied in once as it is.
    static void writeDataMessage(QString &frame, const QString &id, const QString &chunkId, QByteArrayView text);

    struct Connection;   // one connection attempt (internal)

private:
    void settle(const std::shared_ptr<Connection> &connection);
    void attach(const std::shared_ptr<Connection> &connection);
    void drop(const std::shared_ptr<Connection> &connection);
    void onMessage(const std::shared_ptr<Connection> &connection, const QString &text);
    void dispatch(const QByteArray &text);
    enum class Ending { error, closed };
    void finish(const std::shared_ptr<Connection> &connection, Ending ending, const QString &text);
    // After a 401 at the upgrade: one refresh and one more try; a token still refused is not
    // offered again and the owner is told once.
    QCoro::Task<> afterRefusedToken(QString refused);
    bool sendFrame(const QByteArray &frame);
    bool sendText(const QString &frame);
    QString scrubbed(QString text) const;

    ILiveAudioWssCallback &m_callback;
    QString m_recorderSessionId;
    QString m_sessionId;
    RecordingContext &m_context;
    std::chrono::milliseconds m_connectTimeout;
    VoiceWssState m_state = VoiceWssState::none;
    bool m_established = false;
    bool m_disposed = false;
    std::shared_ptr<Connection> m_current;
    QString m_lastToken;   // kept only to scrub it from error texts
    QString m_refusedToken;   // the last token the service refused at the upgrade
    QString m_refreshedFor;   // the refused token a refresh was asked for (once each)
    QString m_reportedFor;    // the refused token the owner was told about
    QString m_dataFrame;   // the last audio frame; its buffer is reused for the next chunk's
};

} // namespace mirel

#pragma once
// The receive-only socket of a running meeting's live transcript, one connection per object.
//
//   LiveTranscriptSocket socket(callback, rest, meetingId, uncaughtSink);
//   mirel::spawn(socket.connectWebsocket(), sink);   // returns once open or failed
//   ...
//   socket.dispose();
//
// Address: <socket root>meetings/transcript/ws?meeting_id=<id>&token=<access token>, each value a
// percent-encoded query component; a missing value is the text "null". The handshake carries
// "Content-Type: application/json". An expired token is refreshed first (the REST client's shared
// refresh), so the address carries the token stored after the refresh.
//
// Callbacks: onWSConnected once the socket is open; exactly one onWSDisconnected per connection
// (true for a failed open or a socket error, false for a normal close), even when Qt reports an
// error and then a disconnect; onWSDataReceived for each text frame that is JSON. A binary or
// undecodable frame goes to the uncaught-error sink and the socket stays open. Nothing is sent and
// nothing reconnects.
//
// dispose: DISCONNECTED at once. An open socket is closed (1000) and its close is reported as
// usual; a connection still being opened (or its token refresh) is dropped silently: no callback
// follows. The address and the token are never logged.

#include "engine/async.h"
#include "ground/wire/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <coroutine>
#include <optional>
#include <qcoro/qcorotask.h>

class QWebSocket;

namespace mirel {

class RestCommon;

enum class WssStates { CONNECTING, CONNECTED, DISCONNECTED };

class IWebSocketCallback {
public:
    virtual ~IWebSocketCallback() = default;
    virtual void onWSConnected() = 0;
    virtual void onWSDisconnected(bool failed) = 0;
    virtual void onWSDataReceived(const Json &message) = 0;
};

class LiveTranscriptSocket : public QObject {
public:
    static constexpr const char *kPath = "meetings/transcript/ws";

    // `callback` and `rest` must outlive this object.
    LiveTranscriptSocket(IWebSocketCallback &callback, RestCommon &rest, std::optional<QString> meetingId,
                         ErrorSink uncaught, QObject *parent = nullptr);
    ~LiveTranscriptSocket() override;

    QCoro::Task<> connectWebsocket();
    void dispose();

    WssStates state() const { return m_state; }
    bool isConnected() const { return m_connected; }
    bool isDisposed() const { return m_disposed; }

    // `socketRoot` ends with "/" (AppConfiguration::socketRoot).
    static QUrl endpointUrl(const QUrl &socketRoot, const std::optional<QString> &meetingId,
                            const std::optional<QString> &token);

private:
    void attach();
    void finish(bool failed);
    void wake();
    QString scrubbed(QString text) const;

    struct OpenSettled;

    IWebSocketCallback &m_callback;
    RestCommon &m_rest;
    std::optional<QString> m_meetingId;
    ErrorSink m_uncaught;
    WssStates m_state = WssStates::DISCONNECTED;
    QPointer<QWebSocket> m_socket;
    bool m_started = false;
    bool m_opened = false;
    bool m_connected = false;
    bool m_finished = false;   // the one disconnect of this connection was reported (or dropped)
    bool m_disposed = false;
    QString m_token;           // kept only to scrub it from error texts
    std::coroutine_handle<> m_waiter;
};

} // namespace mirel

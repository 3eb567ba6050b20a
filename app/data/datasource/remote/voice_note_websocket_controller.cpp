/*
 * Runs the voice note socket of one recording: opens it with the access token, sends audio, pause,
 * cancel and end frames, and turns the service's JSON messages into calls on the owner's callback.
 * An attempt lives in a shared Connection; connectWebsocket suspends until the socket opens or
 * fails, while CONNECTED and a completion of true wait for the first service message. An ending
 * goes through finish or drop, and the finished flag makes whichever comes later do nothing. A
 * refused token leads to one refresh and one reconnect before the owner is told of the rejection.
 * Callbacks may dispose or destroy the controller, so code that touches members after one checks
 * its life guard first.
 */
#include "data/datasource/remote/voice_note_websocket_controller.h"

#include "data/datasource/local/recording_stores.h"
#include "data/network/rest_common.h"
#include "data/services/recording/recording_context.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "ground/utils/iso_date_time.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QWebSocket>

#include <nlohmann/json.hpp>
#include <coroutine>

namespace mirel {

namespace {

void note(const QString &text) { qInfo().noquote() << QStringLiteral("[VoiceWss] ") + text; }

QString stateName(VoiceWssState state)
{
    switch (state) {
    case VoiceWssState::none: return QStringLiteral("none");
    case VoiceWssState::CONNECTING: return QStringLiteral("CONNECTING");
    case VoiceWssState::CONNECTED: return QStringLiteral("CONNECTED");
    case VoiceWssState::DISCONNECTED: return QStringLiteral("DISCONNECTED");
    }
    // Reached only by a value outside the enum; having no default case lets the compiler warn when
    // a new state lacks a name.
    return {};
}

// Qt 6.4 reports an upgrade the service answered with another status than 101 only in the error
// text ("... Unhandled http status code: 401 (Unauthorized)."); nothing else carries the status.
bool refusedAsUnauthorised(const QString &errorText)
{
    // The word boundary keeps longer numbers out: "status code: 401 (Unauthorized)" matches,
    // "status code: 4010" does not. The pattern is compiled once, on first use.
    static const QRegularExpression status(QStringLiteral("status code:?\\s*401\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return status.match(errorText).hasMatch();
}

} // namespace

// One connection attempt: its socket, its completion and how far it got.
struct VoiceNoteWebsocketController::Connection {
    // The controller is the socket's parent; this pointer turns null by itself once deleteLater
    // has run, so it is tested before use.
    QPointer<QWebSocket> socket;
    // Can be called twice: true at the first service message, then false when the connection ends.
    // An attempt that hears nothing gets only the false, and after disposal it is not called.
    WssCompletion done;
    std::unique_ptr<ClockTimer> timeout;
    // The upgrade succeeded, nothing more. An ending before this point is reported as an error,
    // one after it without an error signal as a plain close.
    bool opened = false;
    bool spoke = false;      // a service message arrived
    bool finished = false;   // its error or close was handled (or it was dropped)
    QString token;           // the access token it was opened with
    std::coroutine_handle<> waiter;   // connectWebsocket, until the open succeeds or fails
};

namespace {

// Suspends connectWebsocket until its connection has opened or ended.
struct OpenSettled {
    // Shared ownership keeps the connection alive while the coroutine is suspended, even if the
    // controller has moved on to a newer one.
    std::shared_ptr<VoiceNoteWebsocketController::Connection> connection;
    // Skips the suspension when open() has already settled the attempt synchronously; no later
    // signal would wake the waiter then.
    bool await_ready() const noexcept { return connection->opened || connection->finished; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { connection->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace

void VoiceNoteWebsocketController::settle(const std::shared_ptr<Connection> &connection)
{
    // Nobody is waiting: the coroutine has already gone on, or has not yet reached its co_await
    // and will see the flags in await_ready.
    if (!connection->waiter)
        return;
    // Resumed from the event loop, never from inside a socket's signal; dropped with this object.
    QMetaObject::invokeMethod(this, [connection] {
        // The exchange empties the handle before resuming, so two settle calls queued for one
        // connection resume the coroutine once; resuming it a second time would be undefined
        // behaviour.
        if (auto handle = std::exchange(connection->waiter, {}))
            handle.resume();
    }, Qt::QueuedConnection);
}

VoiceNoteWebsocketController::VoiceNoteWebsocketController(ILiveAudioWssCallback &callback,
                                                           QString recorderSessionId,
                                                           RecordingContext &context,
                                                           std::chrono::milliseconds connectTimeout,
                                                           QObject *parent)
    : QObject(parent),
      m_callback(callback),
      m_recorderSessionId(std::move(recorderSessionId)),
      m_sessionId(m_recorderSessionId),
      m_context(context),
      m_connectTimeout(connectTimeout)
{
}

VoiceNoteWebsocketController::~VoiceNoteWebsocketController()
{
    // Set before drop, which then leaves the completion uncalled; its owner may be going away as
    // well.
    m_disposed = true;
    if (m_current)
        drop(m_current);
}

QUrl VoiceNoteWebsocketController::endpointUrl(const QUrl &socketRoot, const QString &token,
                                               const std::optional<QString> &sessionId, bool create)
{
    // Builds the address from the root's scheme, host and path. A root path of "/api" or "/api/"
    // gives "/api/audio/stream/ws", and an empty one gives "/audio/stream/ws". Any query or
    // fragment of the root is replaced.
    QUrl url = socketRoot;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("audio/stream/ws"));
    QString query = QStringLiteral("token=") + RestCommon::encodeQueryComponent(token);
    // Without an id the parameter is left out altogether, rather than sent empty.
    if (sessionId && !sessionId->isEmpty())
        query += QStringLiteral("&session_id=") + RestCommon::encodeQueryComponent(*sessionId);
    if (create)
        query += QStringLiteral("&type=create");
    // The components are encoded already; strict mode takes the text as written instead of
    // repairing stray percent signs.
    url.setQuery(query, QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

QByteArray VoiceNoteWebsocketController::endMessage(const QString &id, const QString &title,
                                                    const std::optional<SessionMetadata> &record)
{
    Json message = Json::object();
    message["type"] = "end";
    message["id"] = id.toStdString();
    message["title"] = title.toStdString();
    message["device_type"] = "android";
    // Without a stored record the message still goes out, just without times and duration. With
    // one, an invalid time is left out on its own, while the duration is still written. Times are
    // converted to UTC first.
    if (record) {
        if (record->createdAt.isValid())
            message["start_time"] = isoText(record->createdAt.toUTC()).toStdString();
        if (record->endTime && record->endTime->isValid())
            message["end_time"] = isoText(record->endTime->toUTC()).toStdString();
        message["duration"] = record->elapsedSeconds;
    }
    return QByteArray::fromStdString(message.dump());
}


qint64 VoiceNoteWebsocketController::bytesToWrite() const
{
    // Zero also stands for having no socket, so it does not prove that earlier frames were
    // delivered.
    return m_current && m_current->socket ? m_current->socket->bytesToWrite() : 0;
}

bool VoiceNoteWebsocketController::isWebsocketConnected() const
{
    // Both conditions are needed: the state says that the service has spoken, the socket says that
    // the link still stands. An open socket that has not yet brought a message counts as not
    // connected.
    if (m_state != VoiceWssState::CONNECTED || !m_current || !m_current->socket)
        return false;
    return m_current->socket->state() == QAbstractSocket::ConnectedState;
}

QString VoiceNoteWebsocketController::scrubbed(QString text) const
{
    // Socket errors may quote the address; the token must not leave this object.
    if (!m_lastToken.isEmpty()) {
        // Error texts may hold the token raw or in its query form, so both are replaced. The
        // emptiness check matters because replacing an empty string would insert the marker
        // between all characters.
        text.replace(m_lastToken, QStringLiteral("<token>"));
        text.replace(RestCommon::encodeQueryComponent(m_lastToken), QStringLiteral("<token>"));
    }
    // Catches a token other than the last one too, by cutting everything after the first "token=".
    // A text ending "?token=abc&session_id=s1 failed" becomes "?token=<token>", so whatever
    // followed the address is lost as well.
    const qsizetype at = text.indexOf(QStringLiteral("token="));
    if (at >= 0)
        text = text.left(at) + QStringLiteral("token=<token>");
    return text;
}

QCoro::Task<> VoiceNoteWebsocketController::connectWebsocket(WssCompletion done)
{
    auto alive = lifeGuard(this);
    if (m_disposed) {
        note(QStringLiteral("not connecting session %1: the socket was disposed").arg(m_recorderSessionId));
        co_return;
    }
    // Set before the old connection is dropped: drop calls that connection's completion, and a
    // reconnectWss made from there must find CONNECTING and back off instead of starting a rival
    // attempt.
    m_state = VoiceWssState::CONNECTING;
    if (m_current)
        drop(m_current);
    auto connection = std::make_shared<Connection>();
    connection->done = std::move(done);
    // Made current before the refresh below, so that a newer connectWebsocket call can drop this
    // attempt while it waits; the finished flag is then seen after the co_await.
    m_current = connection;

    RestCommon &rest = *m_context.rest;
    if (rest.isTokenExpired()) {
        try {
            co_await rest.callRefreshAuthToken();
        } catch (const std::exception &e) {
            // A failed refresh does not end the attempt: it goes on with the token at hand and
            // leaves the verdict to the service.
            if (alive)
                note(QStringLiteral("token refresh failed before connecting: ") + scrubbed(QString::fromUtf8(e.what())));
        }
        if (!alive || m_disposed || connection->finished)
            co_return;
    }

    const auto token = rest.tokens().token();
    m_lastToken = token && token->accessToken ? *token->accessToken : QString();
    // The connection keeps its own copy because m_lastToken changes with the next attempt, while a
    // refusal must be tied to the token that was really sent.
    connection->token = m_lastToken;
    // All three conditions must hold. With token A refused and refreshed for, A is stopped here,
    // but a new token B differs from m_refusedToken and goes through.
    if (!m_refusedToken.isEmpty() && m_lastToken == m_refusedToken && m_refreshedFor == m_refusedToken) {
        // Refused, refreshed once, and still the same token: the service would refuse it again.
        // Nothing is sent until the token changes (a new sign-in); the owner was told.
        connection->finished = true;
        m_state = VoiceWssState::DISCONNECTED;
        if (connection->done) {
            auto finished = std::move(connection->done);
            finished(false);
        }
        co_return;
    }
    // type=create is asked for only until the service has confirmed the session once; later
    // connections name the session and resume it.
    const QUrl url = endpointUrl(rest.configuration().socketRoot, m_lastToken,
                                 m_sessionId.isEmpty() ? std::nullopt : std::optional<QString>(m_sessionId),
                                 !m_established);
    note(QStringLiteral("connecting session %1%2").arg(m_sessionId, m_established ? QString() : QStringLiteral(" (create)")));

    connection->socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Connected before open(), so that a failure signalled during that call is not missed.
    attach(connection);
    std::weak_ptr<Connection> weak = connection;
    // The timer belongs to the connection, so its callback holds only a weak pointer; a shared one
    // would form a cycle. The limit covers the upgrade and the wait for the first message, so a
    // socket that opens and then stays silent is ended too.
    connection->timeout = m_context.clock->schedule(m_connectTimeout, false, [this, weak] {
        auto c = weak.lock();
        if (!c || c->finished || c->spoke)
            return;
        // Dividing by 1000.0 keeps fractions: 2500 ms reads as "2.5 s".
        const QString text = QStringLiteral("The service did not answer within %1 s").arg(m_connectTimeout.count() / 1000.0);
        note(QStringLiteral("session %1: %2; closing").arg(m_sessionId, text));
        // Copied before finish, whose callbacks may start a new connection or destroy this object.
        // Finishing comes before the abort, so the signals that the abort raises find the
        // connection already finished.
        QPointer<QWebSocket> socket = c->socket;
        finish(c, Ending::error, text);
        if (socket)
            socket->abort();
    });

    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    connection->socket->open(request);

    // The wait ends at the open or the failure and carries no result; callers learn the outcome
    // from the completion or the callback.
    OpenSettled settled{connection};   // not a temporary inside co_await (g++ 12)
    co_await settled;
}

void VoiceNoteWebsocketController::attach(const std::shared_ptr<Connection> &connection)
{
    QWebSocket *socket = connection->socket;
    // The handlers hold weak pointers, so a connection can be released while its socket still
    // exists, and a late signal then does nothing.
    std::weak_ptr<Connection> weak = connection;
    connect(socket, &QWebSocket::connected, this, [this, weak] {
        auto c = weak.lock();
        if (!c || c->finished)
            return;
        c->opened = true;
        note(QStringLiteral("session %1: socket open").arg(m_sessionId));
        settle(c);
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, weak](const QString &text) {
        if (auto c = weak.lock())
            onMessage(c, text);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, weak](const QByteArray &) {
        auto c = weak.lock();
        if (!c || c->finished || m_disposed)
            return;
        note(QStringLiteral("session %1: binary message dropped").arg(m_sessionId));
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, weak](QAbstractSocket::SocketError) {
        auto c = weak.lock();
        if (!c || c->finished || !c->socket)
            return;
        const QString text = scrubbed(c->socket->errorString());
        note(QStringLiteral("session %1: socket error: %2").arg(m_sessionId, text));
        QPointer<QWebSocket> socket = c->socket;
        // Tests the raw text, since scrubbing cuts off everything behind the address and could
        // take the status with it. Only a failure before the open counts as a refused token.
        const bool unauthorised = !c->opened && refusedAsUnauthorised(c->socket->errorString());
        const QString refusedToken = c->token;
        auto alive = lifeGuard(this);
        // Everything needed later was copied above, because finish runs the owner's code. It also
        // moves the state to DISCONNECTED, without which the reconnect in afterRefusedToken would
        // be turned away as already starting.
        finish(c, Ending::error, text);
        if (alive && unauthorised && !m_disposed)
            spawn(afterRefusedToken(refusedToken), m_context.uncaught);
        // The connection is over after an error, even when the socket itself stayed open.
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
    });
    connect(socket, &QWebSocket::disconnected, this, [this, weak] {
        auto c = weak.lock();
        if (!c || c->finished)
            return;
        if (!c->opened) {
            // The open failed without an error signal (Qt reports some refusals this way).
            const QString text = c->socket ? scrubbed(c->socket->errorString()) : QString();
            finish(c, Ending::error, text.isEmpty() ? QStringLiteral("The connection could not be opened") : text);
            return;
        }
        note(QStringLiteral("session %1: socket closed").arg(m_sessionId));
        finish(c, Ending::closed, {});
    });
}

void VoiceNoteWebsocketController::drop(const std::shared_ptr<Connection> &connection)
{
    // A connection replaced by a newer one or ended by dispose: silenced, its completion told
    // false unless disposed.
    const bool wasFinished = connection->finished;
    // Marked before the abort, so that nothing the abort triggers is taken for a new ending.
    connection->finished = true;
    if (connection->timeout)
        connection->timeout->cancel();
    if (QWebSocket *socket = connection->socket) {
        socket->disconnect(this);
        socket->abort();
        // Deleted later, not here, because drop may run inside one of this socket's own signals.
        socket->deleteLater();
    }
    connection->socket = nullptr;
    // Releases a connectWebsocket still waiting for this socket; it would otherwise stay
    // suspended.
    settle(connection);
    if (!wasFinished && !m_disposed && connection->done) {
        auto done = std::move(connection->done);
        done(false);
    }
}

void VoiceNoteWebsocketController::finish(const std::shared_ptr<Connection> &connection, Ending ending,
                                          const QString &text)
{
    if (connection->finished)
        return;
    connection->finished = true;
    if (connection->timeout)
        connection->timeout->cancel();
    if (m_disposed) {
        // After disposal the owner hears nothing, but a suspended connectWebsocket must still be
        // let go.
        settle(connection);
        return;
    }
    auto alive = lifeGuard(this);
    // An older connection that ends late must not overwrite the state of the one that replaced it.
    if (connection == m_current)
        m_state = VoiceWssState::DISCONNECTED;
    if (connection->done) {
        // Moved out before the call, so the completion cannot be called again if it re-enters this
        // object. The completion hears false before the callback hears the reason, and it may
        // dispose the controller, hence the check after it.
        auto done = std::move(connection->done);
        done(false);
        if (!alive || m_disposed)
            return;
    }
    if (ending == Ending::error)
        m_callback.onSessionError(text);
    else
        m_callback.onSessionDisconnected();
    if (alive)
        settle(connection);
}

void VoiceNoteWebsocketController::onMessage(const std::shared_ptr<Connection> &connection, const QString &text)
{
    if (connection->finished || m_disposed)
        return;
    auto alive = lifeGuard(this);
    if (connection->timeout)
        connection->timeout->cancel();
    // The first message, not the open socket, makes the state CONNECTED; it is set before the
    // completion runs, so the completion can already send.
    m_state = VoiceWssState::CONNECTED;
    if (!connection->spoke) {
        connection->spoke = true;
        if (connection->done) {
            // Kept: the same completion hears false when this connection ends.
            auto done = connection->done;
            done(true);
            if (!alive || m_disposed || connection->finished)
                return;
        }
    }
    try {
        dispatch(text.toUtf8());
    } catch (const std::exception &e) {
        // A failure while handling a message drops that message only.
        if (alive)
            note(QStringLiteral("session %1: message not handled: %2").arg(m_sessionId, QString::fromUtf8(e.what())));
    }
}

void VoiceNoteWebsocketController::dispatch(const QByteArray &text)
{
    Json message;
    QString type;
    try {
        message = Json::parse(text.constData(), text.constData() + text.size());
        if (!message.is_object() || !message.contains("type") || !message["type"].is_string())
            throw std::runtime_error("no type");
        type = QString::fromStdString(message["type"].get<std::string>());
    } catch (const std::exception &) {
        note(QStringLiteral("session %1: undecodable message dropped (%2 bytes)").arg(m_sessionId).arg(text.size()));
        return;
    }

    // A missing key and a value of another type both give nullopt, so callers need no type check.
    auto textOf = [&message](const char *key) -> std::optional<QString> {
        const auto it = message.find(key);
        if (it == message.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };

    if (type == u"session_created" || type == u"session_resumed") {
        const auto given = textOf("session_id");
        // Set even when the id below is refused: the session exists at the service, and the next
        // connection must not ask to create it again.
        m_established = true;
        std::optional<QString> refusal;
        // A plain id is adopted for later frames and reconnects. A malformed one is refused, and
        // so is a missing one while no id is known. A missing id with one already in use is
        // accepted silently.
        if (given && isPlainSessionId(*given)) {
            if (*given != m_sessionId)
                note(QStringLiteral("session %1: the service names it %2").arg(m_sessionId, *given));
            m_sessionId = *given;
        } else if (given || m_sessionId.isEmpty()) {
            refusal = QStringLiteral("Refused session id from the service; keeping %1").arg(m_sessionId);
        }
        note(QStringLiteral("session %1: %2").arg(m_sessionId, type));
        auto alive = lifeGuard(this);
        if (refusal) {
            note(*refusal);
            m_callback.onSessionError(*refusal);
            if (!alive || m_disposed)
                return;
        }
        // Reached after a refused id as well: the owner then hears the error first and the
        // connection second.
        m_callback.onSessionConnected();
    } else if (type == u"chunk_received") {
        QString chunkId = textOf("chunk_id").value_or(QString());
        // An id that is not a string is passed on as its JSON text, so the number 7 arrives as
        // "7"; null or a missing key gives an empty id.
        if (chunkId.isEmpty() && message.contains("chunk_id") && !message["chunk_id"].is_null())
            chunkId = QString::fromStdString(message["chunk_id"].dump());
        m_callback.onSessionDataResponse(type, chunkId);
    } else if (type == u"session_cancelled") {
        note(QStringLiteral("session %1: cancelled by the service").arg(m_sessionId));
        m_callback.onSessionCancelled();
    } else if (type == u"session_ended") {
        note(QStringLiteral("session %1: end acknowledged").arg(m_sessionId));
        // Stored under the recorder's id, as the service may have given the session another one.
        // The mark is written before the callback, so the owner already finds it there.
        if (m_context.stores)
            m_context.stores->sessionMetadata().markEndEventAckReceived(m_recorderSessionId);
        m_callback.onSessionEnded();
    } else if (type == u"error") {
        note(QStringLiteral("session %1: the service reported an error").arg(m_sessionId));
        // The owner gets a fixed text; what the service wrote is neither passed on nor logged.
        m_callback.onSessionError(QString::fromLatin1(kServiceErrorText));
    } else {
        // The unknown type comes from outside, so at most 64 characters of it reach the log.
        note(QStringLiteral("session %1: message of type \"%2\" ignored").arg(m_sessionId, type.left(64)));
    }
}

QCoro::Task<> VoiceNoteWebsocketController::afterRefusedToken(QString refused)
{
    auto alive = lifeGuard(this);
    m_refusedToken = refused;
    RestCommon &rest = *m_context.rest;
    const auto currentToken = [&rest] {
        const auto token = rest.tokens().token();
        return token && token->accessToken ? *token->accessToken : QString();
    };
    // Token A is refreshed for once. If that yields B, the socket reconnects with B, and a refusal
    // of B gets its own refresh. If A comes back, the rejection is reported below.
    if (m_refreshedFor != refused) {
        // As the REST clients do for a 401: one refresh, then one more try with the new token.
        m_refreshedFor = refused;
        note(QStringLiteral("session %1: the service refused the token; refreshing it once").arg(m_sessionId));
        try {
            co_await rest.callRefreshAuthToken();
        } catch (const std::exception &e) {
            if (alive)
                note(QStringLiteral("token refresh failed: ") + scrubbed(QString::fromUtf8(e.what())));
        }
        if (!alive || m_disposed)
            co_return;
        // Compares the stored token instead of trusting the refresh call: a sign-in during the
        // wait also counts, and a refresh that failed or returned the same token does not.
        if (currentToken() != refused) {
            auto again = reconnectWss();
            co_await std::move(again);
            co_return;
        }
    }
    // Reports one rejection per token, and none if the token has changed in the meantime.
    if (m_reportedFor == refused || currentToken() != refused)
        co_return;
    m_reportedFor = refused;
    note(QStringLiteral("session %1: the refreshed token is refused too; not connecting until the next sign-in")
             .arg(m_sessionId));
    m_callback.onSessionRejected(QString::fromLatin1(kRefusedSignInText));
}

QCoro::Task<> VoiceNoteWebsocketController::reconnectWss(WssCompletion done)
{
    auto alive = lifeGuard(this);
    // The checks run in this order so that a live connection is confirmed even while offline. In
    // the offline and already-starting cases the completion hears false at once, although the
    // running attempt may still succeed.
    if (isWebsocketConnected()) {
        if (done)
            done(true);
        co_return;
    }
    if (!m_context.rest->isInternetAvailable()) {
        note(QStringLiteral("session %1: offline, not reconnecting").arg(m_sessionId));
        if (done)
            done(false);
        co_return;
    }
    if (m_state == VoiceWssState::CONNECTING) {
        note(QStringLiteral("session %1: a connection is already starting").arg(m_sessionId));
        if (done)
            done(false);
        co_return;
    }
    auto connecting = connectWebsocket(std::move(done));
    co_await std::move(connecting);
}

bool VoiceNoteWebsocketController::sendFrame(const QByteArray &frame)
{
    // A text frame: the JSON is UTF-8 already.
    return sendText(QString::fromUtf8(frame));
}

bool VoiceNoteWebsocketController::sendText(const QString &frame)
{
    if (!m_current || !m_current->socket)
        return false;
    // True means only that the frame was handed to the socket. The socket's state is not tested
    // here; the senders check isWebsocketConnected first.
    m_current->socket->sendTextMessage(frame);
    return true;
}

namespace {
// True when `text` can stand inside a JSON string as it is: printable ASCII other than the quote
// and the backslash (all of base64). No early exit, so the loop stays vectorised.
bool needsNoEscaping(QByteArrayView text)
{
    // An empty text passes. Since whatever passes is ASCII, writeDataMessage can also widen it as
    // Latin-1 without decoding it.
    bool escape = false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        escape |= (u < 0x20) | (u >= 0x7f) | (u == '"') | (u == '\\');
    }
    return !escape;
}
} // namespace

QCoro::Task<> VoiceNoteWebsocketController::sendAudioData(QString chunkId, QString base64)
{
    return sendAudioData(std::move(chunkId), base64.toUtf8());
}

QCoro::Task<> VoiceNoteWebsocketController::sendAudioData(QString chunkId, QByteArray base64)
{
    auto alive = lifeGuard(this);
    if (!isWebsocketConnected()) {
        note(QStringLiteral("session %1: not connected (%2), chunk %3 not sent; reconnecting")
                 .arg(m_sessionId, stateName(m_state), chunkId));
        // The chunk is not kept: after the reconnect the coroutine returns without sending it, so
        // sending it again is up to the caller.
        auto reconnecting = reconnectWss();
        co_await std::move(reconnecting);
        co_return;
    }
    // The frame buffer is shared by all chunks. That works because nothing suspends between
    // filling it and handing it over.
    writeDataMessage(m_dataFrame, m_sessionId, chunkId, base64);
    sendText(m_dataFrame);
}

void VoiceNoteWebsocketController::writeDataMessage(QString &frame, const QString &id, const QString &chunkId,
                                                    QByteArrayView text)
{
    Json message = Json::object();
    message["type"] = "data";
    message["data"] = "";
    message["id"] = id.toStdString();
    message["chunk_id"] = chunkId.toStdString();
    frame.truncate(0); // keeps the buffer
    if (!needsNoEscaping(text)) {
        message["data"] = std::string(text.data(), size_t(text.size()));
        // The slow path lets the JSON library escape the text; invalid UTF-8 becomes replacement
        // characters instead of an exception.
        frame.append(QString::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace)));
        return;
    }
    // A chunk's text is over a megabyte: it goes once, as it is, between the quotes of the empty
    // "data" value ("type" comes first and its value "data" is followed by a comma, not a colon).
    const std::string shell = message.dump();
    // In {"type":"data","data":"","id":... the match starts at offset 15, and adding 8 skips
    // "data":" to land at 23, between the two empty quotes. Quotes inside an id are escaped, so an
    // id cannot produce a false match.
    const size_t at = shell.find(R"("data":"")") + 8;
    // UTF-8 never has fewer bytes than the same text has UTF-16 units, so this is enough for the
    // whole frame and the appends do not reallocate.
    frame.reserve(qsizetype(shell.size()) + text.size());
    frame.append(QString::fromUtf8(shell.data(), qsizetype(at)));
    frame.append(QLatin1String(text.data(), text.size()));
    frame.append(QString::fromUtf8(shell.data() + at, qsizetype(shell.size() - at)));
}

bool VoiceNoteWebsocketController::sendPauseReq()
{
    // A pause is not queued: when it cannot go out now, the caller gets false and no reconnect is
    // started.
    if (!isWebsocketConnected()) {
        note(QStringLiteral("session %1: not connected, pause not sent").arg(m_sessionId));
        return false;
    }
    Json message = Json::object();
    message["type"] = "pause";
    message["id"] = m_sessionId.toStdString();
    return sendFrame(QByteArray::fromStdString(message.dump()));
}

bool VoiceNoteWebsocketController::sendCancelReq()
{
    if (!isWebsocketConnected()) {
        note(QStringLiteral("session %1: not connected, cancel not sent; the session is cleaned up locally only")
                 .arg(m_sessionId));
        return false;
    }
    Json message = Json::object();
    message["type"] = "cancel";
    // Names the session by the id currently in use, which may be the one the service gave, not the
    // recorder's.
    message["id"] = m_sessionId.toStdString();
    return sendFrame(QByteArray::fromStdString(message.dump()));
}

QCoro::Task<bool> VoiceNoteWebsocketController::sendEndReq(QString title)
{
    try {
        std::optional<SessionMetadata> record;
        // The record is looked up by the recorder's id, while the message carries the session id
        // the service knows.
        if (m_context.stores && !m_recorderSessionId.isEmpty())
            record = m_context.stores->sessionMetadata().getSession(m_recorderSessionId);
        const QByteArray frame = endMessage(m_sessionId, title, record);
        if (!isWebsocketConnected()) {
            note(QStringLiteral("session %1: not connected, end not sent").arg(m_sessionId));
            co_return false;
        }
        // True means handed to the socket; the service's confirmation comes later as
        // session_ended.
        const bool handed = sendFrame(frame);
        note(QStringLiteral("session %1: end %2").arg(m_sessionId, handed ? QStringLiteral("sent") : QStringLiteral("not sent")));
        co_return handed;
    } catch (const std::exception &e) {
        // A failure in the store or in building the message ends as false, so callers need not
        // catch standard exceptions.
        note(QStringLiteral("session %1: end not sent: %2").arg(m_sessionId, QString::fromUtf8(e.what())));
        co_return false;
    }
}

QCoro::Task<> VoiceNoteWebsocketController::dispose()
{
    // Nothing here clears this flag again: later connects return at once, and messages and endings
    // no longer reach the owner.
    m_disposed = true;
    m_state = VoiceWssState::DISCONNECTED;
    if (!m_current || !m_current->socket) {
        note(QStringLiteral("session %1: disposed; no socket to close").arg(m_sessionId));
    } else {
        note(QStringLiteral("session %1: disposed; closing the socket").arg(m_sessionId));
        QPointer<QWebSocket> socket = m_current->socket;
        m_current->finished = true;
        if (m_current->timeout)
            m_current->timeout->cancel();
        // Cut off from this object before closing, so the close is not reported as a disconnect.
        // Unlike drop, this closes the socket in an orderly way instead of aborting it.
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    // A connectWebsocket still waiting for the open resumes from the event loop and returns; its
    // completion is not called.
    if (m_current)
        settle(m_current);
    co_return;
}

} // namespace mirel

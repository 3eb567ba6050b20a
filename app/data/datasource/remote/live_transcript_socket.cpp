/*
 * Opens one web socket, hands its JSON text frames to the callback and reports its end.
 * connectWebsocket refreshes an expired token, builds the address, wires the signals in attach and
 * suspends in OpenSettled until the socket has opened or failed. The signal handlers and dispose
 * share m_opened, m_finished and m_disposed; once m_finished is set, every handler returns at
 * once. wake resumes the suspended coroutine through the event loop.
 */
#include "data/datasource/remote/live_transcript_socket.h"

#include "data/network/rest_common.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>

#include <stdexcept>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcLive, "mirel.live.transcript")

class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
} // namespace

// Suspends connectWebsocket until the open is decided, or not at all if it already is. One waiter
// slot is enough because m_started lets a single call get this far. await_resume leaves the socket
// object alone, since it may already be destroyed.
struct LiveTranscriptSocket::OpenSettled {
    LiveTranscriptSocket *socket;
    bool await_ready() const noexcept { return socket->m_opened || socket->m_finished; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { socket->m_waiter = handle; }
    void await_resume() const noexcept {}
};

LiveTranscriptSocket::LiveTranscriptSocket(IWebSocketCallback &callback, RestCommon &rest,
                                           std::optional<QString> meetingId, ErrorSink uncaught, QObject *parent)
    : QObject(parent), m_callback(callback), m_rest(rest), m_meetingId(std::move(meetingId)),
      m_uncaught(std::move(uncaught))
{
}

LiveTranscriptSocket::~LiveTranscriptSocket()
{
    m_disposed = true;
    m_finished = true;
    if (m_socket) {
        // Handlers are cut off first, so that abort cannot call back into a half-destroyed object.
        m_socket->disconnect(this);
        m_socket->abort();
        delete m_socket.data();
    }
    // A connectWebsocket still waiting ends (it sees this object gone and returns).
    if (auto handle = std::exchange(m_waiter, {}))
        QTimer::singleShot(0, QCoreApplication::instance(), [handle] { handle.resume(); });
}

// A root path "/v1" with meeting "m1" and no token gives "/v1/meetings/transcript/ws" and the
// query "meeting_id=m1&token=null".
QUrl LiveTranscriptSocket::endpointUrl(const QUrl &socketRoot, const std::optional<QString> &meetingId,
                                       const std::optional<QString> &token)
{
    QUrl url = socketRoot;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QLatin1String(kPath));
    const auto value = [](const std::optional<QString> &v) {
        return RestCommon::encodeQueryComponent(v ? *v : QStringLiteral("null"));
    };
    // The values are already percent-encoded, so strict mode takes the query without trying to
    // repair it.
    url.setQuery(QStringLiteral("meeting_id=") + value(meetingId) + QStringLiteral("&token=") + value(token),
                 QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

QString LiveTranscriptSocket::scrubbed(QString text) const
{
    // An error text may quote the token raw or as encoded in the address, so both forms are
    // replaced.
    if (!m_token.isEmpty()) {
        text.replace(RestCommon::encodeQueryComponent(m_token), QStringLiteral("<token>"));
        text.replace(m_token, QStringLiteral("<token>"));
    }
    // Cuts everything after the first "token=". This also works while m_token is still empty, as
    // it is when the refresh before connecting fails.
    const qsizetype at = text.indexOf(QStringLiteral("token="));
    if (at >= 0)
        text = text.left(at) + QStringLiteral("token=<token>");
    return text;
}

void LiveTranscriptSocket::wake()
{
    if (!m_waiter)
        return;
    // Resumed from the event loop, never from inside a socket signal; dropped with this object.
    QMetaObject::invokeMethod(this, [this] {
        // Emptying the slot before resuming matters: an open followed quickly by a disconnect can
        // queue two wakes, and the second must find nothing to resume.
        if (auto handle = std::exchange(m_waiter, {}))
            handle.resume();
    }, Qt::QueuedConnection);
}

QCoro::Task<> LiveTranscriptSocket::connectWebsocket()
{
    auto alive = lifeGuard(this);
    if (m_started || m_disposed)
        co_return;   // one connection per object
    m_started = true;
    m_state = WssStates::CONNECTING;

    if (m_rest.isTokenExpired()) {
        // A failed refresh is only logged; the connection is then tried with whatever token is
        // stored.
        try {
            auto refresh = m_rest.callRefreshAuthToken();
            co_await std::move(refresh);
        } catch (const std::exception &e) {
            if (alive)
                qCWarning(lcLive).noquote() << "token refresh failed before connecting:" << scrubbed(QString::fromUtf8(e.what()));
        }
        if (!alive || m_disposed)
            co_return;   // the screen left while the token was refreshed
    }

    const auto stored = m_rest.tokens().token();
    const std::optional<QString> token = stored ? stored->accessToken : std::nullopt;
    m_token = token.value_or(QString());
    const QUrl url = endpointUrl(m_rest.configuration().socketRoot, m_meetingId, token);

    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Wired before open, so no signal of the attempt can be missed.
    attach();
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    m_socket->open(request);

    OpenSettled settled{this};   // named first: no temporaries inside co_await (g++ 12)
    // Nothing after this may touch members: the destructor also resumes the coroutine here, when
    // the object is gone.
    co_await settled;
}

void LiveTranscriptSocket::attach()
{
    QWebSocket *socket = m_socket;
    connect(socket, &QWebSocket::connected, this, [this] {
        if (m_finished || m_disposed)
            return;
        auto alive = lifeGuard(this);
        m_opened = true;
        // Set before the callback, so a dispose called inside onWSConnected takes the path that
        // closes an open socket.
        m_connected = true;
        qCDebug(lcLive) << "🔌 WebSocket connected";
        m_callback.onWSConnected();
        if (!alive)
            return;
        // The callback may have disposed this object, and its DISCONNECTED state must not be
        // overwritten. Until here state() still says CONNECTING.
        if (!m_finished && !m_disposed)
            m_state = WssStates::CONNECTED;
        wake();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        if (m_finished || m_disposed)
            return;
        qCDebug(lcLive).noquote() << "🗣️ Live json:" << text.size() << "characters";
        const QByteArray bytes = text.toUtf8();
        Json message;
        try {
            message = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        } catch (const std::exception &e) {
            if (m_uncaught)
                m_uncaught(std::make_exception_ptr(FrameError(std::string("live transcript frame is not JSON: ") + e.what())));
            return;
        }
        // Exceptions go to the sink because they must not travel through Qt's signal delivery.
        try {
            m_callback.onWSDataReceived(message);
        } catch (...) {
            if (m_uncaught)
                m_uncaught(std::current_exception());
        }
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) {
        if (m_finished || m_disposed)
            return;
        if (m_uncaught)
            m_uncaught(std::make_exception_ptr(FrameError("live transcript frame is binary (" + std::to_string(bytes.size()) + " bytes)")));
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        if (m_finished || !m_socket)
            return;
        qCDebug(lcLive).noquote() << (m_opened ? "❌ WebSocket error:" : "🔌 WebSocket failed") << scrubbed(m_socket->errorString());
        // finish runs the owner's callback, which may delete this object and its socket, so only
        // this local pointer is used afterwards. Finishing before abort also makes the handler
        // ignore a disconnect that abort raises.
        QPointer<QWebSocket> socket = m_socket;
        finish(true);
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            socket->abort();
    });
    connect(socket, &QWebSocket::disconnected, this, [this] {
        if (m_finished)
            return;
        // Qt reports some refused opens only by a disconnect.
        if (!m_opened)
            qCDebug(lcLive) << "🔌 WebSocket failed";
        else
            qCDebug(lcLive) << "🔌 WebSocket closed";
        finish(!m_opened);
    });
}

// The flags change before the callback, so a dispose called from inside it finds the connection
// finished and returns early.
void LiveTranscriptSocket::finish(bool failed)
{
    m_finished = true;
    m_connected = false;
    m_state = WssStates::DISCONNECTED;
    auto alive = lifeGuard(this);
    // After a dispose, only a connection that had opened still reports its end.
    if (!m_disposed || m_opened)
        m_callback.onWSDisconnected(failed);
    if (alive)
        wake();
}

void LiveTranscriptSocket::dispose()
{
    m_disposed = true;
    m_state = WssStates::DISCONNECTED;
    if (m_finished)
        return;
    // m_finished stays false here, so the disconnect handler still reports the close, while
    // m_disposed already makes the handlers ignore frames that arrive before it.
    if (m_connected && m_socket) {
        // The close is reported by the disconnect handler, as a normal close. Qt may report it
        // within close() itself; from the event loop, whoever disposed finishes its step first.
        QPointer<QWebSocket> socket = m_socket;
        QMetaObject::invokeMethod(this, [socket] {
            if (socket)
                socket->close(QWebSocketProtocol::CloseCodeNormal);
        }, Qt::QueuedConnection);
        return;
    }
    // Still opening (or refreshing the token): dropped without a word.
    m_finished = true;
    // During a token refresh there is no socket yet; connectWebsocket then stops at its m_disposed
    // check after the refresh.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    wake();
}

} // namespace mirel

/*
 * Posts a chat request and turns the response body, one JSON object per line, into events on the
 * SseStream that connect() hands out. Received bytes pass through a UTF-8 decoder, are cut into
 * lines, parsed and emitted. One stream runs at a time, and every ending goes through finalize().
 * A non-null m_reply marks the stream as live: listeners run synchronously and may disconnect, so
 * the handlers test it again after steps that can emit.
 */
#include "data/datasource/remote/sse_client.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace mirel {

// Each kind gives an object with a single key: an actionable event with items a and b becomes
// {"actionable":["a","b"]}. The error and done kinds are produced by the client itself;
// decodeLine() never returns them.
Json sseEventJson(const SseEvent &event)
{
    Json j = Json::object();
    switch (event.kind) {
    case SseEvent::Kind::answer: j["answer"] = event.text.toStdString(); break;
    case SseEvent::Kind::progress: j["progress"] = event.text.toStdString(); break;
    case SseEvent::Kind::actionable: {
        Json items = Json::array();
        for (const QString &item : event.items)
            items.push_back(item.toStdString());
        j["actionable"] = std::move(items);
        break;
    }
    case SseEvent::Kind::error: j["error"] = event.text.toStdString(); break;
    case SseEvent::Kind::done: j["done"] = true; break;
    }
    return j;
}

SseClient::SseClient(AppConfiguration config, TokenStore &tokens, Clock &clock, std::chrono::milliseconds headLimit,
                     QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_tokens(tokens), m_clock(clock), m_headLimit(headLimit)
{
}

SseClient::~SseClient()
{
    // The head timer's callback captures this client, so it has to be cancelled before the client
    // goes. A stream still open gets its closed() signal here.
    disconnect();
}

QUrl SseClient::streamUrl(ChatType chatType) const
{
    // The chat root wins when it is valid and not empty, otherwise the API root is used. Trailing
    // slashes are cut, so roots ending in /api and /api// give the same address.
    QString root = m_config.chatRoot.isValid() && !m_config.chatRoot.isEmpty() ? m_config.chatRoot.toString()
                                                                                : m_config.apiRoot.toString();
    while (root.endsWith(u'/'))
        root.chop(1);
    return QUrl(root + chatStreamPath(chatType));
}

std::shared_ptr<SseStream> SseClient::connect(const ChatMeetingRequestModel &request, ChatType chatType)
{
    // Ends any earlier stream first, so its listeners get closed() before the new one exists. The
    // decoder and line state are then reset, so half a character or half a line of the old body
    // cannot run into the new one.
    disconnect();
    m_controller = std::make_shared<SseStream>();
    m_client = std::make_unique<QNetworkAccessManager>();
    m_decoder = QStringDecoder(QStringDecoder::Utf8);
    m_pending.clear();
    m_afterCR = false;
    m_headSeen = false;

    QNetworkRequest http(streamUrl(chatType));
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    const auto stored = m_tokens.token();
    const QString token = stored && stored->accessToken ? *stored->accessToken : QStringLiteral("null");
    http.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Redirects are not followed, so a 302 reaches onHead() as a status other than 200 and ends
    // the stream with an error event.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray body = QByteArray::fromStdString(request.toJson().dump());

    m_reply = m_client->post(http, body);
    QObject::connect(m_reply, &QNetworkReply::metaDataChanged, this, &SseClient::onHead);
    QObject::connect(m_reply, &QNetworkReply::readyRead, this, &SseClient::onData);
    QObject::connect(m_reply, &QNetworkReply::finished, this, &SseClient::onFinished);
    // Limits only the wait for the response status. Once onHead() has seen it the timer is
    // dropped, and the body may take any length of time.
    m_headTimer = m_clock.schedule(m_headLimit, false, [this] { onHeadTimeout(); });
    return m_controller;
}

void SseClient::disconnect()
{
    finalize();
}

// Reached from metaDataChanged and also from onData() and onFinished(), so the status is judged
// before any body text is read. m_headSeen lets it act once per stream; without a valid status it
// leaves the timer running.
void SseClient::onHead()
{
    if (m_headSeen || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_headSeen = true;
    dropHeadTimer();
    // Only 200 is accepted. Even a 204 gives "Server returned 204" and closes the stream, with no
    // done event.
    if (status.toInt() != 200) {
        emitEvent(SseEvent::error(QStringLiteral("Server returned %1").arg(status.toInt())));
        finalize();
    }
}

void SseClient::onData()
{
    if (!m_reply)
        return;
    onHead();
    if (!m_reply)
        return;
    takeLines(m_decoder.decode(m_reply->readAll()), false);
}

void SseClient::onFinished()
{
    if (!m_reply)
        return;
    onHead();
    if (!m_reply)
        return;
    QPointer<QNetworkReply> reply = m_reply;
    if (reply->error() != QNetworkReply::NoError) {
        // Complete lines that arrived before the failure are still delivered, then the error
        // event. An unterminated last line is dropped, as it may be cut off.
        if (m_headSeen)
            takeLines(m_decoder.decode(reply->readAll()), false);
        // A listener may have disconnected during those lines, and then no error is reported.
        if (m_reply)
            emitEvent(SseEvent::error(reply->errorString()));
        finalize();
        return;
    }
    // After a normal end the rest of the buffer counts as a line, so a last object without a line
    // break is not lost.
    takeLines(m_decoder.decode(reply->readAll()), true);
    if (!m_reply)
        return;
    emitEvent(SseEvent::done());
    finalize();
}

void SseClient::onHeadTimeout()
{
    if (m_headSeen || !m_reply)
        return;
    emitEvent(SseEvent::error(QStringLiteral("Connection timed out")));
    finalize();
}

// Accepts LF, CR and CRLF as line ends. m_afterCR outlives the call because a CRLF can be split
// between chunks: "a\r" followed by "\nb" yields the line "a" once, skips the LF and leaves "b"
// pending.
void SseClient::takeLines(const QString &text, bool atEnd)
{
    for (const QChar c : text) {
        if (c == u'\n' && m_afterCR) {
            m_afterCR = false;
            continue;
        }
        m_afterCR = c == u'\r';
        if (c == u'\n' || c == u'\r') {
            const QString line = std::exchange(m_pending, QString());
            onLine(line);
            if (!m_reply)
                return; // a listener disconnected
            continue;
        }
        m_pending.append(c);
    }
    if (atEnd && !m_pending.isEmpty())
        onLine(std::exchange(m_pending, QString()));
}

// Returns nothing in two ways. A blank line or an object without a known key leaves failure
// untouched and is ignored silently; a malformed line sets failure, which onLine() logs before the
// stream carries on.
std::optional<SseEvent> SseClient::decodeLine(const QString &line, QString *failure)
{
    if (line.trimmed().isEmpty())
        return std::nullopt;
    const auto fail = [&](const QString &why) -> std::optional<SseEvent> {
        if (failure)
            *failure = why;
        return std::nullopt;
    };
    Json j;
    try {
        j = Json::parse(line.toStdString());
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    if (!j.is_object())
        return fail(QStringLiteral("not a JSON object"));
    // Keys are tried in a fixed order and the first one present decides:
    // {"answer":"a","progress":"b"} gives only the answer event.
    if (j.contains("answer")) {
        if (!j["answer"].is_string())
            return fail(QStringLiteral("\"answer\" is not a string"));
        return SseEvent::answer(QString::fromStdString(j["answer"].get<std::string>()));
    }
    if (j.contains("progress")) {
        if (!j["progress"].is_string())
            return fail(QStringLiteral("\"progress\" is not a string"));
        return SseEvent::progress(QString::fromStdString(j["progress"].get<std::string>()));
    }
    if (j.contains("actionable")) {
        const Json &list = j["actionable"];
        if (!list.is_array())
            return fail(QStringLiteral("\"actionable\" is not a list"));
        QStringList items;
        // One item that is not a string rejects the whole list, so listeners never get a partial
        // one.
        for (const Json &item : list) {
            if (!item.is_string())
                return fail(QStringLiteral("\"actionable\" holds a value that is not a string"));
            items << QString::fromStdString(item.get<std::string>());
        }
        return SseEvent::actionable(std::move(items));
    }
    return std::nullopt;
}

void SseClient::onLine(const QString &line)
{
    QString failure;
    const auto event = decodeLine(line, &failure);
    if (event)
        emitEvent(*event);
    else if (!failure.isEmpty())
        qDebug().noquote() << "SseClient: skipping malformed line: " + failure;
}

void SseClient::emitEvent(const SseEvent &event)
{
    // The listener may disconnect (and so drop the controller) while it handles the event.
    const std::shared_ptr<SseStream> controller = m_controller;
    if (!controller || controller->m_closed)
        return;
    emit controller->received(event);
}

void SseClient::dropHeadTimer()
{
    // It may be the timer that is firing right now: destroy it on the next turn of the loop.
    if (std::shared_ptr<ClockTimer> timer = std::move(m_headTimer)) {
        timer->cancel();
        // The empty lambda's captured copy holds the timer until then.
        QTimer::singleShot(0, [timer] {});
    }
}

// Can be called repeatedly: each member is cleared as it is taken, so a second call finds nothing
// to do.
void SseClient::finalize()
{
    dropHeadTimer();
    if (QNetworkReply *reply = m_reply.data()) {
        // Cleared before any signal goes out, which is how takeLines() and the handlers further up
        // the stack learn that the stream has ended.
        m_reply = nullptr;
        // Qt reports an abort synchronously: nothing of it may reach this client.
        QObject::disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    if (m_client)
        m_client.release()->deleteLater();
    // closed() comes last, after m_controller is cleared, and m_closed limits it to once per
    // stream.
    if (const std::shared_ptr<SseStream> controller = std::exchange(m_controller, nullptr)) {
        if (!controller->m_closed) {
            controller->m_closed = true;
            emit controller->closed();
        }
    }
}

} // namespace mirel

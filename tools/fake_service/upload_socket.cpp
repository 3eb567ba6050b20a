/*
 * Receives audio chunks over WebSocket, acknowledges them and records sessions, connections and
 * frames for later inspection, with faults that can be switched on to disturb the client. gate()
 * refuses or admits an upgrade, accept() creates or resumes a session, and onText() files the
 * frames that follow. Sessions live in m_sessions apart from the open sockets in m_live, so an
 * upload survives a lost connection. A connection's number is its position in m_connections plus
 * one, refused upgrades included; code throughout relies on that. inspect() offers the records and
 * the faults over HTTP.
 */
#include "upload_socket.h"

#include "fake_service.h"
#include "socket_front.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace mirel::fake {

namespace {
using OJson = nlohmann::ordered_json;

constexpr QLatin1String kInspectionRoot("/_fake/upload-socket/");

std::string utf8(const QString &text) { return text.toStdString(); }
QByteArray dump(const OJson &json) { return QByteArray::fromStdString(json.dump()); }

// Gives an empty string for a missing key, another kind of value or a message that is not an
// object, so callers need no checks of their own. Integers become decimal text: an id of 7 and one
// of "7" are the same.
QString textField(const OJson &object, const char *key)
{
    if (!object.is_object() || !object.contains(key))
        return {};
    const OJson &value = object[key];
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    return {};
}

// The query as sent, with the token's value hidden.
QString shownQuery(const QUrlQuery &query)
{
    // Values stay percent-encoded, so an ampersand inside a value cannot be taken for a separator
    // once the parts are joined.
    QStringList parts;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyEncoded))
        parts << key + QLatin1Char('=') + (key == QLatin1String("token") ? QStringLiteral("<token>") : value);
    return parts.join(QLatin1Char('&'));
}

// Reads the number after the last underscore: "rec_12" gives 12, a plain "12" gives 12 as well,
// and "rec_a" gives none.
std::optional<qint64> orderNumber(const QString &chunkId)
{
    bool ok = false;
    const qint64 n = chunkId.section(QLatin1Char('_'), -1).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

Answer badRequest(const QString &detail)
{
    return Answer::failure(400, dump(OJson{{"detail", utf8(detail)}}));
}
} // namespace

FakeUploadSocket::FakeUploadSocket(FakeService &service)
    : m_service(service)
{
    service.addSocketRoute(SocketRoute{QString::fromLatin1(kPath),
                                       [this](const RecordedRequest &upgrade) { return gate(upgrade); },
                                       [this](QWebSocket *socket) { accept(socket); }});
    service.addInspection([this](const QByteArray &method, const QString &path, const QUrlQuery &,
                                 const QByteArray &body) { return inspect(method, path, body); });
}

FakeUploadSocket::~FakeUploadSocket()
{
    // Disconnecting first matters: the disconnected handler erases from m_live, which this loop is
    // walking.
    for (const Live &live : std::as_const(m_live)) {
        live.socket->disconnect(this);
        live.socket->abort();
        delete live.socket;
    }
}

// Replaces the whole set of faults. The refusal window starts to run now; with 0 the timer is a
// default one, which counts as expired, so no upgrade is refused for it.
void FakeUploadSocket::setFaults(const UploadSocketFaults &faults)
{
    m_faults = faults;
    m_refuseUntil = faults.refuseOpensForMs > 0 ? QDeadlineTimer(faults.refuseOpensForMs) : QDeadlineTimer();
}

UploadSocketFaults FakeUploadSocket::faults() const
{
    UploadSocketFaults out = m_faults;
    // Reports what is left of the window, not what was set: 5000 ms asked for 2000 ms ago reads as
    // about 3000.
    out.refuseOpensForMs = m_refuseUntil.isForever() || m_refuseUntil.hasExpired()
        ? 0 : static_cast<int>(m_refuseUntil.remainingTime());
    return out;
}

void FakeUploadSocket::closeAllNow()
{
    // Works on a copy of the keys, since closing a socket can lead to its removal from m_live
    // during the loop.
    const QList<int> open = m_live.keys();
    for (int connection : open)
        closeByFake(connection);
}

void FakeUploadSocket::clear()
{
    // Numbering starts again at 1 after this, so a late signal from an old socket could be taken
    // for one from a new connection with the same number. Disconnecting prevents that; it also
    // means that connectionClosed is not emitted for these sockets. The faults stay as they are.
    for (const Live &live : std::as_const(m_live)) {
        live.socket->disconnect(this);
        live.socket->close(QWebSocketProtocol::CloseCodeNormal);
        live.socket->deleteLater();
    }
    m_live.clear();
    m_sessions.clear();
    m_aliases.clear();
    m_connections.clear();
    m_frames.clear();
    m_chunkArrivals = 0;
}

int FakeUploadSocket::openConnections() const { return static_cast<int>(m_live.size()); }

// Follows one alias, from the id a client asked for to the one it was given; an id without an
// alias comes back unchanged.
QString FakeUploadSocket::resolve(const QString &id) const { return m_aliases.value(id, id); }

std::optional<Answer> FakeUploadSocket::gate(const RecordedRequest &upgrade)
{
    std::optional<Answer> refusal;
    // Counted refusals come first, then the time window, then the token. With refuseOpens at 2,
    // two upgrades get 503 and the third goes on to the other checks.
    if (m_faults.refuseOpens > 0) {
        --m_faults.refuseOpens;
        refusal = Answer::failure(503, R"({"detail":"Service Unavailable"})");
    } else if (!m_refuseUntil.isForever() && !m_refuseUntil.hasExpired()) {
        refusal = Answer::failure(503, R"({"detail":"Service Unavailable"})");
    } else if (m_service.bearerRequired()
               && upgrade.query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded) != m_service.accessToken()) {
        refusal = Answer::failure(401, R"({"detail":"Not authenticated"})");
    }
    if (refusal) {
        // Refusals are recorded here and admitted upgrades in accept(), so an upgrade is not
        // listed twice. A refusal uses up a number too: after two of them the next connection is
        // number 3.
        UploadSocketConnection record;
        record.index = static_cast<int>(m_connections.size()) + 1;
        record.sessionId = upgrade.query.queryItemValue(QStringLiteral("session_id"), QUrl::FullyDecoded);
        record.query = shownQuery(upgrade.query);
        record.status = refusal->status;
        m_connections.append(record);
    }
    return refusal;
}

void FakeUploadSocket::accept(QWebSocket *socket)
{
    const QUrlQuery query(socket->requestUrl());
    UploadSocketConnection record;
    record.index = static_cast<int>(m_connections.size()) + 1;
    record.sessionId = query.queryItemValue(QStringLiteral("session_id"), QUrl::FullyDecoded);
    record.query = shownQuery(query);
    record.open = true;
    const int connection = record.index;
    socket->setParent(this);
    m_live.insert(connection, Live{socket, connection, {}, 0});
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, connection](const QString &text) { onText(connection, text); });
    connect(socket, &QWebSocket::disconnected, this, [this, connection] {
        // Just the socket's entry goes; the session stays in m_sessions for a client that comes
        // back. The signal is emitted last, when the records already show the connection as
        // closed.
        const auto live = m_live.find(connection);
        if (live == m_live.end())
            return;
        live->socket->deleteLater();
        m_live.erase(live);
        m_connections[connection - 1].open = false;
        emit connectionClosed(connection);
    });

    // A silent connection opens but gets no answer and no session. onText() still records its
    // frames.
    if (m_faults.silentOpens > 0) {
        --m_faults.silentOpens;
        record.silent = true;
        m_connections.append(record);
        emit connectionOpened(connection);
        return;
    }
    // Recorded before the signal, so that a listener finds the connection in the list.
    m_connections.append(record);
    emit connectionOpened(connection);

    const QString asked = record.sessionId;
    const bool create = query.queryItemValue(QStringLiteral("type")) == QLatin1String("create");
    const QString known = resolve(asked);
    const bool isKnown = !asked.isEmpty() && m_sessions.contains(known);
    QString reply;
    QString id;
    // Without an id, or with an unknown id and no type=create, the answer is an error. An unknown
    // id with type=create starts a session, and a known one is resumed or gets the reply set in
    // the faults.
    if (asked.isEmpty() || (!create && !isKnown)) {
        reply = QStringLiteral("error");
    } else if (!isKnown) {
        id = asked;
        // Used once, then cleared. If the client asks for "a" and the replacement is "b", the
        // session is stored as "b", the reply names "b", and a later open with "a" resumes "b".
        if (!m_faults.replacementSessionId.isEmpty()) {
            id = m_faults.replacementSessionId;
            m_faults.replacementSessionId.clear();
            m_aliases.insert(asked, id);
        }
        m_sessions.insert(id, Session{});
        reply = QStringLiteral("session_created");
    } else {
        id = known;
        // Whatever the reply says, the stored session is kept: even "session_created" for a known
        // id does not empty its chunks.
        reply = create ? m_faults.knownSessionCreateReply : QStringLiteral("session_resumed");
        if (reply != QLatin1String("session_created") && reply != QLatin1String("session_resumed"))
            reply = QStringLiteral("error");
    }
    m_connections[connection - 1].answer = reply;
    if (reply == QLatin1String("error")) {
        // The connection has no session id at this point, so frames that still arrive are recorded
        // but change no session.
        send(connection, R"({"type":"error"})");
        closeByFake(connection);
        return;
    }
    m_live[connection].sessionId = id;
    send(connection, dump(OJson{{"type", utf8(reply)}, {"session_id", utf8(id)}}));
}

// Looks the connection up by number, so a reply to one that has gone is dropped quietly.
void FakeUploadSocket::send(int connection, const QByteArray &json)
{
    const auto live = m_live.constFind(connection);
    if (live != m_live.constEnd())
        live->socket->sendTextMessage(QString::fromUtf8(json));
}

void FakeUploadSocket::closeByFake(int connection)
{
    const auto live = m_live.constFind(connection);
    if (live == m_live.constEnd())
        return;
    // Marked before the close, so the record already tells who closed when the disconnected
    // handler runs. That handler, not this method, takes the entry out of m_live.
    m_connections[connection - 1].closedByFake = true;
    live->socket->close(QWebSocketProtocol::CloseCodeNormal);
}

void FakeUploadSocket::onText(int connection, const QString &text)
{
    const auto live = m_live.find(connection);
    if (live == m_live.end())
        return;
    const QByteArray raw = text.toUtf8();
    // With exceptions off, malformed text gives a discarded value instead of a throw. textField()
    // then yields empty fields, and the frame is still recorded.
    const OJson message = OJson::parse(raw.toStdString(), nullptr, false);
    UploadSocketFrame frame;
    frame.index = static_cast<int>(m_frames.size());
    frame.connection = connection;
    frame.time = QDateTime::currentDateTimeUtc();
    frame.type = textField(message, "type");
    frame.sessionId = textField(message, "id");
    frame.chunkId = textField(message, "chunk_id");

    const bool silent = m_connections[connection - 1].silent;
    // Null for a silent connection or one without a session; the branches below then record the
    // frame but neither store nor answer.
    Session *session = silent || live->sessionId.isEmpty() ? nullptr : &m_sessions[live->sessionId];
    std::optional<QByteArray> reply;
    bool close = false;
    if (frame.type == QLatin1String("data")) {
        const QString encoded = textField(message, "data");
        const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // The kind of "data" is checked here because textField() also accepts integers: a bare
        // 1234 would otherwise be decoded as Base64 text. The strict option makes a stray
        // character an error instead of skipping it.
        const bool valid = message.is_object() && message.contains("data") && message["data"].is_string()
            && decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && !frame.chunkId.isEmpty();
        if (valid) {
            // Size and hash are noted even without a session, so frames sent into a silent
            // connection can be compared later.
            frame.bytes = decoded.decoded.size();
            frame.sha256 = QCryptographicHash::hash(decoded.decoded, QCryptographicHash::Sha256).toHex();
            if (session) {
                auto chunk = session->chunks.find(frame.chunkId);
                if (chunk == session->chunks.end()) {
                    session->chunks.insert(frame.chunkId, Chunk{decoded.decoded, 1, m_chunkArrivals++});
                } else {
                    // The first arrival's bytes are kept. A repeat is counted and compared, but
                    // does not overwrite them.
                    frame.repeat = true;
                    frame.sameAsFirst = chunk->data == decoded.decoded;
                    ++chunk->arrivals;
                }
                // Counts valid data frames on this connection, repeats included. With
                // closeAfterDataFrames at 3, the first two are acknowledged; the third is stored,
                // gets no acknowledgement and closes the connection, so a client that sends it
                // again produces a repeat.
                ++live->dataFrames;
                if (m_faults.closeAfterDataFrames > 0 && live->dataFrames == m_faults.closeAfterDataFrames)
                    close = true;
                else if (!m_faults.withholdAcks)
                    reply = dump(OJson{{"type", "chunk_received"}, {"chunk_id", utf8(frame.chunkId)}});
            }
        } else if (session) {
            reply = R"({"type":"error"})";
        }
    } else if (session && frame.type == QLatin1String("pause")) {
        ++session->pauses;
    } else if (session && frame.type == QLatin1String("cancel")) {
        // The chunks go but the session stays, so a chunk id sent again after this counts as new.
        session->chunks.clear();
        session->cancelled = true;
        reply = R"({"type":"session_cancelled"})";
    } else if (session && frame.type == QLatin1String("end")) {
        session->ends.append(raw);
        // The raw text is kept above, so the message can be inspected exactly as the client sent
        // it.
        reply = R"({"type":"session_ended"})";
    } else if (session && frame.type.isEmpty()) {
        reply = R"({"type":"error"})";
    }
    // Recorded and announced before the reply or the close, so a listener knows of the frame
    // before the client sees a reaction. Listeners may close connections, so the code below goes
    // by number and no longer uses the iterator from the top.
    m_frames.append(frame);
    emit frameArrived(frame);

    if (close) {
        closeByFake(connection);
        return;
    }
    if (!reply)
        return;
    // The delay applies to chunk acknowledgements alone. With 500 ms set, the reply to an "end"
    // sent right after a chunk overtakes that chunk's acknowledgement.
    const bool isAck = frame.type == QLatin1String("data") && reply->contains("chunk_received");
    if (isAck && m_faults.ackDelayMs > 0) {
        // Looked up again: whoever heard frameArrived may have closed connections.
        const auto still = m_live.constFind(connection);
        if (still == m_live.constEnd())
            return;
        QPointer<QWebSocket> socket = still->socket;
        // The QPointer is checked besides the number, because clear() lets numbers be used again:
        // an acknowledgement for a deleted socket is dropped.
        QTimer::singleShot(m_faults.ackDelayMs, this, [this, connection, socket, ack = *reply] {
            if (socket)
                send(connection, ack);
        });
        return;
    }
    send(connection, *reply);
}

// Puts the chunks in playing order, whatever order they came in. Sorting pointers avoids moving
// the audio data around.
QList<UploadSocketChunk> FakeUploadSocket::assembled(const Session &session) const
{
    QList<UploadSocketChunk> chunks;
    QList<std::pair<QString, const Chunk *>> order;
    for (auto it = session.chunks.constBegin(); it != session.chunks.constEnd(); ++it)
        order.append({it.key(), &it.value()});
    // Compares numbers, not text: "c_10", "c_2" and "x" come out as "c_2", "c_10", "x". Equal
    // numbers, and ids without one, fall back to first arrival, which differs for each chunk and
    // so makes the order definite.
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        const std::optional<qint64> na = orderNumber(a.first);
        const std::optional<qint64> nb = orderNumber(b.first);
        if (na.has_value() != nb.has_value())
            return na.has_value();   // numbered chunks first
        if (na && *na != *nb)
            return *na < *nb;
        return a.second->firstArrival < b.second->firstArrival;
    });
    for (const auto &[id, chunk] : order)
        chunks.append(UploadSocketChunk{id, chunk->data, chunk->arrivals});
    return chunks;
}

std::optional<UploadSocketSession> FakeUploadSocket::session(const QString &id) const
{
    const QString resolved = resolve(id);
    UploadSocketSession out;
    out.id = resolved;
    // Both sides are resolved, so connections that asked for the old id and those that used its
    // replacement are listed together. Refused upgrades are included.
    for (const UploadSocketConnection &c : m_connections)
        if (!c.sessionId.isEmpty() && resolve(c.sessionId) == resolved)
            out.connections.append(c);
    const auto session = m_sessions.constFind(resolved);
    // An id that was merely tried, without a session coming of it, still gives a result with its
    // connections and no chunks.
    if (session == m_sessions.constEnd() && out.connections.isEmpty())
        return std::nullopt;
    if (session != m_sessions.constEnd()) {
        out.chunks = assembled(*session);
        out.pauses = session->pauses;
        out.cancelled = session->cancelled;
        out.ends = session->ends;
    }
    return out;
}

// Empty both for an unknown id and for a session without chunks; session() tells the two apart.
QByteArray FakeUploadSocket::audio(const QString &id) const
{
    const auto session = m_sessions.constFind(resolve(id));
    if (session == m_sessions.constEnd())
        return {};
    QByteArray out;
    for (const UploadSocketChunk &chunk : assembled(*session))
        out += chunk.data;
    return out;
}

QByteArray FakeUploadSocket::framesJson() const
{
    // Null marks what does not apply. The hash depends on the size being set, which happens for
    // valid data frames.
    OJson list = OJson::array();
    for (const UploadSocketFrame &f : m_frames) {
        list.push_back(OJson{{"index", f.index},
                             {"connection", f.connection},
                             {"time", utf8(f.time.toString(Qt::ISODateWithMs))},
                             {"type", f.type.isEmpty() ? OJson() : OJson(utf8(f.type))},
                             {"sessionId", f.sessionId.isEmpty() ? OJson() : OJson(utf8(f.sessionId))},
                             {"chunkId", f.chunkId.isEmpty() ? OJson() : OJson(utf8(f.chunkId))},
                             {"bytes", f.bytes ? OJson(*f.bytes) : OJson()},
                             {"sha256", f.bytes ? OJson(f.sha256.toStdString()) : OJson()},
                             {"repeat", f.repeat},
                             {"sameAsFirst", f.sameAsFirst ? OJson(*f.sameAsFirst) : OJson()}});
    }
    return dump(list);
}

QByteArray FakeUploadSocket::sessionJson(const QString &id) const
{
    const std::optional<UploadSocketSession> s = session(id);
    if (!s)
        return {};
    OJson connections = OJson::array();
    for (const UploadSocketConnection &c : s->connections)
        connections.push_back(OJson{{"index", c.index}, {"query", utf8(c.query)}, {"status", c.status},
                                    {"silent", c.silent}, {"closedByFake", c.closedByFake}, {"open", c.open},
                                    {"answer", c.answer.isEmpty() ? OJson() : OJson(utf8(c.answer))}});
    OJson chunks = OJson::array();
    for (const UploadSocketChunk &c : s->chunks)
        chunks.push_back(OJson{{"chunkId", utf8(c.chunkId)}, {"bytes", c.data.size()},
                               {"sha256", QCryptographicHash::hash(c.data, QCryptographicHash::Sha256).toHex().toStdString()},
                               {"arrivals", c.arrivals}});
    OJson ends = OJson::array();
    // Each end message goes in as a string holding its raw JSON, not as a nested object.
    for (const QByteArray &end : s->ends)
        ends.push_back(end.toStdString());
    return dump(OJson{{"id", utf8(s->id)}, {"connections", std::move(connections)}, {"chunks", std::move(chunks)},
                      {"pauses", s->pauses}, {"cancelled", s->cancelled}, {"ends", std::move(ends)}});
}

std::optional<QString> FakeUploadSocket::applyFaultsJson(const QByteArray &body)
{
    const OJson j = OJson::parse(body.toStdString(), nullptr, false);
    if (!j.is_object())
        return QStringLiteral("faults need a JSON object");
    // Starts from the current faults, so keys left out keep their values. Changes are collected in
    // this copy and nothing is applied until the whole body has passed, so a bad key leaves the
    // faults untouched.
    UploadSocketFaults next = faults();
    const auto count = [&j](const char *key, int &into) -> bool {
        if (!j.contains(key))
            return true;
        // The upper limit is 86,400,000, one day in milliseconds, which fits an int. It holds for
        // the plain counters too.
        if (!j[key].is_number_integer() || j[key].get<qint64>() < 0 || j[key].get<qint64>() > 24 * 3600 * 1000)
            return false;
        into = j[key].get<int>();
        return true;
    };
    const auto text = [&j](const char *key, QString &into) -> bool {
        if (!j.contains(key))
            return true;
        // Null clears the text, which switches off replacementSessionId. For
        // knownSessionCreateReply it leads to a refusal, because an empty reply is not in the list
        // below.
        if (j[key].is_null()) {
            into.clear();
            return true;
        }
        if (!j[key].is_string())
            return false;
        into = QString::fromStdString(j[key].get<std::string>());
        return true;
    };
    bool ok = count("ackDelayMs", next.ackDelayMs) && count("closeAfterDataFrames", next.closeAfterDataFrames)
        && count("refuseOpens", next.refuseOpens) && count("refuseOpensForMs", next.refuseOpensForMs)
        && count("silentOpens", next.silentOpens) && text("replacementSessionId", next.replacementSessionId)
        && text("knownSessionCreateReply", next.knownSessionCreateReply);
    if (ok && j.contains("withholdAcks")) {
        ok = j["withholdAcks"].is_boolean();
        if (ok)
            next.withholdAcks = j["withholdAcks"].get<bool>();
    }
    bool closeAll = false;
    if (ok && j.contains("closeAllNow")) {
        ok = j["closeAllNow"].is_boolean();
        closeAll = ok && j["closeAllNow"].get<bool>();
    }
    static const QStringList replies{QStringLiteral("session_resumed"), QStringLiteral("session_created"),
                                     QStringLiteral("error")};
    if (!ok || !replies.contains(next.knownSessionCreateReply))
        return QStringLiteral("a fault of the wrong kind or out of range");
    // setFaults() starts a new window each time. When the body does not mention it, the old
    // deadline is put back so that it ends when first planned.
    const bool newWindow = j.contains("refuseOpensForMs");
    const QDeadlineTimer keptWindow = m_refuseUntil;
    setFaults(next);
    if (!newWindow)
        m_refuseUntil = keptWindow;
    // Closing comes after the new faults are in force, so clients that reconnect at once meet
    // them: with "refuseOpens" at 2 in the same body, their first two attempts get 503.
    if (closeAll)
        closeAllNow();
    return std::nullopt;
}

// Returns none for paths it does not know, leaving them to the caller, and 405 for a known path
// with the wrong method.
std::optional<Answer> FakeUploadSocket::inspect(const QByteArray &method, const QString &path, const QByteArray &body)
{
    if (!path.startsWith(kInspectionRoot))
        return std::nullopt;
    const QString rest = path.mid(kInspectionRoot.size());
    const Answer notAllowed = Answer::failure(405, R"({"detail":"Method Not Allowed"})");
    if (rest == QLatin1String("faults")) {
        if (method == "DELETE") {
            clearFaults();
            return Answer::json(R"({"cleared":true})");
        }
        if (method != "POST")
            return notAllowed;
        if (const std::optional<QString> error = applyFaultsJson(body))
            return badRequest(*error);
        return Answer::json(R"({"set":true})");
    }
    if (rest == QLatin1String("frames"))
        return method == "GET" ? Answer::json(framesJson()) : notAllowed;
    if (rest.startsWith(QLatin1String("sessions/"))) {
        // sizeof counts the closing null byte, hence the minus one: 9 characters are skipped.
        // "sessions/s1/audio" leaves "s1/audio", and the suffix is cut off below.
        QString id = rest.mid(int(sizeof("sessions/")) - 1);
        const bool wantsAudio = id.endsWith(QLatin1String("/audio"));
        if (wantsAudio)
            id.chop(int(sizeof("/audio")) - 1);
        if (method != "GET")
            return notAllowed;
        // An id with a slash left in it is answered with 404. One known just from a refused
        // upgrade passes, and its audio is then an empty body.
        if (id.isEmpty() || id.contains(QLatin1Char('/')) || !session(id))
            return Answer::failure(404, R"({"detail":"Not Found"})");
        if (wantsAudio) {
            Answer a = Answer::json(audio(id));
            a.contentType = "application/octet-stream";
            return a;
        }
        return Answer::json(sessionJson(id));
    }
    return std::nullopt;
}

} // namespace mirel::fake

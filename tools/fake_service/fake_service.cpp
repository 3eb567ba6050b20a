/*
 * Answers loopback HTTP requests from queued or fixed answers and records them for a test to
 * inspect. A request passes through the handler set in the constructor: inspection routes first,
 * then the log, the refresh and bearer checks, the route's queue, its own answer, the routers and
 * finally a 404. The chosen answer may wait for a gate and a delay, so the queue use it took stays
 * owed until it is written, and goes back if the client leaves first. Serial numbers give a
 * returned use its old place and keep cleared answers from coming back. Call start() before using
 * the URLs, which carry port 0 until then.
 */
#include "fake_service.h"
#include "fake_scripts.h"
#include "socket_front.h"
#include "upload_socket.h"
#include "transcript_socket.h"

#include <QCryptographicHash>

#include <algorithm>
#include <memory>
#include <utility>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocketServer>
#include <nlohmann/json.hpp>

namespace mirel::fake {

namespace {
QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}
// Key of the answer tables, such as "GET /meetings". The query is not part of it, and the
// comparison is case-sensitive, so methods must be in the upper case that methodName() yields.
QString routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + path;
}
} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    // When a header is repeated, the first one in the list wins.
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

namespace {

// The head now, then each step in its own time as one chunk; the closing chunk after the last.
void writeStreamed(const std::shared_ptr<QHttpServerResponder> &responder, const Answer &answer)
{
    // A QPointer turns null when the server deletes the socket, so a step that comes due later can
    // tell that the client has gone.
    QPointer<QTcpSocket> socket = responder->socket();
    responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
    responder->writeHeader("Content-Type", answer.contentType);
    responder->writeHeader("Transfer-Encoding", "chunked");
    responder->writeHeader("Cache-Control", "no-cache");
    // The empty body makes the responder end the head, so the client sees status and headers
    // before the first step is due. From here on the chunks are written straight to the socket.
    responder->writeBody(QByteArray());
    // Shared copy, because the steps run from timers after this function has returned and the
    // caller's Answer may be gone.
    auto steps = std::make_shared<std::vector<StreamStep>>(answer.stream);
    // The function that writes step i and schedules step i + 1. It holds itself only weakly, since
    // a strong pointer inside its own closure would be a cycle that is never freed; the pending
    // timer and the connection on the socket below hold the strong ones.
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [responder, socket, steps, weakNext = std::weak_ptr<std::function<void(size_t)>>(next)](size_t i) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (i == steps->size()) {
            socket->write("0\r\n\r\n");
            socket->flush();
            return;
        }
        // A cut step's own bytes are not written. What earlier steps wrote is flushed, then the
        // connection closes without the closing chunk, which is how the client can tell that the
        // body is unfinished.
        const StreamStep &step = (*steps)[i];
        if (step.cut) {
            socket->flush();
            socket->abort();
            return;
        }
        // A chunk is its size in hex, the bytes and a line end: 26 bytes go out as "1a", CRLF, the
        // data, CRLF. An empty step must write nothing, because a chunk of size 0 would end the
        // body; it serves only as a pause.
        if (!step.bytes.isEmpty()) {
            socket->write(QByteArray::number(step.bytes.size(), 16) + "\r\n" + step.bytes + "\r\n");
            socket->flush();
        }
        auto self = weakNext.lock();
        if (!self)
            return;
        // The wait belongs to the step that follows. After the last step it is 0, and the call
        // with i equal to the step count writes the closing chunk.
        const auto after = i + 1 < steps->size() ? (*steps)[i + 1].after : std::chrono::milliseconds(0);
        QTimer::singleShot(after, socket, [self, i] { (*self)(i + 1); });
    };
    // The chain keeps itself alive through the socket's lifetime.
    QObject::connect(socket, &QObject::destroyed, [next] {});
    // The steps must not be empty here; the caller checks that. With steps of 10 ms "ab" and 20 ms
    // "cd", "ab" goes out at about 10 ms, "cd" at about 30 ms, and the closing chunk right after
    // it.
    const auto first = steps->front().after;
    QTimer::singleShot(first, socket, [next] { (*next)(0); });
}

} // namespace

FakeService::FakeService(QObject *parent)
    : QObject(parent)
    , m_http(std::make_unique<QHttpServer>())
    , m_sockets(std::make_unique<QWebSocketServer>(QStringLiteral("mirel-fake"), QWebSocketServer::NonSecureMode))
    , m_front(std::make_unique<SocketFront>(*m_sockets))
{
    // Set as the route's own answer rather than queued, so clearAnswers() leaves it in place while
    // a test can still put a queued answer before it.
    serve("GET", QStringLiteral("/health"), Answer::json(R"({"status":"ok"})"));
    // No route is registered with the HTTP server here, so the missing handler receives every
    // request and the whole order of lookup is decided in this lambda.
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        RecordedRequest recorded{methodName(request.method()), request.url().path(), request.query(),
                                 request.headers(), request.body(), request.url().path(QUrl::FullyEncoded)};
        // Inspection comes before the recording, so reading the log does not add to it, and before
        // builtIn(), so it needs no token.
        std::optional<Answer> answer = inspection(recorded.method, recorded.path, recorded.query, recorded.body);
        if (!answer) {
            m_requests.append(recorded);
            emit requestReceived(recorded);
            answer = builtIn(recorded);
        }
        // The use of a queued answer this request took, until the answer goes out: a client that
        // leaves before then gives it back.
        auto owed = std::make_shared<std::optional<Queued>>();
        // The signal above is emitted before this lookup, so a directly connected slot can still
        // queue the answer for the very request it is told about.
        if (!answer) {
            if (auto taken = takeAnswer(recorded.method, recorded.path)) {
                answer = taken->answer;
                // Serial 0 marks an answer that used nothing up, so there is nothing to owe.
                if (taken->serial != 0)
                    *owed = std::move(*taken);
            }
        }
        if (!answer && m_router)
            answer = m_router(recorded);
        // Reached with an answer already found, the loop stops at once; otherwise the first router
        // to return one ends the search.
        for (const Router &router : m_routers) {
            if (answer)
                break;
            answer = router(recorded);
        }
        const Answer a = answer.value_or(Answer::failure(404, R"({"detail":"Not Found"})"));
        // The client may leave before a delayed or held answer is due: the server then deletes
        // its socket, which the responder would still write through.
        const QPointer<QTcpSocket> socket = responder.socket();
        const QString route = routeKey(recorded.method, recorded.path);
        // Runs from the disconnect signal and from respond(), whichever comes first. The exchange
        // empties the shared slot, so one use cannot be given back twice.
        const auto repay = [this, owed, route] {
            if (*owed)
                giveBack(route, *std::exchange(*owed, std::nullopt));
        };
        // Catches a client that leaves during the wait at once, instead of when the delay ends or
        // the gate opens, so its next attempt can already get the same answer.
        if (*owed && socket)
            connect(socket.data(), &QAbstractSocket::disconnected, this, repay);
        // The responder can only be moved, while the lambdas below are copied into timers and
        // connections; a shared pointer lets them all refer to the one responder.
        auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
        auto respond = [shared, socket, a, owed, repay] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                repay();
                return;
            }
            owed->reset(); // this client gets it
            // The use must be marked as spent before this abort: abort() emits disconnected, and
            // repay would otherwise put a dropped answer back in the queue.
            if (a.drop) {
                socket->abort();
                return;
            }
            if (!a.stream.empty()) {
                writeStreamed(shared, a);
                return;
            }
            // The single write() call below takes no extra headers, so here the head is written by
            // hand, with the Content-Length that tells the client where the body ends.
            if (!a.headers.isEmpty()) {
                shared->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(a.status));
                shared->writeHeader("Content-Type", a.contentType);
                shared->writeHeader("Content-Length", QByteArray::number(a.body.size()));
                for (const auto &[name, value] : a.headers)
                    shared->writeHeader(name, value);
                shared->writeBody(a.body);
                return;
            }
            shared->write(a.body, a.contentType, static_cast<QHttpServerResponder::StatusCode>(a.status));
        };
        // The delay starts when this runs, not when the request arrives: with a gate opened after
        // 200 ms and a delay of 50 ms, the answer goes out at about 250 ms.
        auto go = [this, respond, delay = a.delay] {
            if (delay.count() > 0)
                QTimer::singleShot(delay, this, respond);
            else
                respond();
        };
        // Single shot, because open() emits each time it is called and a second call must not
        // answer the same request again. The stored lambda holds the Answer, and with it the gate,
        // until then.
        if (a.gate && !a.gate->isOpen())
            connect(a.gate.get(), &AnswerGate::opened, this, go, Qt::SingleShotConnection);
        else
            go();
    });
    m_uploadSocket = std::make_unique<FakeUploadSocket>(*this);
    m_transcriptSocket = std::make_unique<FakeTranscriptSocket>(*this);
}

// Defined here because the header only forward-declares the types its unique pointers own, and
// deleting them needs the full definitions.
FakeService::~FakeService() = default;

bool FakeService::start()
{
    // Port 0 lets the system choose a free port; listen() returns it, or 0 on failure, which the
    // last line turns into false.
    m_httpPort = m_http->listen(QHostAddress::LocalHost, 0);
    if (!m_front->listen())
        return false;
    m_socketPort = m_front->port();
    return m_httpPort != 0;
}

QUrl FakeService::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort)); }
QUrl FakeService::socketUrl() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_socketPort)); }

void FakeService::addSocketRoute(SocketRoute route) { m_front->addRoute(std::move(route)); }

void FakeService::on(const QByteArray &method, const QString &path, Answer answer)
{
    // The serial is raised before use, so the first queued answer gets 1 and 0 stays free to mean
    // "nothing to give back".
    m_answers[routeKey(method, path)].append(Queued{std::move(answer), ++m_serial});
}

void FakeService::serve(const QByteArray &method, const QString &path, Answer answer)
{
    m_own.insert(routeKey(method, path), std::move(answer));
}

void FakeService::clearAnswers()
{
    m_answers.clear();
    // Uses still owed to waiting clients carry serials up to this one, and giveBack() discards
    // them. If the last serial is 5, an owed use of answer 4 is lost, while the next answer queued
    // gets 6 and is unaffected.
    m_clearedUpTo = m_serial;
}

void FakeService::clearAnswers(const QByteArray &method, const QString &path)
{
    const QString route = routeKey(method, path);
    m_answers.remove(route);
    m_routeClearedUpTo.insert(route, m_serial);
}

void FakeService::requireBearer(const QString &accessToken)
{
    m_bearer = true;
    m_accessToken = accessToken;
}

void FakeService::enableRefresh(const QString &refreshToken, bool rotate, const QString &expiresAt)
{
    m_refresh = true;
    m_rotate = rotate;
    m_refreshToken = refreshToken;
    m_expiresAt = expiresAt;
}

int FakeService::duplicateCount(const QByteArray &method, const QString &path) const
{
    int duplicates = 0;
    QList<QPair<QString, QByteArray>> seen;
    for (const auto &r : m_requests) {
        if (r.method != method || r.path != path)
            continue;
        // Three identical requests count as two duplicates. The query is compared as text, so the
        // same parameters in another order make a different request.
        const QPair<QString, QByteArray> key{r.query.toString(), r.body};
        if (seen.contains(key))
            ++duplicates;
        else
            seen.append(key);
    }
    return duplicates;
}

// Nothing returned means that the request may go on to the queue, the route's own answer and the
// routers.
std::optional<Answer> FakeService::builtIn(const RecordedRequest &request)
{
    const QString refreshPath = QStringLiteral("/authentication/refresh");
    if (request.path == refreshPath) {
        // A queued answer for the refresh route wins: returning nothing sends the handler on to
        // takeAnswer(). The test by key works because a route whose queue runs empty is removed
        // from the table.
        if (!m_refresh || m_answers.contains(routeKey(request.method, request.path)))
            return std::nullopt;
        // Refused attempts count too, and the count names the tokens: after one refusal, the first
        // success hands out "access-2".
        ++m_refreshCount;
        // Parsing without exceptions gives a discarded value for bad JSON, which is not an object
        // and so ends in the 401 below.
        const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
        const bool ok = body.is_object() && body.contains("refresh_token") && body["refresh_token"].is_string()
            && QString::fromStdString(body["refresh_token"].get<std::string>()) == m_refreshToken;
        if (!ok)
            return Answer::failure(401, R"({"detail":"Invalid refresh token"})");
        // The bearer check compares with this member, so the previous access token is refused from
        // now on.
        m_accessToken = QStringLiteral("access-%1").arg(m_refreshCount);
        nlohmann::ordered_json answer{{"access_token", m_accessToken.toStdString()}, {"token_type", "bearer"},
                                      {"access_token_expires_at", m_expiresAt.toStdString()}};
        if (m_rotate) {
            m_refreshToken = QStringLiteral("refresh-%1").arg(m_refreshCount);
            answer["refresh_token"] = m_refreshToken.toStdString();
        }
        return Answer::json(QByteArray::fromStdString(answer.dump()));
    }
    const auto isPublic = [&request](const RequestFilter &filter) { return filter(request); };
    if (m_bearer && request.path != QLatin1String("/health") && std::none_of(m_public.begin(), m_public.end(), isPublic)
        && request.header("Authorization") != "Bearer " + m_accessToken.toUtf8())
        return Answer::failure(401, R"({"detail":"Not authenticated"})");
    return std::nullopt;
}

namespace {
using OJson = nlohmann::ordered_json;

std::string utf8(const QString &text) { return text.toStdString(); }

OJson requestJson(const RecordedRequest &r)
{
    OJson query = OJson::object();
    // For a=1&a=2&a=3 the value grows from "1" to ["1","2"] to ["1","2","3"]; a key given once
    // stays a plain text.
    for (const auto &[key, value] : r.query.queryItems(QUrl::FullyDecoded)) {
        const std::string k = utf8(key);
        if (!query.contains(k))
            query[k] = utf8(value);
        else if (query[k].is_array())
            query[k].push_back(utf8(value));
        else
            query[k] = OJson::array({query[k], utf8(value)});
    }
    OJson headers = OJson::object();
    for (const auto &[name, value] : r.headers)
        headers[name.toStdString()] = value.toStdString();
    OJson body;
    if (!r.body.isEmpty()) {
        body = OJson::parse(r.body.toStdString(), nullptr, false);
        // Not JSON, so it is logged as text. The way through QString replaces invalid UTF-8 bytes,
        // on which dump() would throw.
        if (body.is_discarded())
            body = QString::fromUtf8(r.body).toStdString();
    }
    OJson out{{"method", r.method.toStdString()}, {"path", utf8(r.path)}, {"rawPath", utf8(r.rawPath)},
              {"query", std::move(query)},
              {"headers", std::move(headers)}, {"body", std::move(body)}};
    const QList<MultipartPart> parts = multipartParts(r);
    if (!parts.isEmpty()) {
        OJson list = OJson::array();
        for (const MultipartPart &part : parts) {
            OJson item{{"name", part.name.toStdString()},
                       {"fileName", part.fileName ? OJson(QString::fromUtf8(*part.fileName).toStdString()) : OJson()},
                       {"contentType", part.contentType.toStdString()},
                       {"size", part.body.size()},
                       {"sha256", QCryptographicHash::hash(part.body, QCryptographicHash::Sha256).toHex().toStdString()}};
            // Only fields carry their text; a file is identified by its size and hash, which keeps
            // its bytes out of the log.
            if (!part.fileName)
                item["text"] = QString::fromUtf8(part.body).toStdString();
            list.push_back(std::move(item));
        }
        out["parts"] = std::move(list);
    }
    return out;
}

Answer refused(const std::string &detail) { return Answer::failure(400, QByteArray::fromStdString(OJson{{"detail", detail}}.dump())); }
} // namespace

QByteArray FakeService::requestLogJson() const
{
    OJson log = OJson::array();
    for (const auto &r : m_requests)
        log.push_back(requestJson(r));
    return QByteArray::fromStdString(log.dump());
}

std::optional<Answer> FakeService::inspection(const QByteArray &method, const QString &path, const QUrlQuery &query,
                                              const QByteArray &body)
{
    if (path == QLatin1String("/_fake/requests")) {
        if (method == "GET")
            return Answer::json(requestLogJson());
        if (method == "DELETE") {
            m_requests.clear();
            return Answer::json(R"({"cleared":true})");
        }
        return Answer::failure(405, R"({"detail":"Method Not Allowed"})");
    }
    if (path == QLatin1String("/_fake/answers")) {
        if (method != "POST")
            return Answer::failure(405, R"({"detail":"Method Not Allowed"})");
        const OJson j = OJson::parse(body.toStdString(), nullptr, false);
        if (!j.is_object() || !j.contains("method") || !j["method"].is_string() || !j.contains("path")
            || !j["path"].is_string())
            return refused("an answer needs \"method\" and \"path\" texts");
        Answer a;
        // The typed reads below throw when a value has the wrong JSON type, such as a text for
        // "status"; the catch turns that into a 400 with the library's message.
        try {
            a.status = j.value("status", 200);
            if (j.contains("body"))
                a.body = j["body"].is_string() ? QByteArray::fromStdString(j["body"].get<std::string>())
                                               : QByteArray::fromStdString(j["body"].dump());
            else
                a.body = "{}";
            if (j.contains("contentType"))
                a.contentType = QByteArray::fromStdString(j["contentType"].get<std::string>());
            // Read after "body" and "contentType", so a fixture replaces both.
            if (j.contains("fixture")) {
                const auto fixture = m_fixtures.constFind(QString::fromStdString(j["fixture"].get<std::string>()));
                if (fixture == m_fixtures.cend())
                    return refused("no such fixture");
                a.body = fixture->body;
                a.contentType = fixture->contentType;
            }
            a.delay = std::chrono::milliseconds(j.value("delayMs", 0));
            a.drop = j.value("drop", false);
            a.times = j.value("times", -1);
        } catch (const std::exception &e) {
            return refused(e.what());
        }
        // A times of 0 has to be refused, because takeAnswer() treats everything that is not
        // positive as "always".
        if (a.status < 100 || a.status > 599 || a.times == 0 || a.delay.count() < 0)
            return refused("status, times or delayMs out of range");
        // Upper case, so that "get" in the request matches the key built from methodName().
        on(QByteArray::fromStdString(j["method"].get<std::string>()).toUpper(),
           QString::fromStdString(j["path"].get<std::string>()), a);
        return Answer::json(R"({"queued":true})");
    }
    // The prefix belongs to inspection entirely: an unknown path ends in a 404 here and does not
    // reach the log or the canned answers.
    if (path.startsWith(QLatin1String("/_fake/"))) {
        for (const Inspection &inspect : m_inspections)
            if (auto answer = inspect(method, path, query, body))
                return answer;
        return Answer::failure(404, R"({"detail":"Not Found"})");
    }
    return std::nullopt;
}

QList<RecordedRequest> FakeService::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.path == path)
            out << r;
    return out;
}

QList<RecordedRequest> FakeService::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (r.method == method && r.path == path)
            out << r;
    return out;
}

// Takes one use from the front of the route's queue. With A for 2 requests and then B for always,
// requests one and two get A, and every later one gets B.
std::optional<FakeService::Queued> FakeService::takeAnswer(const QByteArray &method, const QString &path)
{
    const QString route = routeKey(method, path);
    auto it = m_answers.find(route);
    if (it == m_answers.end()) {
        const auto own = m_own.constFind(route);
        if (own == m_own.cend())
            return std::nullopt;
        return Queued{*own, 0};
    }
    Queued &front = it->first();
    // Copied before the countdown, so the copy's times still includes the use being taken, and it
    // stays valid when the entry is removed.
    Queued taken = front;
    bool used = true;
    if (front.answer.times > 0) {
        if (--front.answer.times == 0)
            it->removeFirst();
    } else if (it->size() > 1) {
        it->removeFirst(); // an answer for always, with others queued after it: used once
    } else {
        used = false;      // the last one, answering always: nothing is used up
    }
    // An empty list must not stay: first() above needs an entry, builtIn() reads the key's
    // presence as "an answer is queued", and the route's own answer is found only when the key is
    // absent.
    if (it->isEmpty())
        m_answers.erase(it);
    if (!used)
        taken.serial = 0;
    return taken;
}

void FakeService::giveBack(const QString &route, Queued taken)
{
    // A route that was never cleared reads as 0, which is below every serial handed out by on().
    if (taken.serial <= m_clearedUpTo || taken.serial <= m_routeClearedUpTo.value(route))
        return; // cleared meanwhile
    // Creates the list anew when the last use had removed the route; the insert below then fills
    // it.
    QList<Queued> &queue = m_answers[route];
    // With an answer for 2 requests, both taken by clients that leave, the first return finds no
    // entry and puts it back with times 1; the second finds it by serial and raises that to 2.
    for (Queued &queued : queue) {
        if (queued.serial == taken.serial) {
            if (queued.answer.times > 0)
                ++queued.answer.times;
            return;
        }
    }
    // Its last use was taken: back into its place in the queue, for one more request.
    taken.answer.times = taken.answer.times < 0 ? -1 : 1;
    // The queue is ordered by serial, so the use goes before the first later one: 5 returns
    // between 3 and 7, and the answers keep the order in which they were queued.
    const auto at = std::find_if(queue.begin(), queue.end(),
                                 [&taken](const Queued &queued) { return queued.serial > taken.serial; });
    queue.insert(at, std::move(taken));
}

} // namespace mirel::fake

#pragma once
// A fake of the meeting-intelligence service for integration tests, on loopback only.
//
// REST goes through Qt's HTTP server: every request is recorded (method, path, query, headers,
// body) and answered from a table of canned answers keyed by method and path, else from the
// route's own answer (serve(): GET /health answers {"status":"ok"}); unknown routes answer 404. Each answer can be told to fail (any status), to be delayed, or to be dropped (the
// connection is closed without an answer). Sockets have a port of their own: a TCP front reads
// each upgrade request and either refuses it with an HTTP status or hands it to a
// QWebSocketServer; routes for socket paths join with addSocketRoute (others answer 404). The
// recording upload socket (/audio/stream/ws, upload_socket.h) is always there.
//
// Inspection routes, for tools and tests outside the process (never recorded, no bearer check):
//   GET    /_fake/requests  the request log as a JSON array of {"method", "path", "rawPath", "query" (object;
//                           a repeated key gives a list), "headers" (object), "body" (the JSON
//                           value, the text when it is not JSON, null when empty), and for a
//                           multipart body "parts" in order: {"name", "fileName" (null for a
//                           field), "contentType", "size", "sha256" (hex), "text" (fields only)}}
//   DELETE /_fake/requests  empties the log
//   POST   /_fake/answers   {"method", "path", "status" (200), "body" (a JSON text is sent as its
//                           text, any other value as JSON), "contentType", "delayMs" (0), "drop"
//                           (false), "times" (-1)} queues an answer exactly as on() does

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <vector>
#include <memory>
#include <optional>

class QHttpServer;
class QHttpServerRequest;
class QWebSocketServer;

namespace mirel::fake {

class FakeUploadSocket;
class FakeTranscriptSocket;
class SocketFront;
struct SocketRoute;

struct RecordedRequest {
    QByteArray method;   // "GET", "POST", ...
    QString path;        // without the query, percent escapes decoded
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString rawPath;     // the path as sent, percent escapes kept ("/meetings/a%2Fb")

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
};

// One piece of a streamed body: written `after` the previous one (or after the head). `cut`
// closes the connection there instead, leaving the body unfinished.
struct StreamStep {
    std::chrono::milliseconds after{0};
    QByteArray bytes;
    bool cut = false;
};

// Holds the answers that carry it until a test opens it: for a test that needs an answer to come
// after something else happened, whatever the machine's pace (a delay would only make it likely).
class AnswerGate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    void open()
    {
        m_open = true;
        emit opened();
    }
signals:
    void opened();

private:
    bool m_open = false;
};

struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::chrono::milliseconds delay{0};
    bool drop = false; // close the connection without answering
    int times = -1;    // how many requests it answers before the next answer for the route; -1: always
    // Not empty: the head goes out (after `delay`) and then the body piece by piece, chunked, in
    // the steps' own time; `body` is not used.
    std::vector<StreamStep> stream;
    // Extra response headers (Accept-Ranges, Content-Range, ...), written after Content-Type.
    QList<QPair<QByteArray, QByteArray>> headers;
    // Set and not open: the answer waits for the gate to open (then for `delay`).
    std::shared_ptr<AnswerGate> gate;

    static Answer json(const QByteArray &body, int status = 200) { return withBody(status, body); }
    static Answer failure(int status, const QByteArray &body = "{}") { return withBody(status, body); }
    static Answer dropped() { Answer a; a.drop = true; return a; }
    static Answer withBody(int status, const QByteArray &body)
    {
        Answer a;
        a.status = status;
        a.body = body;
        return a;
    }
    static Answer streamed(std::vector<StreamStep> steps, int status = 200,
                           const QByteArray &contentType = "application/x-ndjson")
    {
        Answer a;
        a.status = status;
        a.contentType = contentType;
        a.stream = std::move(steps);
        return a;
    }
};

class FakeService : public QObject {
    Q_OBJECT
public:
    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    // Listens on 127.0.0.1 with ports chosen by the system. False when either server fails.
    bool start();
    quint16 httpPort() const { return m_httpPort; }
    quint16 socketPort() const { return m_socketPort; }
    QUrl baseUrl() const;       // http://127.0.0.1:<port>
    QUrl socketUrl() const;     // ws://127.0.0.1:<port>
    QWebSocketServer *socketServer() const { return m_sockets.get(); }
    // A socket path served on socketUrl(): its gate may refuse the upgrade with an HTTP answer.
    void addSocketRoute(SocketRoute route);
    // The recording upload socket at socketUrl() + "/audio/stream/ws".
    FakeUploadSocket &uploadSocket() const { return *m_uploadSocket; }
    // The live-transcript socket at socketUrl() + "/meetings/transcript/ws".
    FakeTranscriptSocket &transcriptSocket() const { return *m_transcriptSocket; }

    // Queues `answer` for `method` and `path`. Answers queued for one route are used in order;
    // the last one keeps answering unless its `times` ran out. A use counts only once the answer
    // went out: a client that leaves before a delayed or held answer is written gives that use
    // back.
    void on(const QByteArray &method, const QString &path, Answer answer);
    // The route's own answer (replacing an earlier one): what it answers whenever no queued answer
    // is left. Queued answers come first and never remove it; clearAnswers() leaves it.
    void serve(const QByteArray &method, const QString &path, Answer answer);
    void clearAnswers();
    // A named answer that POST /_fake/answers can queue with {"fixture": name} in place of a
    // body (its status, delay, drop and times still come from the request).
    void addFixture(const QString &name, Answer answer) { m_fixtures.insert(name, std::move(answer)); }
    void clearAnswers(const QByteArray &method, const QString &path); // that route's only
    // Answers computed from the request, asked when no canned answer is queued for the route
    // (before the 404). Nothing from the router means 404.
    using Router = std::function<std::optional<Answer>(const RecordedRequest &request)>;
    void setRouter(Router router) { m_router = std::move(router); }
    // Further routers, asked in the order added after the one above (so canned answers still
    // come first): how the upload socket's and the log storage's routes join any service.
    void addRouter(Router router) { m_routers.push_back(std::move(router)); }
    // Inspection routes under /_fake/<prefix...>: asked, in the order added, for a /_fake/ path
    // none of the built-in ones knows, before its 404. Not logged among the requests.
    using Inspection = std::function<std::optional<Answer>(const QByteArray &method, const QString &path,
                                                           const QUrlQuery &query, const QByteArray &body)>;
    void addInspection(Inspection inspection) { m_inspections.push_back(std::move(inspection)); }

    // Bearer check: once on, every route except /health and the refresh route answers 401
    // {"detail":"Not authenticated"} unless it carries "Bearer <the current access token>".
    void requireBearer(const QString &accessToken);
    QString accessToken() const { return m_accessToken; }
    bool bearerRequired() const { return m_bearer; }
    // Requests the bearer check lets through: each filter added lets some through (the account
    // routes that need no sign-in, public files such as pictures). Answers queued with on() for
    // them are given without the check.
    using RequestFilter = std::function<bool(const RecordedRequest &request)>;
    void allowWithoutBearer(RequestFilter isPublic) { m_public.push_back(std::move(isPublic)); }
    void allowWithoutBearer(const QString &path)
    {
        allowWithoutBearer([path](const RecordedRequest &request) { return request.path == path; });
    }
    // POST /authentication/refresh: accepts the current refresh token and answers a new access
    // token (and, with rotation, a new refresh token that replaces the old one). Answers queued
    // with on() for the route take precedence.
    void enableRefresh(const QString &refreshToken, bool rotate, const QString &expiresAt = QStringLiteral("2099-01-01T00:00:00"));
    QString refreshToken() const { return m_refreshToken; }
    int refreshCount() const { return m_refreshCount; }
    // How many requests repeated an earlier one exactly (same method, path, query and body).
    int duplicateCount(const QByteArray &method, const QString &path) const;

    const QList<RecordedRequest> &requests() const { return m_requests; }
    // The request log in the form GET /_fake/requests answers.
    QByteArray requestLogJson() const;
    QList<RecordedRequest> requestsTo(const QString &path) const;
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const mirel::fake::RecordedRequest &request);

private:
    // One use of an answer of a route's queue, or its own answer (serial 0, nothing to give back).
    struct Queued {
        Answer answer;
        quint64 serial = 0;
    };
    std::optional<Queued> takeAnswer(const QByteArray &method, const QString &path);
    void giveBack(const QString &route, Queued taken);
    std::optional<Answer> inspection(const QByteArray &method, const QString &path, const QUrlQuery &query,
                                     const QByteArray &body);
    std::unique_ptr<QHttpServer> m_http;
    std::unique_ptr<QWebSocketServer> m_sockets;
    std::unique_ptr<SocketFront> m_front;
    std::unique_ptr<FakeUploadSocket> m_uploadSocket;
    std::unique_ptr<FakeTranscriptSocket> m_transcriptSocket;
    quint16 m_httpPort = 0;
    quint16 m_socketPort = 0;
    std::optional<Answer> builtIn(const RecordedRequest &request);
    QHash<QString, QList<Queued>> m_answers;
    QHash<QString, Answer> m_own;
    quint64 m_serial = 0;                    // of the last answer queued
    quint64 m_clearedUpTo = 0;               // clearAnswers(): nothing up to it comes back
    QHash<QString, quint64> m_routeClearedUpTo;
    QHash<QString, Answer> m_fixtures;
    Router m_router;
    std::vector<Router> m_routers;
    std::vector<Inspection> m_inspections;
    bool m_bearer = false;
    std::vector<RequestFilter> m_public;
    QString m_accessToken;
    bool m_refresh = false;
    bool m_rotate = false;
    QString m_refreshToken;
    QString m_expiresAt;
    int m_refreshCount = 0;
    QList<RecordedRequest> m_requests;
};

} // namespace mirel::fake

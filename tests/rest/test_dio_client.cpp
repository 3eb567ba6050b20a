// The second REST client against the fake service over loopback: the failure table, requests on
// the wire, decoding, time-outs without retries, the 401 refresh-and-retry that never loops and
// shares the first client's refresh, the offline cache shared with the first client, the
// failed-call analytics and a log free of secrets.
#include "data/network/dio_api_client.h"
#include "ground/utils/uri_components.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "tools/fake_service/fake_scripts.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;
using fake::Answer;
using fake::FakeService;
using test::await;

namespace {

// One second client (and the first client it shares refresh and cache with) on a fresh fake service.
struct Rig {
    // Members are built from top to bottom and destroyed in reverse. The folder must exist before
    // `cache` takes its path, and the client and interceptors must go before the objects they were
    // given.
    QTemporaryDir dir;
    FakeService service;
    test::ManualClock clock;
    // Shared by both clients: a token saved here is what either one reads for its next request.
    InMemoryTokenStore tokens;
    FakeConnectivity connectivity;
    AppCacheManager cache;
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    // Held by pointer because the constructor can build it just after the service has started and
    // its address is known.
    std::unique_ptr<RestCommon> rest;
    HttpClient dio;
    std::unique_ptr<AuthInterceptor> auth;
    LoggingInterceptor logging;
    std::unique_ptr<CacheInterceptor> cacheInterceptor;
    AnalyticsInterceptor analyticsInterceptor{analytics};
    std::unique_ptr<DioApiClient> client;

    // Start order matters: the service first, as its address goes into the configuration; then the
    // first client, which the auth interceptor needs; then the second client with its
    // interceptors. The token comes last, matching the bearer the service is told to require.
    explicit Rig(DioTimeouts timeouts = {2000ms, 2000ms})
        : cache(dir.filePath("ApiResponsesCache"), clock)
    {
        // QVERIFY would merely leave the constructor and let the test run on with a half-built
        // rig, so the process is stopped instead.
        if (!service.start())
            qFatal("fake service did not start");
        const auto config = AppConfiguration::fromValues(service.baseUrl().toString());
        rest = std::make_unique<RestCommon>(config, tokens, cache, connectivity, clock,
                                            RestTimings{2000ms, 3, 200ms, 2000ms});
        auth = std::make_unique<AuthInterceptor>(dio, tokens, *rest);
        cacheInterceptor = std::make_unique<CacheInterceptor>(cache, connectivity);
        // The list runs in the same order that test_dependencies.cpp expects from the
        // registration: auth, logging, cache, analytics.
        client = std::make_unique<DioApiClient>(
            dio, QList<Interceptor *>{auth.get(), &logging, cacheInterceptor.get(), &analyticsInterceptor}, config,
            cache, connectivity, timeouts);
        StoredToken t;
        t.accessToken = "access-0";
        t.refreshToken = "refresh-0";
        // A distant expiry keeps the first client from refreshing before it sends. A test that
        // wants that refresh clears the field.
        t.accessTokenExpiresAt = "2099-01-01T00:00:00";
        tokens.saveToken(t);
        service.requireBearer("access-0");
    }
    // The cast holds because `analytics` is created above with a LocalAnalyticsSink; another sink
    // type there would make it undefined behaviour.
    LocalAnalyticsSink &sink() { return static_cast<LocalAnalyticsSink &>(analytics.sink()); }
    // Gives the full URL under which the cache files an answer. The path needs its leading slash
    // here, even where the request itself was written without one.
    QString url(const QString &pathAndQuery) const { return service.baseUrl().toString() + pathAndQuery; }
    // Swaps the access token alone. The refresh token and distant expiry stay, so the request goes
    // out and it takes the service's 401 to start a refresh.
    void staleToken()
    {
        StoredToken t = *tokens.token();
        t.accessToken = "stale";
        tokens.saveToken(t);
    }
};

// Handed to messageOr(); the rows expecting it back are those whose message is just a stock
// sentence for the case.
const QString kScreenText = QStringLiteral("The screen's own text");

} // namespace

// Apart from the mapping table, the tests build a Rig, script answers with service.on(), await
// calls and compare up to three sides: the result handed to the caller, the requests that reached
// the service, and what is left in the token store, cache and analytics sink.
class DioClientTest : public QObject {
    Q_OBJECT
private slots:
    void mapDioExceptionTable_data()
    {
        QTest::addColumn<int>("errorKind");  // HttpErrorKind
        QTest::addColumn<int>("status");     // 0: no answer
        QTest::addColumn<QByteArray>("body"); // JSON text of the decoded body; empty: none
        QTest::addColumn<QString>("clientMessage");
        QTest::addColumn<QString>("exceptionKind");
        QTest::addColumn<QString>("message");
        // What a screen with its own text for the case shows: the service's text, or its own when
        // the message is only the client's text for the status.
        QTest::addColumn<QString>("shown");

        // Error kinds travel as int columns and are cast back in the test, which spares declaring
        // the enum as a metatype.
        const int bad = int(HttpErrorKind::badResponse);
        // The client's text "x" must not come through here; the bad certificate row shows the case
        // where that text is kept.
        QTest::newRow("connect time-out") << int(HttpErrorKind::connectionTimeout) << 0 << QByteArray() << "x" << "NetworkException" << "No internet connection" << "No internet connection";
        QTest::newRow("send time-out: the service, not the connection") << int(HttpErrorKind::sendTimeout) << 0 << QByteArray() << "x" << "NetworkException" << "The service did not answer in time" << "The service did not answer in time";
        QTest::newRow("receive time-out: the service, not the connection") << int(HttpErrorKind::receiveTimeout) << 0 << QByteArray() << "x" << "NetworkException" << "The service did not answer in time" << "The service did not answer in time";
        QTest::newRow("connection error") << int(HttpErrorKind::connectionError) << 0 << QByteArray() << "refused" << "NetworkException" << "No internet connection" << "No internet connection";
        QTest::newRow("cancelled") << int(HttpErrorKind::cancel) << 0 << QByteArray() << "x" << "UnknownException" << "Request cancelled" << "Request cancelled";
        QTest::newRow("bad certificate keeps the client's text") << int(HttpErrorKind::badCertificate) << 0 << QByteArray() << "certificate expired" << "UnknownException" << "certificate expired" << "certificate expired";
        // An empty client text counts as none, so the stock sentence is used and a screen's own
        // text takes precedence over it.
        QTest::newRow("unknown without text") << int(HttpErrorKind::unknown) << 0 << QByteArray() << "" << "UnknownException" << "Unknown error occurred" << kScreenText;
        // Here `detail` is a list of objects, and the message is taken from the entry's `msg`.
        QTest::newRow("422 detail msg") << bad << 422 << QByteArray(R"({"detail":[{"loc":["body"],"msg":"field required"}]})") << "" << "BadRequestException" << "field required" << "field required";
        QTest::newRow("500 without message") << bad << 500 << QByteArray(R"({"trace":1})") << "" << "ServerException" << "Server error occurred" << kScreenText;
        // The inner quotes belong to the data: the decoded body is a JSON string and not an
        // object.
        QTest::newRow("503 text body") << bad << 503 << QByteArray(R"("Service down")") << "" << "ServerException" << "Service down" << "Service down";
        // A blank text body counts as no message, unlike the blank `message` field further down,
        // which is kept as it is.
        QTest::newRow("502 blank text") << bad << 502 << QByteArray(R"("  ")") << "" << "ServerException" << "Server error occurred" << kScreenText;
        QTest::newRow("403 fallback") << bad << 403 << QByteArray(R"({})") << "" << "UnauthorisedException" << "Unauthorized access" << kScreenText;
        QTest::newRow("403 with message") << bad << 403 << QByteArray(R"({"message":"Plan expired"})") << "" << "UnauthorisedException" << "Plan expired" << "Plan expired";
        QTest::newRow("401 detail") << bad << 401 << QByteArray(R"({"detail":"Not authenticated"})") << "" << "UnauthorisedException" << "Not authenticated" << "Not authenticated";
        QTest::newRow("404 error key") << bad << 404 << QByteArray(R"({"error":"No such meeting"})") << "" << "BadRequestException" << "No such meeting" << "No such meeting";
        QTest::newRow("numeric message") << bad << 400 << QByteArray(R"({"message":42})") << "" << "BadRequestException" << "42" << "42";
        QTest::newRow("blank message beats fallback") << bad << 400 << QByteArray(R"({"message":"  "})") << "" << "BadRequestException" << "  " << "  ";
        QTest::newRow("null message, detail used") << bad << 409 << QByteArray(R"({"message":null,"detail":"Exists"})") << "" << "BadRequestException" << "Exists" << "Exists";
        // The first non-null key wins even when it holds an object, which is written out without
        // quotes; `detail` is then not consulted.
        QTest::newRow("object message as text") << bad << 400 << QByteArray(R"({"message":{"a":1},"detail":"unused"})") << "" << "BadRequestException" << "{a: 1}" << "{a: 1}";
        // An array has no keys to look up, so the stock sentence for a 400 applies.
        QTest::newRow("array body") << bad << 400 << QByteArray(R"([1,2])") << "" << "BadRequestException" << "Bad request" << kScreenText;
        QTest::newRow("status below 400") << bad << 304 << QByteArray(R"({})") << "" << "UnknownException" << "Unknown error occurred" << kScreenText;
    }
    void mapDioExceptionTable()
    {
        QFETCH(int, errorKind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, clientMessage);
        QFETCH(QString, exceptionKind);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        HttpError error;
        error.kind = HttpErrorKind(errorKind);
        error.message = clientMessage;
        // Status 0 leaves error.response unset. Parsing stays inside this branch because the rows
        // without an answer have an empty body, which is not JSON.
        if (status) {
            HttpResponse r;
            r.statusCode = status;
            r.data = Json::parse(body.toStdString());
            error.response = r;
        }
        const ApiException e = mapDioException(error);
        QCOMPARE(QString::fromLatin1(e.kindName()), exceptionKind);
        QCOMPARE(e.message(), message);
        QCOMPARE(e.toString(), message);
        QCOMPARE(e.messageOr(kScreenText), shown);
        // Status and decoded body accompany the exception just when the service answered; the
        // other kinds must carry neither.
        if (status && error.kind == HttpErrorKind::badResponse) {
            QCOMPARE(e.statusCode(), std::optional<int>(status));
            QVERIFY(e.data() == std::optional<Json>(Json::parse(body.toStdString())));
        } else {
            QVERIFY(!e.statusCode() && !e.data());
        }
    }

    // Sends seven requests through the verbs of the client, with DELETE both without and with a
    // body, then compares what the service recorded, in order.
    void requestsOnTheWire()
    {
        Rig rig;
        // The space is written plainly because the service records the decoded path; r[0].path
        // below shows the same form.
        rig.service.on("GET", "/documents/space/s 1", Answer::json("[]"));
        rig.service.on("GET", "/meetings/recent", Answer::json("[]"));
        rig.service.on("POST", "/spaces/", Answer::json(R"({"id":"s2"})"));
        rig.service.on("PUT", "/spaces/s2", Answer::json("{}"));
        rig.service.on("PATCH", "/spaces/s2", Answer::json("{}"));
        rig.service.on("DELETE", "/spaces/s2", Answer::json("{}"));
        QVERIFY(await(rig.client->get(RestCommon::fetchFilesBySpaceId("s 1"))).isSuccess());
        QVERIFY(await(rig.client->get(RestCommon::fetchRecentMeetingFromSpace("a&b", 2), {}, {{"q", "x y"}})).isSuccess());
        QVERIFY(await(rig.client->post("spaces/", Json{{"name", "Team"}})).isSuccess());
        QVERIFY(await(rig.client->put("/spaces/s2", Json{{"name", "T2"}})).isSuccess());
        QVERIFY(await(rig.client->patch("/spaces/s2", Json{{"n", 1}})).isSuccess());
        QVERIFY(await(rig.client->delete_("/spaces/s2")).isSuccess());
        QVERIFY(await(rig.client->delete_("/spaces/s2", {}, Json{{"force", true}})).isSuccess());

        const auto &r = rig.service.requests();
        QCOMPARE(r.size(), 7);
        // Both path styles land directly under the root; a path's own query is kept.
        QCOMPARE(r[0].path, QString("/documents/space/s 1"));
        QCOMPARE(r[1].path, QString("/meetings/recent"));
        // The path's own query comes first and the separate parameters follow. The & inside the id
        // a&b arrives as %26, so it cannot start a new parameter, and the space in "x y" arrives
        // as +.
        QCOMPARE(r[1].query.toString(QUrl::FullyEncoded), QString("page=2&limit=20&space_id=a%26b&q=x+y"));
        QCOMPARE(r[2].body, QByteArray(R"({"name":"Team"})"));
        QCOMPARE(r[3].method, QByteArray("PUT"));
        QCOMPARE(r[4].method, QByteArray("PATCH"));
        QCOMPARE(r[5].body, QByteArray());
        QCOMPARE(r[6].body, QByteArray(R"({"force":true})"));
        // The headers are expected on the requests without a body as well.
        for (const auto &req : r) {
            QCOMPARE(req.header("Authorization"), QByteArray("Bearer access-0"));
            QCOMPARE(req.header("accept"), QByteArray("application/json"));
            QCOMPARE(req.header("Content-Type"), QByteArray("application/json"));
        }
    }

    // A path in which an id did not stay one segment ("." or ".." however encoded, an empty one
    // between two others) is refused unsent: Qt would send "%2E" as "." and the service would
    // see another route. Closing and leading slashes and dots inside an id are ordinary.
    void pathsThatLeaveTheirRouteAreRefusedUnsent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        QTest::newRow("encoded dot") << "/meetings/%2E" << true;
        QTest::newRow("encoded dot dot, mixed case") << "/spaces/%2e%2E/meetings" << true;
        QTest::newRow("plain dot dot") << "/meetings/../x" << true;
        QTest::newRow("empty id between segments") << "/spaces//meetings" << true;
        // The dot segment is followed by a query, so the check has to separate the path from the ?
        // before judging its segments.
        QTest::newRow("step before a query") << "/insights/%2E?x=1" << true;
        QTest::newRow("dots inside an id") << "/meetings/a.b..c" << false;
        QTest::newRow("closing slash") << "/spaces/" << false;
        // An encoded slash does not divide the path, so a%2Fb is still one segment.
        QTest::newRow("encoded slash inside an id") << "/meetings/a%2Fb" << false;
    }
    void pathsThatLeaveTheirRouteAreRefusedUnsent()
    {
        QFETCH(QString, path);
        QFETCH(bool, refused);
        Rig rig;
        // No answer is scripted for these paths, so the accepted rows check just that the request
        // arrived and leave its result alone.
        const auto result = await(rig.client->delete_(path));
        if (refused) {
            QVERIFY(result.failure());
            QCOMPARE(result.failure()->exception.message(), unusableIdMessage());
            // An empty request list shows that the refusal happened before anything was sent.
            QVERIFY(rig.service.requests().isEmpty());
        } else {
            QCOMPARE(rig.service.requests().size(), 1);
        }
    }

    void upload()
    {
        Rig rig;
        fake::acceptMultipart(rig.service, "/documents/upload");
        // Chosen to strain the multipart framing: the name contains double quotes, and the bytes
        // contain line ends and a line that begins like a boundary.
        UploadFile file{"notes \"v2\".pdf", QByteArray("%PDF-1.4\r\n--x\r\n"), QString("application/pdf")};
        const auto result = await(rig.client->upload<Json>("documents/upload", {}, file, {{"space_id", "s1"}, {"title", "Q3"}}));
        QVERIFY(result.isSuccess());
        const auto req = rig.service.requestsTo("/documents/upload").value(0);
        QVERIFY(req.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(req.header("Authorization"), QByteArray("Bearer access-0"));
        const auto parts = fake::multipartParts(req);
        // Two form fields followed by the file; the checks below rely on that order.
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0].name, QByteArray("space_id"));
        QCOMPARE(parts[0].body, QByteArray("s1"));
        QCOMPARE(parts[1].name, QByteArray("title"));
        QCOMPARE(parts[2].name, QByteArray("file"));
        // The quotes arrive as %22, since a bare one would end the quoted file name in the part's
        // header early.
        QCOMPARE(parts[2].fileName, std::optional<QByteArray>("notes %22v2%22.pdf"));
        QCOMPARE(parts[2].contentType, QByteArray("application/pdf"));
        // A byte-for-byte match shows that the "--x" line was not taken for a boundary and that
        // the closing line end was kept.
        QCOMPARE(parts[2].body, file.bytes);
    }

    // What arrives and what the caller gets.
    void answers_data()
    {
        // The number selects a case of the switch in answers(), so rows and cases must be changed
        // together.
        QTest::addColumn<int>("script"); // see below
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("expected"); // data as JSON text, or the failure's kind: message
        QTest::newRow("json") << 0 << true << R"({"title":"Standup"})";
        // Plain text reaches the caller as a JSON string, which is why the dumped form has quotes
        // around it.
        QTest::newRow("text answer") << 1 << true << R"("plain words")";
        // The é comes out right just if the bytes are decoded by the charset the answer declares.
        QTest::newRow("latin-1 charset") << 2 << true << R"({"t":"café"})";
        QTest::newRow("malformed utf-8 is not a success") << 3 << false << "UnknownException: The answer is not valid in its character set";
        QTest::newRow("422 detail") << 4 << false << "BadRequestException: field required";
        QTest::newRow("500 message") << 5 << false << "ServerException: Database unavailable";
        QTest::newRow("400 error text body") << 6 << false << "BadRequestException: Missing title";
        QTest::newRow("json that does not parse") << 7 << false << "UnknownException: The answer is not valid JSON";
    }
    void answers()
    {
        QFETCH(int, script);
        QFETCH(bool, success);
        QFETCH(QString, expected);
        Rig rig;
        const QString path = "/meetings/m1";
        switch (script) {
        case 0: rig.service.on("GET", path, Answer::json(R"({"title":"Standup"})")); break;
        case 1: rig.service.on("GET", path, fake::textAnswer("plain words")); break;
        case 2: rig.service.on("GET", path, fake::charsetAnswer(QString::fromUtf8(R"({"t":"café"})"), "ISO-8859-1")); break;
        case 3: rig.service.on("GET", path, fake::malformedUtf8Answer()); break;
        case 4: rig.service.on("GET", path, Answer::failure(422, R"({"detail":[{"msg":"field required"}]})")); break;
        case 5: rig.service.on("GET", path, fake::errorBody(500, "message", "Database unavailable")); break;
        case 6: rig.service.on("GET", path, fake::textAnswer("Missing title", 400)); break;
        case 7: rig.service.on("GET", path, Answer::json("{not json")); break;
        }
        const auto result = await(rig.client->get("meetings/m1"));
        QCOMPARE(result.isSuccess(), success);
        // The failure handler comes first and the success handler second. Both return a QString,
        // so one column can describe either outcome.
        const QString got = result.when(
            [](const ApiException &e) { return QString::fromLatin1(e.kindName()) + ": " + e.message(); },
            [](const Json &data) { return QString::fromStdString(data.dump()); });
        QCOMPARE(got, expected);
        // Holds for the failing rows too: neither a 500 nor an unreadable body leads to a second
        // request.
        QCOMPARE(rig.service.requestsTo(path).size(), 1);
    }

    void decoders()
    {
        Rig rig;
        rig.service.on("GET", "/meetings/m1", Answer::json(R"({"title":"Standup","count":3})"));
        // The decoder turns the JSON into the requested type, so the result holds a QString and
        // not the whole object.
        const auto title = await(rig.client->get<QString>(
            "meetings/m1", [](const Json &j) { return QString::fromStdString(j.at("title").get<std::string>()); }));
        QCOMPARE(title.success()->data, QString("Standup"));
        // A decoder that throws: the reader's text goes to the log, the user gets a plain sentence
        // that a screen with its own text replaces.
        test::LogCapture log;
        const auto throwing = await(rig.client->get<int>(
            "meetings/m1", [](const Json &) -> int { throw std::runtime_error("$.meeting: missing required value"); }));
        log.stop();
        QCOMPARE(throwing.failure()->exception.kind(), ApiException::Kind::unknown);
        QCOMPARE(throwing.failure()->exception.message(), QString("The service's answer could not be read."));
        // Although the message is not empty, messageOr() prefers the screen's text, as it does for
        // the stock sentences in the mapping table.
        QCOMPARE(throwing.failure()->exception.messageOr("Could not load the meeting"), QString("Could not load the meeting"));
        QVERIFY(log.all().contains("$.meeting: missing required value"));
        // The service did answer with a success, so a reading failure must not look like a refusal
        // with a status.
        QVERIFY(!throwing.failure()->exception.statusCode());
        // No decoder: the body must already be of the requested type.
        const auto wrongType = await(rig.client->get<int>("meetings/m1"));
        QCOMPARE(wrongType.failure()->exception.kind(), ApiException::Kind::unknown);
    }

    void timeoutsWithoutRetries()
    {
        // Connect time-out 150 ms, receive time-out 400 ms: far enough apart for a delay to fall
        // between them.
        Rig rig({150ms, 400ms});
        // Slower than the connect time-out but inside the receive time-out: fine.
        Answer slow = Answer::json(R"({"ok":true})");
        // 250 ms lies between the two limits, so the call succeeds just if waiting for an answer
        // is not measured against the connect time-out.
        slow.delay = 250ms;
        rig.service.on("GET", "/meetings/slow", slow);
        QVERIFY(await(rig.client->get("meetings/slow")).isSuccess());

        Answer hang = Answer::json("{}");
        hang.delay = 3s;
        rig.service.on("POST", "/meetings/hang", hang);
        QElapsedTimer t;
        t.start();
        auto result = await(rig.client->post("meetings/hang", Json{{"a", 1}}));
        // The answer would take 3 s and the limit is 400 ms; staying under 2 s shows that the call
        // gave up on its own and leaves room for a slow machine.
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(result.failure()->exception.message(), QString("The service did not answer in time"));
        // A POST sent again after a time-out could take effect twice, so a single arrival is
        // required.
        QCOMPARE(rig.service.requestsTo("/meetings/hang").size(), 1);
        QCOMPARE(rig.service.duplicateCount("POST", "/meetings/hang"), 0);
        auto events = rig.sink().events("api_call_error");
        QCOMPARE(events.size(), 1);
        // Without an answer there is no status, and the key is left out altogether.
        QVERIFY(!events[0].parameters->contains("status_code"));
        // Analytics receives the client's technical text, while the caller got the sentence
        // checked above.
        QCOMPARE((*events[0].parameters)["error_message"].get<std::string>(), std::string("Receiving the answer timed out"));

        // A connection closed without an answer: one call, one arrival, also for an upload and on
        // a kept-alive connection (the GET above left one).
        rig.service.on("POST", "/meetings/", Answer::dropped());
        rig.service.on("POST", "/documents/upload", Answer::dropped());
        result = await(rig.client->post("meetings/", Json{{"title", "Standup"}}));
        QCOMPARE(result.failure()->exception.kind(), ApiException::Kind::network);
        QCOMPARE(rig.service.requestsTo("/meetings/").size(), 1);
        result = await(rig.client->upload<Json>("documents/upload", {}, UploadFile{"a.txt", "A", std::nullopt}));
        QCOMPARE(result.failure()->exception.kind(), ApiException::Kind::network);
        QCOMPARE(rig.service.requestsTo("/documents/upload").size(), 1);
        QCOMPARE((*rig.sink().events("api_call_error").last().parameters)["error_message"].get<std::string>(),
                 std::string("Connection closed"));

        // A refused connection.
        QTcpServer closed;
        // Port 0 lets the system choose a free port. Closing the server right away leaves an
        // address where nothing is listening.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        // Changes the options of the living HttpClient, so the next call goes to the closed port
        // without a new rig.
        rig.dio.options.baseUrl = QString("http://127.0.0.1:%1/").arg(port);
        result = await(rig.client->get("meetings/m1"));
        QCOMPARE(result.failure()->exception.kind(), ApiException::Kind::network);
    }

    // Follows the whole recovery: the stale token earns a 401, the refresh saves access-1 and
    // refresh-1, and the same GET goes out again and succeeds.
    void unauthorisedThenRefreshThenRetry()
    {
        Rig rig;
        rig.staleToken();
        // With rotation the refresh token is replaced as well, so refresh-0 must give way to
        // refresh-1 in the store.
        rig.service.enableRefresh("refresh-0", /*rotate=*/true);
        rig.service.on("GET", "/meetings/m1", Answer::json(R"({"title":"Standup"})"));
        const auto result = await(rig.client->get("meetings/m1"));
        QVERIFY(result.isSuccess());
        QCOMPARE(result.success()->data["title"].get<std::string>(), std::string("Standup"));
        QCOMPARE(rig.service.refreshCount(), 1);
        const auto calls = rig.service.requestsTo("/meetings/m1");
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].header("Authorization"), QByteArray("Bearer stale"));
        QCOMPARE(calls[1].header("Authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(*rig.tokens.token()->refreshToken, QString("refresh-1"));
        // The first 401 was recovered from, so it must not be counted as a failed call.
        QVERIFY(rig.sink().events("api_call_error").isEmpty());
        // The retried answer was cached like any other.
        QVERIFY(rig.cache.contains(rig.url("/meetings/m1")));
    }

    // A service that keeps refusing: one refresh, one retry, and the first 401 is what the caller gets.
    void alwaysUnauthorisedRetriesOnce_data()
    {
        QTest::addColumn<int>("refresh"); // 0: works, 1: refused, 2: answered 2xx without an access token
        QTest::addColumn<QString>("retriedWith");
        QTest::newRow("refresh succeeds") << 0 << "access-1";
        QTest::newRow("refresh refused") << 1 << "access-0";
        // No new token is no refresh: the stored one stays and still signs requests.
        QTest::newRow("refresh answers OK without a token") << 2 << "access-0";
    }
    // The refusals are scripted, because the rig's access-0 is a token the service would accept.
    // The caller must get the first 401 whatever becomes of the refresh.
    void alwaysUnauthorisedRetriesOnce()
    {
        QFETCH(int, refresh);
        QFETCH(QString, retriedWith);
        Rig rig;
        bool sessionExpired = false;
        // Notes whether the first client declares the session over, which is compared with the
        // kind of refresh below.
        rig.rest->setSessionExpiredHandler([&] { sessionExpired = true; });
        if (refresh == 0)
            rig.service.enableRefresh("refresh-0", true);
        else if (refresh == 1)
            rig.service.on("POST", "/authentication/refresh", Answer::failure(401, R"({"detail":"expired"})"));
        else
            rig.service.on("POST", "/authentication/refresh", fake::textAnswer("OK"));
        // Used up after one request, after which the lasting refusal answers. The differing texts
        // reveal which of the two 401s the caller was given.
        Answer first = fake::errorBody(401, "detail", "first refusal");
        first.times = 1;
        rig.service.on("DELETE", "/spaces/s1", first);
        fake::alwaysUnauthorized(rig.service, "DELETE", "/spaces/s1");

        const auto result = await(rig.client->delete_("spaces/s1"));
        QVERIFY(!result.isSuccess());
        const ApiException &e = result.failure()->exception;
        QCOMPARE(e.kind(), ApiException::Kind::unauthorised);
        QCOMPARE(e.statusCode(), std::optional<int>(401));
        QCOMPARE(e.message(), QString("first refusal"));
        const auto calls = rig.service.requestsTo("/spaces/s1");
        QCOMPARE(calls.size(), 2);
        // The retry goes out even when the refresh brought nothing, signed with whatever token is
        // in the store: access-1 after a success, otherwise access-0.
        QCOMPARE(calls[1].header("Authorization"), "Bearer " + retriedWith.toUtf8());
        QCOMPARE(rig.service.requestsTo("/authentication/refresh").size(), 1);
        // Just an outright refusal of the refresh ends the session; a 2xx answer without a token
        // does not.
        QCOMPARE(sessionExpired, refresh == 1);
        QTest::qWait(50); // nothing further goes out
        // Three requests in total: the DELETE, the refresh and the repeated DELETE.
        QCOMPARE(rig.service.requests().size(), 3);
        QCOMPARE(rig.tokens.token()->accessToken, std::optional<QString>(retriedWith));
        QCOMPARE(rig.tokens.token()->refreshToken, std::optional<QString>(refresh == 0 ? "refresh-1" : "refresh-0"));
    }

    // 401s arriving together, from both clients, cause one refresh.
    void concurrentRefusalsShareOneRefresh()
    {
        Rig rig;
        rig.staleToken();
        StoredToken t = *rig.tokens.token();
        t.accessTokenExpiresAt.reset(); // the first client will refresh before sending
        rig.tokens.saveToken(t);
        rig.service.enableRefresh("refresh-0", /*rotate=*/true);
        rig.service.on("GET", "/meetings/a", Answer::json(R"({"n":"a"})"));
        rig.service.on("GET", "/meetings/b", Answer::json(R"({"n":"b"})"));
        rig.service.on("GET", "/authentication/me", Answer::json(R"({"me":1})"));
        // Empty optionals double as "not finished yet" flags for the wait below.
        std::optional<ApiResult<Json>> a, b;
        std::optional<RestCallback> c;
        // `path` is taken by value so that the coroutine keeps its own copy; a reference to the
        // caller's temporary would dangle after the first suspension.
        auto runDio = [&](QString path, std::optional<ApiResult<Json>> &out) -> QCoro::Task<> {
            out.emplace(co_await rig.client->get(path));
        };
        // A coroutine lambda reads its captures through the closure object, so both lambdas are
        // named variables that live until the tasks are done.
        auto runRest = [&]() -> QCoro::Task<> { c = co_await rig.rest->request(URLCommon::URL_GET_USER); };
        // A QCoro task starts running when it is called, so all three calls are under way before
        // the event loop turns in the wait below.
        auto t1 = runDio("meetings/a", a);
        auto t2 = runDio("meetings/b", b);
        auto t3 = runRest();
        QTRY_VERIFY_WITH_TIMEOUT(a && b && c, 10000);
        QVERIFY(a->isSuccess() && b->isSuccess() && c->success);
        // Two refusals and one refresh ahead of sending all needed a new token, yet the service
        // saw a single refresh.
        QCOMPARE(rig.service.refreshCount(), 1);
        QCOMPARE(*rig.tokens.token()->refreshToken, QString("refresh-1"));
    }

    // Fills the cache while online, then goes offline and checks which calls it answers: a stored
    // GET is served, a DELETE is still sent, and an entry that cannot be parsed gives way to the
    // network.
    void offlineCache()
    {
        Rig rig;
        rig.service.on("GET", "/meetings/m1", Answer::json(R"({"title":"Standup"})"));
        rig.service.on("GET", "/spaces/", Answer::failure(500, R"({})"));
        rig.service.on("GET", "/audio/stt-token", Answer::json(R"({"token":"t"})"));
        QVERIFY(await(rig.client->get("meetings/m1")).isSuccess());
        QVERIFY(!await(rig.client->get("spaces/")).isSuccess());
        QVERIFY(await(rig.client->get("audio/stt-token")).isSuccess());
        // The entry is the body exactly as it arrived, filed under the full URL.
        QCOMPARE(rig.cache.get(rig.url("/meetings/m1")), std::optional<QByteArray>(R"({"title":"Standup"})"));
        QVERIFY(!rig.cache.contains(rig.url("/spaces/")));
        // This call succeeded, unlike the one above it, and still must leave nothing in the cache.
        QVERIFY(!rig.cache.contains(rig.url("/audio/stt-token")));

        // The NetworkObserver would call this list connected because wifi comes first; for the
        // cache interceptor the later none is enough.
        rig.connectivity.set({ConnectionKind::wifi, ConnectionKind::none}); // any none counts
        rig.service.clearRequests();
        // Written with a leading slash this time, while the entry was stored by a call without
        // one: both forms must lead to the same URL.
        auto result = await(rig.client->get("/meetings/m1"));
        QVERIFY(result.isSuccess());
        QCOMPARE(result.success()->data["title"].get<std::string>(), std::string("Standup"));
        QVERIFY(rig.service.requests().isEmpty());
        // Writes are sent, never answered from the cache.
        rig.service.on("DELETE", "/meetings/m1", Answer::dropped());
        result = await(rig.client->delete_("meetings/m1"));
        QCOMPARE(result.failure()->exception.kind(), ApiException::Kind::network);
        QCOMPARE(rig.service.requestsTo("/meetings/m1").size(), 1);
        // A damaged entry is passed over: the request goes to the network.
        rig.cache.put(rig.url("/meetings/m2"), "{broken");
        rig.service.on("GET", "/meetings/m2", Answer::json(R"({"title":"Fresh"})"));
        // The connection still counts as offline here, so the fresh title shows that the request
        // was sent regardless.
        result = await(rig.client->get("meetings/m2"));
        QCOMPARE(result.success()->data["title"].get<std::string>(), std::string("Fresh"));
    }

    // Lets either client store one answer, goes offline and reads each entry through the other
    // client. This works just while both build the same URL as key and store the same form of
    // body.
    void bothClientsShareEntries()
    {
        Rig rig;
        rig.service.on("GET", "/meetings/m1", Answer::json(R"({"from":"first"})"));
        rig.service.on("GET", "/notifications/", Answer::json(R"([{"from":"second"}])"));
        // The first client puts the id into its path, which has to give the same URL as
        // "meetings/m1" does for the second.
        QVERIFY(await(rig.rest->request(URLCommon::URL_GET_MEETING_INFO, {{"meeting_id", "m1"}})).success);
        QVERIFY(await(rig.client->get("notifications/")).isSuccess());
        rig.connectivity.setOffline();
        rig.service.clearRequests();
        const auto viaSecond = await(rig.client->get("meetings/m1"));
        QCOMPARE(viaSecond.success()->data["from"].get<std::string>(), std::string("first"));
        const auto viaFirst = await(rig.rest->request(URLCommon::URL_GET_NOTIFICATIONS));
        QVERIFY(viaFirst.success);
        QCOMPARE(viaFirst.data[0]["from"].get<std::string>(), std::string("second"));
        // An empty request list shows that both answers came from the cache.
        QVERIFY(rig.service.requests().isEmpty());
    }

    void failedCallAnalytics()
    {
        Rig rig;
        rig.service.on("PUT", "/spaces/s1", fake::errorBody(404, "detail", "gone"));
        QVERIFY(!await(rig.client->put("spaces/s1", Json::object())).isSuccess());
        const auto events = rig.sink().events("api_call_error");
        QCOMPARE(events.size(), 1);
        const Json &p = *events[0].parameters;
        // Compares the whole event. The endpoint is the path without the host, and the message is
        // the client's sentence about the status, so the service's own "gone" does not appear.
        QCOMPARE(QString::fromStdString(p.dump()),
                 QString(R"({"endpoint":"/spaces/s1","http_method":"PUT","status_code":404,"error_message":"The request answered with the status 404","platform":"unknown"})"));

        // Long messages are cut; cancelled requests are not reported.
        HttpError long_;
        // From here the interceptor is called directly with hand-made errors, which reach cases
        // that are awkward to provoke over a connection.
        long_.kind = HttpErrorKind::unknown;
        long_.message = QString(150, QLatin1Char('x'));
        // Supplies the method and path that the event reports, as a real request would.
        long_.requestOptions = rig.dio.optionsFor("GET", "meetings/m1");
        await(rig.analyticsInterceptor.onError(long_));
        // 150 characters go in and the first 100 come out.
        QCOMPARE((*rig.sink().events("api_call_error").last().parameters)["error_message"].get<std::string>(),
                 std::string(100, 'x'));
        HttpError noMessage = long_;
        // With no text at all, the name of the error kind stands in as the message.
        noMessage.message.reset();
        noMessage.kind = HttpErrorKind::connectionError;
        await(rig.analyticsInterceptor.onError(noMessage));
        QCOMPARE((*rig.sink().events("api_call_error").last().parameters)["error_message"].get<std::string>(),
                 std::string("connectionError"));
        HttpError cancelled = long_;
        cancelled.kind = HttpErrorKind::cancel;
        await(rig.analyticsInterceptor.onError(cancelled));
        // The 404, the long message and the missing message make three; the cancelled call adds
        // none.
        QCOMPARE(rig.sink().events("api_call_error").size(), 3);
    }

    void logOfAWholeRunCarriesNoToken()
    {
        // Starts before the rig and stops after it is destroyed, so what is logged while setting
        // up and taking down is covered too.
        test::LogCapture log(QStringLiteral("mirel.*=true"));
        {
            Rig rig;
            // Forces a 401 and a refresh, so old and new tokens both pass through the code that
            // logs.
            rig.staleToken();
            rig.service.enableRefresh("refresh-0", true);
            rig.service.on("GET", "/authentication/me", Answer::json(R"({"email":"a@b.c","password":"hunter2"})"));
            rig.service.on("POST", "/meetings/", fake::errorBody(400, "detail", "bad"));
            fake::acceptMultipart(rig.service, "/documents/upload");
            QVERIFY(await(rig.client->get("authentication/me")).isSuccess());
            // The password goes out in a request body here, while the GET above received one in an
            // answer.
            QVERIFY(!await(rig.client->post("meetings/", Json{{"password", "hunter2"}})).isSuccess());
            QVERIFY(await(rig.client->upload<Json>("documents/upload", {}, UploadFile{"a.txt", "hello", {}})).isSuccess());
            // The first client is run as well, since its log lines fall under the same rule.
            QVERIFY(await(rig.rest->request(URLCommon::URL_GET_USER)).success);
            rig.connectivity.setOffline();
            // Served from the cache, which produces the second of the two lines looked for below.
            QVERIFY(await(rig.client->get("authentication/me")).isSuccess());
        }
        log.stop();
        const QString all = log.all();
        // These two lines prove that the capture worked; an empty log would pass the search for
        // secrets without showing anything.
        QVERIFY(all.contains("[CacheInterceptor] Saving to cache: "));
        QVERIFY(all.contains("[CacheInterceptor] Serving from cache: "));
        // "Bearer" is in the list so that a logged authorisation header is noticed whatever token
        // it carries.
        for (const char *secret : {"stale", "access-1", "refresh-0", "refresh-1", "hunter2", "Bearer"})
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
    }
};

QTEST_GUILESS_MAIN(DioClientTest)
#include "test_dio_client.moc"

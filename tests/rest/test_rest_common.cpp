// The first REST client against the fake service over loopback: retries and deadlines, what
// counts as an answer, charsets, the offline cache (GET only), the shared refresh, the log.
#include "data/network/rest_common.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "tools/fake_service/fake_service.h"

#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace mirel;
using mirel::test::await;
using namespace std::chrono_literals;
using fake::Answer;
using fake::FakeService;

namespace {

// Everything one client needs, on a fresh fake service.
struct Rig {
    // The declaration order is also the order of construction: cache needs dir and clock. Tests
    // change tokens and connectivity through the rig while rest is using them, so these must
    // outlive rest, which is destroyed first.
    QTemporaryDir dir;
    FakeService service;
    test::ManualClock clock;
    InMemoryTokenStore tokens;
    FakeConnectivity connectivity;
    AppCacheManager cache;
    std::unique_ptr<RestCommon> rest;

    // By default an attempt may take 200 ms and there are three of them, so a request that is
    // never answered ends after roughly 600 ms. Tests that need other limits pass their own.
    explicit Rig(RestTimings timings = {200ms, 3, 200ms, 2000ms})
        : cache(dir.filePath("ApiResponsesCache"), clock)
    {
        if (!service.start())
            qFatal("fake service did not start");
        rest = std::make_unique<RestCommon>(AppConfiguration::fromValues(service.baseUrl().toString()), tokens,
                                            cache, connectivity, clock, timings);
        StoredToken t;
        t.accessToken = "access-0";
        t.refreshToken = "refresh-0";
        t.accessTokenExpiresAt = "2099-01-01T00:00:00";
        // The bot name has nothing to do with signing in. It is stored so that the refresh tests
        // can see that replacing the tokens leaves the other fields of the record alone.
        t.defaultBotName = "Mirel Bot";
        tokens.saveToken(t);
        service.requireBearer("access-0");
    }
};

} // namespace

class RestCommonTest : public QObject {
    Q_OBJECT
private slots:
    void urlAndHeaders()
    {
        Rig rig;
        // Path and query values are escaped by different rules. In a path value the slash becomes
        // %2F and x&page=9 becomes x%26page%3D9, so neither can add a segment or a parameter. In
        // the query a blank becomes a plus sign.
        const QUrl url = rig.rest->finalUrl(URLCommon::URL_ADD_MEETING_TO_SPACE,
                                            {{"meeting_id", "m/1"}, {"space_id", "x&page=9"}},
                                            {{"page", "2"}, {"limit", "a b&c"}});
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 rig.service.baseUrl().toString() + "/spaces/x%26page%3D9/meetings/m%2F1?page=2&limit=a+b%26c");
        const auto headers = rig.rest->getHeaders(URLCommon::URL_GET_USER);
        QVERIFY(headers.contains(qMakePair(QByteArray("Authorization"), QByteArray("Bearer access-0"))));
        // The refresh call must go out without the access token, which may be the very one that
        // has expired. Every header is looked at, so a second Authorization entry would be found
        // too.
        for (const auto &h : rig.rest->getHeaders(URLCommon::URL_AUTH_REFRESH))
            QVERIFY(h.first != "Authorization");
    }

    void requestReachesServiceEncoded()
    {
        Rig rig;
        rig.service.on("GET", "/meetings/a b%2F..", Answer::json(R"({"id":"x"})"));
        // Both values try to break out of their place. An unescaped slash would turn the two dots
        // into a path segment of their own, and an unescaped ampersand would start a second
        // parameter named admin.
        const auto cb = await(rig.rest->request(URLCommon::URL_GET_MEETING_INFO, {{"meeting_id", "a b/.."}},
                                                {{"q", "1&admin=1"}}));
        QCOMPARE(rig.service.requests().size(), 1);
        const auto &r = rig.service.requests()[0];
        // Exactly one item means that the whole text 1&admin=1 arrived as the value of q.
        QCOMPARE(r.query.queryItems(QUrl::FullyDecoded).size(), 1);
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer access-0"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        QVERIFY(!r.path.endsWith("/meetings"));
        Q_UNUSED(cb);
    }

    // Any HTTP status is an answer (one request); failures of the exchange cost three attempts,
    // and the service sees the request exactly as often as it was attempted.
    void attempts_data()
    {
        // kind: 0 status, 1 hang, 2 drop, 3 malformed utf-8, 4 drop on a kept-alive connection,
        // 5 two hangs then drops
        QTest::addColumn<int>("kind");
        // The status column matters for kind 0 alone. Elsewhere it is 0, and the expected code -1
        // stands for no usable answer after the last attempt.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("expectedRequests");
        QTest::addColumn<int>("expectedCode");
        QTest::newRow("500 once") << 0 << 500 << 1 << 500;
        QTest::newRow("404 once") << 0 << 404 << 1 << 404;
        QTest::newRow("hang three deadlines") << 1 << 0 << 3 << -1;
        QTest::newRow("connection closed three times") << 2 << 0 << 3 << -1;
        QTest::newRow("malformed utf-8 three times") << 3 << 0 << 3 << -1;
        QTest::newRow("kept-alive connection closed three times") << 4 << 0 << 3 << -1;
        QTest::newRow("two deadlines, then connection closed") << 5 << 0 << 3 << -1;
    }
    void attempts()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(int, expectedRequests);
        QFETCH(int, expectedCode);
        Rig rig;
        Answer a = Answer::failure(status, R"({"detail":"nope"})");
        if (kind == 1) {
            a = Answer::json("{}");
            // The delay is far beyond the 200 ms deadline and also beyond three deadlines
            // together, so no attempt can see this answer.
            a.delay = 3s;
        } else if (kind == 2 || kind == 4) {
            a = Answer::dropped();
        } else if (kind == 3) {
            // The bytes ff and fe cannot occur in UTF-8, which the content type names. The body
            // cannot be decoded, so the exchange counts as failed and is tried again although a
            // status line did arrive.
            a = Answer::json("{\"a\":\"\xff\xfe\"}");
            a.contentType = "application/json; charset=utf-8";
        }
        if (kind == 5) {
            Answer hang = Answer::json("{}");
            hang.delay = 3s;
            hang.times = 2;
            rig.service.on("POST", "/audio/end", hang);
        }
        rig.service.on("POST", "/audio/end", a);
        if (kind == 4) {
            // One answered exchange first, so that the connection is kept alive and reused.
            rig.service.on("GET", "/chat/prompts", Answer::json("{}"));
            QVERIFY(await(rig.rest->request(URLCommon::URL_GET_CHAT_PROMPTS)).success);
        }
        QElapsedTimer t;
        t.start();
        const auto cb = await(rig.rest->request(URLCommon::URL_AUDIO_END, {}, {}, Json{{"id", 1}}));
        QCOMPARE(rig.service.requestsTo("/audio/end").size(), expectedRequests);
        // Every retry of the POST is the same request again: the service sees each one.
        QCOMPARE(rig.service.duplicateCount("POST", "/audio/end"), expectedRequests - 1);
        QCOMPARE(cb.statusCode, expectedCode);
        QVERIFY(!cb.success);
        if (kind == 1) {
            // Three deadlines of 200 ms make 600 ms, and 190 leaves a little room for timers that
            // fire early. The upper limit is below the 3 s delay, which shows that the client gave
            // up and did not wait for the answer.
            QVERIFY(t.elapsed() >= 3 * 190);
            QVERIFY(t.elapsed() < 2500);
        }
        // An error status keeps its decoded body, so callers can read the detail. A failed
        // exchange leaves the data null, which tells the two cases apart beside the code -1.
        if (kind == 0)
            QCOMPARE(cb.data["detail"].get<std::string>(), std::string("nope"));
        else
            QVERIFY(cb.data.is_null());
    }

    void deadlineCoversTheWholeAttempt()
    {
        // A slow answer that keeps the connection busy still ends at the deadline.
        Rig rig({300ms, 1, 200ms, 1000ms});
        // The answer would come after 1500 ms, while the single attempt allowed here ends at 300
        // ms. Finishing under 1200 ms therefore proves that the deadline ended the call.
        Answer slow = Answer::json("{}");
        slow.delay = 1500ms;
        rig.service.on("GET", "/authentication/me", slow);
        QElapsedTimer t;
        t.start();
        const auto cb = await(rig.rest->request(URLCommon::URL_GET_USER));
        QCOMPARE(cb.statusCode, -1);
        QVERIFY(t.elapsed() < 1200);
    }

    void charsets_data()
    {
        // The same accented word is sent in different bytes. expected is the text after decoding,
        // and isText tells whether data holds the whole body as a string or a parsed JSON value.
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("isText");
        QTest::newRow("json defaults to utf-8") << QByteArray("application/json") << QByteArray("{\"t\":\"caf\xc3\xa9\"}") << QString::fromUtf8("caf\u00e9") << false;
        // A lone e9 is the accented letter in Latin-1 and malformed in UTF-8, so this row passes
        // only if the named charset overrides the JSON default.
        QTest::newRow("named latin-1") << QByteArray("application/json; charset=ISO-8859-1") << QByteArray("{\"t\":\"caf\xe9\"}") << QString::fromUtf8("caf\u00e9") << false;
        QTest::newRow("text defaults to latin-1") << QByteArray("text/plain") << QByteArray("caf\xe9") << QString::fromUtf8("caf\u00e9") << true;
        // An unknown charset name is not an error. The two bytes c3 a9 are read as Latin-1 and
        // become two characters, where UTF-8 would give one.
        QTest::newRow("unknown charset is latin-1") << QByteArray("text/plain; charset=klingon") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("caf\u00c3\u00a9") << true;
        // The quotes around the charset value must be taken off before the lookup. If they stayed,
        // the name would be unknown and the result would be the two characters of the row above.
        QTest::newRow("quoted utf-8") << QByteArray("text/plain; charset=\"utf-8\"") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("caf\u00e9") << true;
    }
    void charsets()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QFETCH(bool, isText);
        Rig rig;
        Answer a = Answer::json(body);
        a.contentType = contentType;
        rig.service.on("GET", "/chat/prompts", a);
        const auto cb = await(rig.rest->request(URLCommon::URL_GET_CHAT_PROMPTS));
        QVERIFY(cb.success);
        QCOMPARE(cb.dataIsText, isText);
        // A text answer is the data itself, while a JSON answer has to be asked for its key t.
        const std::string got = isText ? cb.data.get<std::string>() : cb.data["t"].get<std::string>();
        QCOMPARE(QString::fromStdString(got), expected);
    }

    void bodies()
    {
        Rig rig;
        rig.service.on("POST", "/meetings/m1/update-tracker", Answer::json("{}"));
        rig.service.on("DELETE", "/chat/t1", Answer::json("{}"));
        await(rig.rest->request(URLCommon::URL_MEETING_UPDATE_TRACKER, {{"meeting_id", "m1"}}));
        await(rig.rest->request(URLCommon::URL_DELETE_CHAT_THREADS, {{"thread_id", "t1"}}));
        // A POST without a body still sends the JSON text null and declares its type, while a
        // DELETE without one sends no bytes at all. The calls are awaited one after the other, so
        // index 0 is the POST.
        QCOMPARE(rig.service.requests()[0].body, QByteArray("null"));
        QCOMPARE(rig.service.requests()[0].header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(rig.service.requests()[1].body, QByteArray());
    }

    // Offline: GET answers from the cache; other methods never get a cached GET back.
    void offlineCache()
    {
        Rig rig;
        rig.service.on("GET", "/meetings/m1", Answer::json(R"({"title":"Standup"})"));
        rig.service.on("PUT", "/meetings/m1", Answer::json(R"({"title":"Renamed"})"));
        rig.service.on("GET", "/meetings/recent", Answer::json(R"({"items":[1]})"));
        QVERIFY(await(rig.rest->request(URLCommon::URL_GET_MEETING_INFO, {{"meeting_id", "m1"}})).success);
        QVERIFY(await(rig.rest->request(URLCommon::URL_GET_RECENT_MEETINGS, {}, {{"page", "1"}, {"limit", "20"}})).success);
        // A PUT on the same URL does not replace the stored GET answer.
        QVERIFY(await(rig.rest->request(URLCommon::URL_UPDATE_MEETING, {{"meeting_id", "m1"}}, {}, Json{{"title", "Renamed"}})).success);
        rig.connectivity.setOffline();
        // The record is emptied here so that the later check for no requests covers the offline
        // GETs alone, both the hits and the miss.
        rig.service.clearRequests();

        auto cb = await(rig.rest->request(URLCommon::URL_GET_MEETING_INFO, {{"meeting_id", "m1"}}));
        QVERIFY(cb.success);
        // A stored answer is reported with status 200, so a caller cannot tell it from a live one
        // by its code.
        QCOMPARE(cb.statusCode, 200);
        QCOMPARE(cb.data["title"].get<std::string>(), std::string("Standup"));
        // Same query in the same order hits; another order misses.
        QVERIFY(await(rig.rest->request(URLCommon::URL_GET_RECENT_MEETINGS, {}, {{"page", "1"}, {"limit", "20"}})).success);
        // The cache goes by the URL text including its query. page=1&limit=20 was stored, and
        // limit=20&page=1 is another text. The miss gives -1 with the kNoCache text as data, not
        // null as after a failed exchange.
        cb = await(rig.rest->request(URLCommon::URL_GET_RECENT_MEETINGS, {}, {{"limit", "20"}, {"page", "1"}}));
        QCOMPARE(cb.statusCode, -1);
        QCOMPARE(cb.data.get<std::string>(), std::string(kNoCache));
        QVERIFY(rig.service.requests().isEmpty());

        // An offline DELETE goes to the network and reports what really happened.
        rig.service.on("DELETE", "/meetings/m1", Answer::dropped());
        cb = await(rig.rest->request(URLCommon::URL_DELETE_MEETING, {{"meeting_id", "m1"}}));
        QVERIFY(!cb.success);
        QCOMPARE(cb.statusCode, -1);
        QVERIFY(cb.data.is_null());
        // Three requests show that being offline does not stop a DELETE from being sent and
        // retried. The stored GET answer for the same URL must not come back as its result.
        QCOMPARE(rig.service.requestsTo("/meetings/m1").size(), 3);
    }

    void failedAttemptsFallBackToCacheForGetOnly()
    {
        Rig rig;
        rig.service.on("GET", "/notifications/", Answer::json(R"([{"id":1}])"));
        QVERIFY(await(rig.rest->request(URLCommon::URL_GET_NOTIFICATIONS)).success);
        rig.service.clearAnswers();
        // With the earlier requests gone, the count of three below belongs to the failing call
        // alone. The connection is reported as online here, so the cache is reached only after the
        // attempts are used up.
        rig.service.clearRequests();
        rig.service.on("GET", "/notifications/", Answer::dropped());
        auto cb = await(rig.rest->request(URLCommon::URL_GET_NOTIFICATIONS));
        QVERIFY(cb.success);
        QCOMPARE(cb.data[0]["id"].get<int>(), 1);
        // Qt may repeat a GET once on its own; that counts as one of the three attempts.
        QCOMPARE(rig.service.requestsTo("/notifications/").size(), 3);
        // A 404 is an answer: reported as it is, cache untouched.
        rig.service.clearAnswers();
        rig.service.on("GET", "/notifications/", Answer::failure(404, R"({"detail":"gone"})"));
        cb = await(rig.rest->request(URLCommon::URL_GET_NOTIFICATIONS));
        QCOMPARE(cb.statusCode, 404);
        // The final URL as a string is the cache key. The entry from the first call must still be
        // there after the 404.
        QVERIFY(rig.cache.get(rig.rest->finalUrl(URLCommon::URL_GET_NOTIFICATIONS).toString()).has_value());
    }

    void concurrentExpiredRequestsShareOneRefresh()
    {
        Rig rig;
        StoredToken t = *rig.tokens.token();
        // A missing expiry counts as expired, so both requests below need a refresh before they
        // can be signed.
        t.accessTokenExpiresAt.reset(); // just signed in: no expiry stored
        rig.tokens.saveToken(t);
        rig.service.enableRefresh("refresh-0", /*rotate=*/true);
        Answer slow = Answer::json(R"({"ok":true})");
        rig.service.on("GET", "/authentication/me", Answer::json(R"({"me":1})"));
        rig.service.on("GET", "/meetings/ongoing", Answer::json(R"([])"));
        std::optional<RestCallback> a, b;
        // The coroutine reaches rig through the lambda object, and out refers to a local of the
        // test. run, a and b must therefore live until both tasks are done, which is why the
        // lambda is named and not called as a temporary.
        auto run = [&](URLCommon e, std::optional<RestCallback> &out) -> QCoro::Task<> { out = co_await rig.rest->request(e); };
        auto t1 = run(URLCommon::URL_GET_USER, a);
        auto t2 = run(URLCommon::URL_GET_ONGOING_MEETING, b);
        // Both calls are under way before either is waited for, and QTRY runs the event loop until
        // each has filled its optional. Awaiting them in turn would let the first finish its
        // refresh before the second began.
        QTRY_VERIFY_WITH_TIMEOUT(a && b, 10000);
        QCOMPARE(rig.service.refreshCount(), 1);
        QVERIFY(a->success && b->success);
        QCOMPARE(*rig.tokens.token()->accessToken, QString("access-1"));
        QCOMPARE(*rig.tokens.token()->refreshToken, QString("refresh-1"));
        // The new pair must be written into the existing record. Saving a fresh one would lose the
        // bot name.
        QCOMPARE(*rig.tokens.token()->defaultBotName, QString("Mirel Bot"));
        // The refresh went out without a bearer and is not cached.
        QVERIFY(rig.service.requestsTo("/authentication/refresh")[0].header("Authorization").isEmpty());
        QVERIFY(!rig.cache.contains(rig.rest->finalUrl(URLCommon::URL_AUTH_REFRESH).toString()));
    }

    void refreshAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        // access and refresh are the tokens expected in the store after the call, not those in the
        // answer. Where they read access-0 and refresh-0, the answer must have changed nothing.
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<bool>("sessionExpired");
        const QByteArray json = "application/json";
        QTest::newRow("rotated") << QByteArray(R"({"access_token":"a2","refresh_token":"r2","access_token_expires_at":"2099-01-01T00:00:00"})") << json << 200 << "a2" << "r2" << false;
        QTest::newRow("refresh token omitted: keep ours") << QByteArray(R"({"access_token":"a2","access_token_expires_at":"2099-01-01T00:00:00"})") << json << 200 << "a2" << "refresh-0" << false;
        // A refusal with 401 tells the user that the session has expired, while the 500 in the
        // next row does not. The stored tokens stay in both cases.
        QTest::newRow("refused") << QByteArray(R"({"detail":"expired"})") << json << 401 << "access-0" << "refresh-0" << true;
        QTest::newRow("server error is silent") << QByteArray(R"({})") << json << 500 << "access-0" << "refresh-0" << false;
        // A 2xx answer without a new access token is a failed refresh: the stored tokens stay.
        QTest::newRow("2xx plain text") << QByteArray("OK") << QByteArray("text/plain") << 200 << "access-0" << "refresh-0" << false;
        // The new refresh token must not be taken on its own. Either the answer brings a usable
        // access token or the whole of it is ignored, so r2 is not stored.
        QTest::newRow("2xx json without the key") << QByteArray(R"({"refresh_token":"r2","token_type":"bearer"})") << json << 200 << "access-0" << "refresh-0" << false;
        // Status 201 counts as success too, but the number 42 is not turned into text, so the
        // answer fails as a refresh.
        QTest::newRow("2xx access token not text") << QByteArray(R"({"access_token":42,"refresh_token":"r2"})") << json << 201 << "access-0" << "refresh-0" << false;
        QTest::newRow("2xx access token null") << QByteArray(R"({"access_token":null})") << json << 200 << "access-0" << "refresh-0" << false;
        QTest::newRow("2xx access token empty") << QByteArray(R"({"access_token":""})") << json << 200 << "access-0" << "refresh-0" << false;
        // An array has no keys to look up. The client must take this as a failed refresh and not
        // throw, and the string inside must not be mistaken for a token.
        QTest::newRow("2xx json array") << QByteArray(R"(["a2"])") << json << 200 << "access-0" << "refresh-0" << false;
    }
    void refreshAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        QFETCH(bool, sessionExpired);
        Rig rig;
        bool expiredShown = false;
        rig.rest->setSessionExpiredHandler([&] { expiredShown = true; });
        Answer a = Answer::json(answer, status);
        a.contentType = contentType;
        rig.service.on("POST", "/authentication/refresh", a);
        // The refresh is called directly while the stored token is still valid until 2099, so it
        // does not depend on the expiry check that a signed request makes first.
        await(rig.rest->callRefreshAuthToken());
        QCOMPARE(rig.tokens.token()->accessToken, std::optional<QString>(access));
        QCOMPARE(rig.tokens.token()->refreshToken, std::optional<QString>(refresh));
        QCOMPARE(rig.tokens.token()->defaultBotName, std::optional<QString>("Mirel Bot"));
        // The flag is read right after the await, so the handler has to run before the refresh
        // call completes.
        QCOMPARE(expiredShown, sessionExpired);
        QCOMPARE(QString::fromUtf8(rig.service.requests()[0].body), QString(R"({"refresh_token":"refresh-0"})"));
        // The next signed request carries whatever token is stored now.
        rig.service.on("GET", "/authentication/me", Answer::json(R"({"me":1})"));
        await(rig.rest->request(URLCommon::URL_GET_USER));
        // value(0) gives an empty request if none arrived, so the comparison fails cleanly where
        // an index would run past the end. The outcome of the call itself is not checked, just the
        // header that was sent.
        QCOMPARE(rig.service.requestsTo("/authentication/me").value(0).header("Authorization"), "Bearer " + access.toUtf8());
    }

    void tokenExpiry_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<bool>("expired");
        // The clock reads 2026-01-05 09:00 UTC.
        QTest::newRow("no zone read as utc, future") << "2026-01-05T09:00:01" << false;
        // One second to either side of the clock fixes the reading as UTC. If the text were taken
        // as local time, these two rows would fail on machines in some zones.
        QTest::newRow("no zone read as utc, past") << "2026-01-05T08:59:59" << true;
        QTest::newRow("z") << "2026-01-05T09:00:01Z" << false;
        QTest::newRow("fraction") << "2026-01-05T10:00:00.123Z" << false;
        QTest::newRow("offset, future") << "2026-01-05T11:00:01+02:00" << false;
        // 10:59:59 at +02:00 is 08:59:59 UTC, one second in the past. Dropping the offset would
        // read it as almost two hours ahead.
        QTest::newRow("offset, past") << "2026-01-05T10:59:59+02:00" << true;
        // 04:00:01 at -05:00 is 09:00:01 UTC, one second ahead. Without the offset it would look
        // five hours old.
        QTest::newRow("negative offset, future") << "2026-01-05T04:00:01-05:00" << false;
        QTest::newRow("offset far ahead") << "2030-01-01T10:00:00+02:00" << false;
        // Text that is no date counts as expired, so a damaged entry costs one refresh and does
        // not keep an old token in use.
        QTest::newRow("garbage") << "soon" << true;
    }
    void tokenExpiry()
    {
        QFETCH(QString, expiry);
        QFETCH(bool, expired);
        Rig rig;
        StoredToken t = *rig.tokens.token();
        t.accessTokenExpiresAt = expiry;
        rig.tokens.saveToken(t);
        QCOMPARE(rig.rest->isTokenExpired(), expired);
        // A signed call refreshes first exactly when the token has expired.
        rig.service.enableRefresh("refresh-0", false);
        rig.service.on("GET", "/authentication/me", Answer::json(R"({"me":1})"));
        QVERIFY(await(rig.rest->request(URLCommon::URL_GET_USER)).success);
        QCOMPARE(rig.service.refreshCount(), expired ? 1 : 0);
        // With no token stored at all the answer is still expired, and the check must not need a
        // record to read from.
        rig.tokens.clear();
        QVERIFY(rig.rest->isTokenExpired());
    }

    void probes()
    {
        Rig rig;
        // The probe needs a health address, which the rig's own client was not given. This second
        // client shares the rig's tokens, cache and connectivity, so the changes below reach it.
        auto rest = std::make_unique<RestCommon>(
            AppConfiguration::fromValues(rig.service.baseUrl().toString(), rig.service.baseUrl().toString() + "/health"),
            rig.tokens, rig.cache, rig.connectivity, rig.clock, RestTimings{200ms, 3, 200ms, 1000ms});
        QVERIFY(rest->isInternetAvailable());
        QVERIFY(await(rest->isInternetAvailableAlsoCheckResponse()));
        // An empty set of connections still counts as online, and so does none beside wifi in the
        // next case. Just the plain offline state makes the check false.
        rig.connectivity.set({});
        QVERIFY(rest->isInternetAvailable());
        rig.connectivity.set({ConnectionKind::wifi, ConnectionKind::none});
        QVERIFY(rest->isInternetAvailable());
        rig.connectivity.setOffline();
        QVERIFY(!rest->isInternetAvailable());
        QVERIFY(!await(rest->isInternetAvailableAlsoCheckResponse()));
        // The one request comes from the online probe. The offline one must answer false from the
        // connectivity alone, without asking the service.
        QCOMPARE(rig.service.requestsTo("/health").size(), 1);
    }

    void uploadAudioPrompt()
    {
        Rig rig;
        QTemporaryDir dir;
        // The quotes in the name are there to test the escaping. Left as they are, they would end
        // the quoted filename in the part header early, so each must arrive as %22.
        QFile f(dir.filePath("sample \"1\".m4a"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("AUDIO");
        f.close();
        rig.service.on("POST", "/auth/verify-voice", Answer::json(R"({"match":true})"));
        auto cb = await(rig.rest->uploadAudioPrompt(f.fileName(), "hello there"));
        QVERIFY(cb.success);
        QVERIFY(cb.data["match"].get<bool>());
        const auto &r = rig.service.requestsTo("/auth/verify-voice")[0];
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data"));
        // The blank line between the two CRLF pairs ends the part's headers, so matching across it
        // shows that the text is the body of that very part.
        QVERIFY(r.body.contains("name=\"expected_text\"\r\n\r\nhello there"));
        QVERIFY(r.body.contains("name=\"audio_file\"; filename=\"sample %221%22.m4a\""));
        QVERIFY(r.body.contains("audio/m4a"));
        // Text answer: no fallback, reported as a failed upload.
        rig.service.clearAnswers();
        rig.service.on("POST", "/auth/verify-voice", Answer::json("not json"));
        cb = await(rig.rest->uploadAudioPrompt(f.fileName(), "x"));
        // The upload reports -1 although the service did answer, because the body is not JSON. Its
        // data is the fixed error text and not null as with a failed request().
        QCOMPARE(cb.statusCode, -1);
        QCOMPARE(cb.data.get<std::string>(), std::string(kUploadVoiceError));
    }

    // The client's own lines read exactly as written: the prefix, then the value after one blank.
    void logLines_data()
    {
        QTest::addColumn<int>("scene"); // 0 stored answer, 1 offline miss, 2 offline hit, 3 failed upload
        QTest::addColumn<QStringList>("expected");
        // The service's address is known only once a rig has started, so the key carries a {root}
        // mark that logLines() replaces before comparing.
        const QString key = "{root}/chat/prompts?type=global";
        QTest::newRow("stored answer") << 0 << QStringList{">>>>>>>>>> ApiCacheService saveTocCache " + key};
        QTest::newRow("offline miss") << 1
                                      << QStringList{">>>>>>>>>> ApiCacheService readFromCache " + key,
                                                     ">>>>>>>>>> ApiCacheService readFromCache No_cache_is_available"};
        QTest::newRow("offline hit") << 2
                                     << QStringList{">>>>>>>>>> ApiCacheService readFromCache " + key,
                                                    R"(>>>>>>>>>> ApiCacheService readFromCache {"prompts":[]})"};
        // The file does not exist, so the upload fails while reading it, and the reason is logged
        // with the path.
        QTest::newRow("failed upload") << 3 << QStringList{">>API uploadAudioPrompt",
                                                           ">>API upload Exception :: cannot read /nowhere/sample.m4a"};
    }
    void logLines()
    {
        QFETCH(int, scene);
        QFETCH(QStringList, expected);
        test::LogCapture log(QStringLiteral("mirel.network*=true"));
        Rig rig;
        rig.service.on("GET", "/chat/prompts", Answer::json(R"({"prompts":[]})"));
        const Params query{{"type", "global"}};
        // Scene 2 needs this online call first to have something stored. Scene 1 skips it, so its
        // offline call meets an empty cache.
        if (scene == 0 || scene == 2)
            QVERIFY(await(rig.rest->request(URLCommon::URL_GET_CHAT_PROMPTS, {}, query)).success);
        if (scene == 1 || scene == 2) {
            rig.connectivity.setOffline();
            await(rig.rest->request(URLCommon::URL_GET_CHAT_PROMPTS, {}, query));
        }
        if (scene == 3)
            await(rig.rest->uploadAudioPrompt("/nowhere/sample.m4a", "x"));
        log.stop();
        for (QString line : expected) {
            line.replace("{root}", rig.service.baseUrl().toString());
            // Each expected line must equal a captured line as a whole. Other lines may stand
            // around it, and the order is not checked. On failure the whole log is printed.
            QVERIFY2(log.lines().contains(line), qPrintable(line + "\n--- got:\n" + log.all()));
        }
    }

    void logsCarryNoSecrets()
    {
        test::LogCapture log(QStringLiteral("mirel.network*=true"));
        {
            // The inner block ends the rig before the capture stops, so lines written while the
            // client is torn down are searched as well.
            Rig rig;
            StoredToken t = *rig.tokens.token();
            // Removing the expiry forces a refresh, so the new pair access-1 and refresh-1 passes
            // through the client too and must stay out of the log like the old one.
            t.accessTokenExpiresAt.reset();
            rig.tokens.saveToken(t);
            rig.service.enableRefresh("refresh-0", true);
            rig.service.on("GET", "/authentication/me",
                           Answer::json(R"({"email":"a@b.c","password":"hunter2","nested":{"client_secret":"s3"},"code":"123456"})"));
            rig.service.on("GET", "/audio/stt-token", Answer::json(R"({"stt":"sttvalue"})"));
            QVERIFY(await(rig.rest->request(URLCommon::URL_GET_USER)).success);
            QVERIFY(await(rig.rest->request(URLCommon::URL_GET_STT_TOKEN)).success);
            rig.connectivity.setOffline();
            // The same request offline is answered from the cache, which logs the stored body by
            // another path. The secrets in it must be masked there too.
            QVERIFY(await(rig.rest->request(URLCommon::URL_GET_USER)).success);
        }
        log.stop();
        const QString all = log.all();
        // These two checks come first because an empty log would pass the search for secrets. The
        // email address shows that bodies are logged and that masking takes out single values, not
        // the whole answer.
        QVERIFY(all.contains(">>JSON response :: "));
        QVERIFY(all.contains("a@b.c"));
        // The list covers both token pairs, the masked fields of the answer including one in a
        // nested object, the speech token, and the word Bearer, which would betray a logged
        // Authorization header.
        for (const char *secret : {"access-0", "access-1", "refresh-0", "refresh-1", "hunter2", "s3", "123456", "sttvalue", "Bearer"})
            QVERIFY2(!all.contains(QLatin1String(secret)), secret);
    }
};

// No window is needed here, but the requests, timers and QTRY checks need an event loop, which a
// core application provides.
QTEST_GUILESS_MAIN(RestCommonTest)
#include "test_rest_common.moc"

// The endpoint table, the path builders with their encoding, and the address configuration.
#include "data/network/rest_common.h"
#include "data/network/url_common.h"
#include "ground/config/app_configuration.h"

#include <QtTest>

using namespace mirel;

// Checks three things: the endpoint table, the functions that build request paths, and how the API
// address configuration is accepted and joined. Qt Test runs each private slot as a test in
// declaration order. A slot whose name ends in _data first fills a table of rows, and the slot of
// the same name without the suffix then runs once per row. The expected values are written out by
// hand, so a change to a path, method or flag fails here until its row is changed too. The slots
// share no member state, but the last one changes the process environment and has to restore it.
class EndpointsTest : public QObject {
    Q_OBJECT

    static void row(URLCommon value, const char *method, const char *path, bool auth, bool cached)
    {
        // The endpoint's own name becomes the row tag, so a failure names the endpoint. newRow
        // reads a C string, so the name must be null-terminated. The values must be streamed in
        // the order and with the types of the columns in table_data, which is why the enum is cast
        // to int and the texts are converted.
        QTest::newRow(endpointInfo(value).name.data())
            << static_cast<int>(value) << QByteArray(method) << QString::fromLatin1(path) << auth << cached;
    }

private slots:
    void table_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<bool>("cached");
        row(URLCommon::URL_UPDATE_USER, "PUT", "/authentication/update", true, true);
        row(URLCommon::URL_GET_USER, "GET", "/authentication/me", true, true);
        // The one row that expects no authentication; the others all need it.
        row(URLCommon::URL_AUTH_REFRESH, "POST", "/authentication/refresh", false, true);
        row(URLCommon::URL_GET_PROFILE, "GET", "/authentication/profile", true, true);
        row(URLCommon::URL_GET_LINKED_ACCOUNTS, "GET", "/authentication/accounts", true, true);
        row(URLCommon::URL_LOGOUT, "POST", "/authentication/logout", true, true);
        row(URLCommon::URL_DISCONNECT_INTEGRATION, "DELETE", "/authentication/disconnect", true, true);
        row(URLCommon::URL_GET_ONBOARDING_LANGUAGES, "GET", "/authentication/onboarding-languages", true, true);
        // The prefix here is /auth, not the /authentication of the rows above. Paths are compared
        // as exact strings, so the difference matters.
        row(URLCommon::URL_GET_ONBOARDING_VOICE_PROMPTS, "GET", "/auth/voice-sample-prompts", true, true);
        // The trailing slash is part of the expected path. Listing and creating share it and
        // differ only by method.
        row(URLCommon::URL_CALENDAR_MEETINGS, "GET", "/meetings/", true, true);
        row(URLCommon::URL_CREATE_MEETING, "POST", "/meetings/", true, true);
        // The table holds templates: endpointPath returns the placeholder in braces unexpanded,
        // and the caller has to put the id in.
        row(URLCommon::URL_MEETING_TRANSCRIPT, "GET", "/meetings/{meeting_id}/transcripts", true, true);
        row(URLCommon::URL_MEETING_LIVE_TRANSCRIPT, "GET", "/meetings/{meeting_id}/live-transcript", true, true);
        row(URLCommon::URL_STRUCTURED_TEMPORARY_TRANSCRIPT, "GET", "/meetings/{meeting_id}/transcripts/temporary", true, true);
        // Delete, update and info share one template, so only the method tells these three
        // requests apart.
        row(URLCommon::URL_DELETE_MEETING, "DELETE", "/meetings/{meeting_id}", true, true);
        row(URLCommon::URL_UPDATE_MEETING, "PUT", "/meetings/{meeting_id}", true, true);
        row(URLCommon::URL_GET_MEETING_INFO, "GET", "/meetings/{meeting_id}", true, true);
        // Expects GET, although the constant's name speaks of creating.
        row(URLCommon::URL_CREATE_MEETING_SHARE_LINK, "GET", "/meetings/share-link/{meeting_id}", true, true);
        row(URLCommon::URL_ACCESS_SHARED_MEETING, "POST", "/meetings/shared-meeting", true, true);
        row(URLCommon::URL_GET_BOT_SCHEDULING, "GET", "/meetings/settings/bot-scheduling", true, true);
        row(URLCommon::URL_GENERATE_MEETING_AGENDA, "POST", "/meetings/{meeting_id}/generate-agenda", true, true);
        row(URLCommon::URL_FRAME_MEETING, "POST", "/meetings/{meeting_id}/framing", true, true);
        row(URLCommon::URL_MEETING_UPDATE_TRACKER, "POST", "/meetings/{meeting_id}/update-tracker", true, true);
        row(URLCommon::URL_GET_MEETING_INSIGHTS, "GET", "/insights/{meeting_id}", true, true);
        row(URLCommon::URL_GET_ONGOING_MEETING, "GET", "/meetings/ongoing", true, true);
        row(URLCommon::URL_GET_UPCOMING_MEETINGS, "GET", "/meetings/upcoming", true, true);
        row(URLCommon::URL_GET_RECENT_MEETINGS, "GET", "/meetings/recent", true, true);
        row(URLCommon::URL_CREATE_NOTE, "POST", "/notes/", true, true);
        row(URLCommon::URL_UPDATE_NOTE, "PUT", "/notes/{note_id}", true, true);
        row(URLCommon::URL_ACTIVATE_NOTIFICATIONS, "POST", "/notifications/activate", true, true);
        row(URLCommon::URL_GET_NOTIFICATIONS, "GET", "/notifications/", true, true);
        // The literal segment "all" would also fit the {notification_id} template of the next row,
        // so a notification id of "all" would address this endpoint instead.
        row(URLCommon::URL_DELETE_ALL_NOTIFICATION, "DELETE", "/notifications/all", true, true);
        row(URLCommon::URL_DELETE_NOTIFICATION, "DELETE", "/notifications/{notification_id}", true, true);
        // One of two rows expected not to be cacheable; the other is the speech token request,
        // URL_GET_STT_TOKEN.
        row(URLCommon::URL_AUDIO_END, "POST", "/audio/end", true, false);
        row(URLCommon::URL_UPDATE_MEETING_SPEAKERS, "PUT", "/audio/speakers/{meeting_id}", true, true);
        row(URLCommon::URL_GET_MEETING_SPEAKERS, "GET", "/audio/speakers/{meeting_id}", true, true);
        row(URLCommon::URL_GET_SPACES, "GET", "/spaces/", true, true);
        row(URLCommon::URL_CREATE_SPACE, "POST", "/spaces/", true, true);
        row(URLCommon::URL_UPDATE_SPACE, "PUT", "/spaces/{space_id}", true, true);
        row(URLCommon::URL_DELETE_SPACE, "DELETE", "/spaces/{space_id}", true, true);
        row(URLCommon::URL_ADD_MEETING_TO_SPACE, "POST", "/spaces/{space_id}/meetings/{meeting_id}", true, true);
        row(URLCommon::URL_GET_SEARCH_MEETINGS, "GET", "/meetings/search", true, true);
        row(URLCommon::URL_GET_SEARCH_CHAT, "GET", "/chat/search", true, true);
        row(URLCommon::URL_GET_CHAT_THREADS, "GET", "/chat/threads/{thread_id}", true, true);
        row(URLCommon::URL_POST_CHAT_MEETING_STREAM, "POST", "/chat/message/stream", true, true);
        row(URLCommon::URL_POST_CHAT_SPACE_STREAM, "POST", "/chat/message-space/stream", true, true);
        row(URLCommon::URL_POST_CHAT_GLOBAL_STREAM, "POST", "/chat/message-global/stream", true, true);
        row(URLCommon::URL_GET_CHAT_PROMPTS, "GET", "/chat/prompts", true, true);
        row(URLCommon::URL_DELETE_CHAT_THREADS, "DELETE", "/chat/{thread_id}", true, true);
        row(URLCommon::URL_GET_STT_TOKEN, "GET", "/audio/stt-token", true, false);
        row(URLCommon::URL_GET_TODAY_DASHBOARD, "GET", "/insights/today-dashboard", true, true);
        row(URLCommon::URL_UPDATE_TODAY_DASHBOARD_STATUS, "POST", "/insights/today-dashboard/update-status", true, true);
        row(URLCommon::URL_GET_MOMENTUM_DETAILS, "GET", "/insights/momentum-details", true, true);
        row(URLCommon::URL_GET_TODAY_DASHBOARD_DETAILS, "GET", "/insights/today-dashboard/details", true, true);
    }
    // Runs once per row and asks each lookup function separately. QCOMPARE returns from the slot
    // on the first mismatch, so later properties of that row are not checked, but the remaining
    // rows still run.
    void table()
    {
        // Each QFETCH must name a column and use exactly the type it was added with.
        QFETCH(int, value);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, auth);
        QFETCH(bool, cached);
        const auto e = static_cast<URLCommon>(value);
        QCOMPARE(requestTypeName(requestType(e)), method);
        QCOMPARE(endpointPath(e), path);
        QCOMPARE(requiresAuth(e), auth);
        QCOMPARE(isCacheable(e), cached);
    }
    // Every entry must sit at the index equal to its enum value, so the first constant is 0 and
    // there are no gaps or duplicates. An entry inserted in the wrong place fails at the first
    // index that is off. The checks on both ends also pin which constants are first and last, so
    // appending an endpoint means updating the last one here.
    void tableIsInDeclarationOrder()
    {
        const auto &t = endpointTable();
        QCOMPARE(t.front().value, URLCommon::URL_UPDATE_USER);
        QCOMPARE(t.back().value, URLCommon::URL_GET_TODAY_DASHBOARD_DETAILS);
        for (std::size_t i = 0; i < t.size(); ++i)
            QCOMPARE(static_cast<std::size_t>(t[i].value), i);
    }

    // The chat's answer stream sends its own requests on the table's three stream paths; the record
    // kit keeps its copy of them (it sits below the table), so the two must agree.
    void chatStreamPathsAreTheTables()
    {
        QCOMPARE(chatStreamPath(ChatType::meeting), endpointPath(URLCommon::URL_POST_CHAT_MEETING_STREAM));
        QCOMPARE(chatStreamPath(ChatType::space), endpointPath(URLCommon::URL_POST_CHAT_SPACE_STREAM));
        // The mirel chat type pairs with the global stream, not with a meeting or a space.
        QCOMPARE(chatStreamPath(ChatType::mirel), endpointPath(URLCommon::URL_POST_CHAT_GLOBAL_STREAM));
    }

    // The builders run here, while the rows are filled; pathBuilders only compares the finished
    // strings.
    void pathBuilders_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        // This builder returns a path without a leading slash, unlike the others.
        // configurationDefaultsAndJoining checks that apiUrl joins both forms.
        QTest::newRow("files") << RestCommon::fetchFilesBySpaceId("s1") << "documents/space/s1";
        QTest::newRow("space") << RestCommon::fetchSpaceBySpaceId("s1") << "/spaces/s1";
        QTest::newRow("overview") << RestCommon::overviewUrl("s1") << "/spaces/s1/overview";
        QTest::newRow("space meetings") << RestCommon::spaceMeetingsUrl("s1") << "/spaces/s1/meetings";
        // The caller passes only the id and the page. The limit of 20 comes from the builder, and
        // the parameter order counts because whole strings are compared.
        QTest::newRow("recent page 3") << RestCommon::fetchRecentMeetingFromSpace("s1", 3)
                                       << "/meetings/recent?page=3&limit=20&space_id=s1";
        QTest::newRow("chats space") << RestCommon::fetchChats(RestCommon::ChatType::space, "s1") << "/chat/?space_id=s1";
        QTest::newRow("chats meeting") << RestCommon::fetchChats(RestCommon::ChatType::meeting, "m1") << "/chat/?meeting_id=m1";
        QTest::newRow("chats global ignores id") << RestCommon::fetchChats(RestCommon::ChatType::mirel, "x") << "/chat/";
        // With an empty id the whole query is dropped, rather than sending an empty meeting_id.
        QTest::newRow("meeting chat without id") << RestCommon::fetchChats(RestCommon::ChatType::meeting, "") << "/chat/";
        QTest::newRow("space chat without id") << RestCommon::fetchChats(RestCommon::ChatType::space, "") << "/chat/";
        // Outside ids stay inside their segment or query component.
        QTest::newRow("query smuggling") << RestCommon::fetchSpaceBySpaceId("x&page=9") << "/spaces/x%26page%3D9";
        // Dots are unreserved in URLs, so ordinary percent-encoding leaves them alone; the builder
        // has to encode them as well. "../.." becomes %2E%2E, %2F, %2E%2E and stays one segment.
        // With plain dots, path normalisation could climb out of /spaces.
        QTest::newRow("path climbing") << RestCommon::overviewUrl("../..") << "/spaces/%2E%2E%2F%2E%2E/overview";
        QTest::newRow("query component") << RestCommon::fetchRecentMeetingFromSpace("a&limit=999", 1)
                                         << "/meetings/recent?page=1&limit=20&space_id=a%26limit%3D999";
        // An unencoded # would start the fragment and cut the id down to "m". Encoded as %23, with
        // ? as %3F, the full id stays in the query value.
        QTest::newRow("chat id") << RestCommon::fetchChats(RestCommon::ChatType::meeting, "m#1?x") << "/chat/?meeting_id=m%231%3Fx";
    }
    void pathBuilders()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }

    // https is accepted for any host, plain http only for a loopback host, and other schemes are
    // refused even on loopback.
    void configurationSchemes_data()
    {
        QTest::addColumn<QString>("api");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https anywhere") << "https://api.example.org" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http localhost") << "http://localhost:9" << true;
        // An IPv6 host needs the brackets so that its colons are not read as the port separator.
        QTest::newRow("http ipv6 loopback") << "http://[::1]:9" << true;
        QTest::newRow("http remote") << "http://api.example.org" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1" << false;
    }
    void configurationSchemes()
    {
        QFETCH(QString, api);
        QFETCH(bool, accepted);
        // Acceptance means that fromValues returns normally. Only std::invalid_argument counts as
        // a refusal; another exception type would escape the slot and not pass as a rejected
        // address.
        bool ok = true;
        try {
            AppConfiguration::fromValues(api);
        } catch (const std::invalid_argument &) {
            ok = false;
        }
        QCOMPARE(ok, accepted);
    }
    void configurationDefaultsAndJoining()
    {
        // An empty value selects the default root instead of being refused.
        const auto c = AppConfiguration::fromValues({});
        QCOMPARE(c.apiRoot.toString(), QString(AppConfiguration::kDefaultApiRoot));
        // The socket root is derived from the API root: same host, with https turned into wss and,
        // as the local case below shows, http into ws with the port kept.
        QCOMPARE(c.socketRoot.scheme(), QString("wss"));
        QCOMPARE(c.socketRoot.host(), c.apiRoot.host());
        const auto local = AppConfiguration::fromValues("http://127.0.0.1:5000");
        QCOMPARE(local.socketRoot.toString(), QString("ws://127.0.0.1:5000/"));
        // Joining gives exactly one slash between root and path, whether or not the path starts
        // with one.
        QCOMPARE(local.apiUrl("documents/space/s1").toString(), QString("http://127.0.0.1:5000/documents/space/s1"));
        QCOMPARE(local.apiUrl("/spaces/s1").toString(), QString("http://127.0.0.1:5000/spaces/s1"));
        // The query has to survive the join; if the text were set as a path only, the ? would be
        // encoded as %3F.
        QCOMPARE(local.apiUrl("/meetings/recent?page=3&limit=20&space_id=s1").toString(),
                 QString("http://127.0.0.1:5000/meetings/recent?page=3&limit=20&space_id=s1"));
        // load takes the root from this environment variable, and port 7 shows that the value was
        // really used and not the default.
        qputenv("MIREL_API_ROOT", "http://127.0.0.1:7");
        QCOMPARE(AppConfiguration::load().apiRoot.port(), 7);
        // A root from the environment is held to the same rule as one passed in: plain http to a
        // host that is not loopback throws.
        qputenv("MIREL_API_ROOT", "http://evil.example");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AppConfiguration::load());
        // The environment belongs to the whole process, so the variable is removed to keep a later
        // load from seeing the refused address.
        qunsetenv("MIREL_API_ROOT");
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include must follow
// the class, because Q_OBJECT is used in a source file here and not in a header.
QTEST_GUILESS_MAIN(EndpointsTest)
#include "test_endpoints.moc"

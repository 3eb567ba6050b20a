// Every named API function against the fake service with its demo data: what goes on the wire
// (method, path, query in order, body keys in order) and what the function answers on success
// and on a failed request. Then the rules that one row cannot show: body values, reader errors,
// the stored user and bot name, the timezone offset, the special success rules.
#include "api_catalog.h"
#include "api_rig.h"
#include "support/log_capture.h"
#include "data/datasource/local/key_value_store.h"
#include "data/datasource/local/secret_store.h"
#include "data/datasource/remote/app_model_api_store.h"
#include "data/datasource/remote/account_api.h"
#include "data/datasource/remote/meeting_api.h"
#include "ground/utils/uri_components.h"

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// True when every member of `part` is in `whole` (objects by key, arrays element by element with
// the same length, anything else equal).
bool holds(const Json &whole, const Json &part)
{
    // Keys that are only in `whole` are ignored, so an expected `{}` passes for any object. Key
    // order does not count here; where it matters, in request bodies, bodyKeys() checks it.
    if (part.is_object()) {
        if (!whole.is_object())
            return false;
        // contains() has to come first: indexing a const Json object with a key it lacks is
        // undefined in nlohmann's library. A member expected as null must therefore be present and
        // null; leaving it out does not match.
        for (auto it = part.begin(); it != part.end(); ++it)
            if (!whole.contains(it.key()) || !holds(whole[it.key()], it.value()))
                return false;
        return true;
    }
    if (part.is_array()) {
        // The length is checked before the loop indexes `whole`, and it makes an expected list
        // exact: `[{},{},{}]` asks for three elements of any object content, and `[]` matches only
        // an empty list.
        if (!whole.is_array() || whole.size() != part.size())
            return false;
        for (std::size_t i = 0; i < part.size(); ++i)
            if (!holds(whole[i], part[i]))
                return false;
        return true;
    }
    // Strings, numbers, booleans and null end the recursion and are compared by value, so an
    // expected null never matches false or an empty object.
    return whole == part;
}

// Reduces a request body to one word or line for the table: "-" when no bytes were sent, "null"
// for the JSON literal null, otherwise the top-level keys joined by commas. Nested keys are not
// listed, so `{"framing":{"other":"x"}}` gives "framing".
QString bodyKeys(const QByteArray &body)
{
    // Tested before parsing, because empty text is not valid JSON and has to stay distinct from a
    // body that says null.
    if (body.isEmpty())
        return QStringLiteral("-");
    const Json json = Json::parse(body.toStdString(), nullptr, false);
    if (json.is_null())
        return QStringLiteral("null");
    QStringList keys;
    // The keys come out in the order they were sent only because Json keeps insertion order. Rows
    // such as "title,description" depend on that; a sorting Json type would give
    // "description,title".
    for (auto it = json.begin(); it != json.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys.join(',');
}

// Runs a function by its catalog name and waits for its answer. The returned object carries
// "result", with "errorCallback" beside it when the function reported a message, or "error" when
// the call failed with an exception. `args` must be valid JSON, since this parse throws on
// malformed text.
Json call(ApiRig &rig, const QString &name, const QString &args)
{
    return await(tools::callApiFunction(rig.api(), name, Json::parse(args.toStdString())));
}

// Body of the simulated server failures. Its detail text comes back in the expected messages, as
// in "(HTTP 500): boom".
const char *kBoom = R"({"detail":"boom"})";

// What functions that hand the REST failure on to their caller answer when the service replies 500
// with kBoom: the body is kept, parsed, under data, and the status goes into statusCode. Both
// values must stay in step with the failure set in everyFunction().
const char *kRestFailure = R"({"result":{"success":false,"data":{"detail":"boom"},"statusCode":500}})";

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus `_data`. Every test builds its own ApiRig, so canned answers, stored tokens and recorded
// requests do not carry over from one row to the next.
class ApiFunctionsTest : public QObject {
    Q_OBJECT
private slots:
    // One row per function. The row name is also the name looked up in the catalog, so it must
    // match exactly. `args` holds the arguments as JSON, `body` uses the notation of bodyKeys(),
    // and `success` and `failure` are partial answers compared with holds().
    void everyFunction_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("failure");
        // The values are streamed in the order in which the columns were added above; Qt Test
        // matches them by position and type, so a new column has to be added in both places.
        auto row = [](const char *name, const char *args, const char *method, const char *path, const char *query,
                      const char *body, const char *success, const char *failure) {
            QTest::newRow(name) << args << method << path << query << body << success << failure;
        };
        const char *m1 = "/meetings/demo-meeting-1";
        // meetings, transcripts, insights, recordings
        row("requestOnGoingMeetings", "{}", "GET", "/meetings/ongoing", "", "-",
            R"({"result":[{"id":"demo-meeting-live"}]})",
            R"({"result":[],"errorCallback":"Failed to load ongoing meetings (HTTP 500): boom"})");
        // The query order is fixed by the function, not by the arguments: limit is given first
        // here, yet page=1 goes out first. The five list entries prove that the page is exactly
        // five long, though only the first id is checked.
        row("requestUpcomingMeetingsPage", R"({"limit":5,"page":1})", "GET", "/meetings/upcoming", "page=1&limit=5", "-",
            R"({"result":{"meetings":[{"id":"demo-joinable-now"},{},{},{},{}],"page":1,"total_pages":6}})",
            R"({"result":{"meetings":[],"page":1,"total_pages":0},"errorCallback":"Failed to load upcoming meetings (HTTP 500): boom"})");
        // No limit is passed, so limit=20 is the function's default. On failure the requested page
        // number is still returned, with an empty list and zero total pages.
        row("requestRecentMeetingsPage", R"({"page":2})", "GET", "/meetings/recent", "page=2&limit=20", "-",
            R"({"result":{"page":2,"total_pages":3}})",
            R"({"result":{"meetings":[],"page":2,"total_pages":0},"errorCallback":"Failed to load recent meetings (HTTP 500): boom"})");
        // The two dates become start_date and end_date, and order=desc is added without being
        // asked for. The expected ids run 3, 2, 1, and as holds() compares arrays by position, a
        // change of order would fail the row.
        row("requestPastMeetingsPage", R"({"endDateText":"2025-03-31","startDateText":"2025-03-01","limit":10,"page":1})",
            "GET", "/meetings/", "start_date=2025-03-01&end_date=2025-03-31&page=1&limit=10&order=desc", "-",
            R"({"result":[{"id":"demo-meeting-3"},{"id":"demo-meeting-2"},{"id":"demo-meeting-1"}]})",
            R"({"result":[],"errorCallback":"Failed to load past meetings (HTTP 500): boom"})");
        // A failed load gives only null: unlike the list functions above, nothing is passed to an
        // error callback.
        row("requestMeetingInfo", R"({"meetingId":"demo-meeting-1"})", "GET", m1, "", "-",
            R"({"result":{"id":"demo-meeting-1","summary":"Weekly product sync"}})", R"({"result":null})");
        row("searchMeetings", R"({"searchTerm":"Northwind"})", "GET", "/meetings/search", "searchTerm=Northwind", "-",
            R"({"result":{"results":[{"meeting_id":"demo-meeting-2"}]}})", kRestFailure);
        row("requestDeleteMeeting", R"({"meetingId":"demo-meeting-1"})", "DELETE", m1, "", "-", R"({"result":true})",
            R"({"result":false})");
        // Only the link is given; the other five keys are filled in by the function.
        // adHocMeetingBody() checks their values.
        row("requestAdHocCreateMeeting", R"({"meetingLink":"https://zoom.us/j/987654321"})", "POST", "/meetings/", "",
            "event_id,meeting_type,meeting_link,start_time,end_time,title", R"({"result":true})", R"({"result":false})");
        row("updateMeetingTitle", R"({"meetingId":"demo-meeting-1","title":"Renamed"})", "PUT", m1, "", "title",
            R"({"result":true})", R"({"result":false})");
        // Creating the link is a GET with the meeting id in the path, so there is no body;
        // accessSharedMeeting below sends the resulting share id in a POST body instead.
        row("createMeetingShareLink", R"({"meetingId":"demo-meeting-1"})", "GET", "/meetings/share-link/demo-meeting-1", "",
            "-", R"({"result":{"success":true,"statusCode":200,"data":{"share_id":"share-demo-meeting-1"}}})", kRestFailure);
        row("accessSharedMeeting", R"({"shareId":"share-demo-meeting-1"})", "POST", "/meetings/shared-meeting", "", "share_id",
            R"({"result":{"success":true,"statusCode":200,"data":{"meeting_id":"demo-meeting-1"}}})", kRestFailure);
        row("frameMeeting", R"({"meetingId":"demo-meeting-1","primaryPurpose":["decide"],"successCriteria":["owner"]})",
            "POST", "/meetings/demo-meeting-1/framing", "", "framing", R"({"result":{"success":true}})", kRestFailure);
        // Uses the same method and path as updateMeetingTitle but sends only the agenda key, so
        // neither of the two calls sends the other's field.
        row("createAgenda", R"({"meetingId":"demo-meeting-1","meetingAgenda":{"agenda":[{"title":"Intro","discussion_prompts":[]}]}})",
            "PUT", m1, "", "agenda", R"({"result":{"agenda":[{"title":"Intro"}]}})", kRestFailure);
        // Sends the same request as requestMeetingInfo. The difference is in the failure: here the
        // caller gets the REST failure with its status, there only null.
        row("getMeetingAgenda", R"({"meetingId":"demo-meeting-1"})", "GET", m1, "", "-",
            R"({"result":{"agenda":[{"title":"Launch checklist"},{"title":"Beta feedback"}]}})", kRestFailure);
        row("generateAgendaUsingAi", R"({"meetingId":"demo-meeting-1","generateAgendaRequest":{"agenda":"launch"}})", "POST",
            "/meetings/demo-meeting-1/generate-agenda", "", "agenda",
            R"({"result":{"agenda":[{"title":"Launch checklist"},{"title":"Beta feedback"}]}})", kRestFailure);
        // The function has nothing to send, yet its POST carries the JSON literal null as its
        // body. That is not the same as "-", which stands for no body at all.
        row("updateMeetingTracker", R"({"meetingId":"demo-meeting-1"})", "POST", "/meetings/demo-meeting-1/update-tracker",
            "", "null", R"({"result":{"tracker":[{"title":"Launch checklist"},{"title":"Beta feedback"}]}})", kRestFailure);
        row("getMeetingSpeakers", R"({"meetingId":"demo-meeting-1"})", "GET", "/audio/speakers/demo-meeting-1", "", "-",
            R"({"result":["Dana","Lee","Sam"]})", R"({"result":null})");
        row("updateMeetingSpeakers", R"({"meetingId":"demo-meeting-1","speakerMapping":{"Speaker 1":"Dana"}})", "PUT",
            "/audio/speakers/demo-meeting-1", "", "speaker_mapping", R"({"result":true})", R"({"result":false})");
        row("fetchLiveMeetingTranscript", R"({"meetingId":"demo-meeting-1","count":0,"page":1})", "GET",
            "/meetings/demo-meeting-1/live-transcript", "count=0&page=1&limit=20", "-",
            R"({"result":{"meeting_id":"demo-meeting-1"}})", R"({"result":null})");
        row("getComprehensiveInsights", R"({"meetingId":"demo-meeting-1"})", "GET", "/insights/demo-meeting-1", "", "-",
            R"({"result":{}})", R"({"result":null})");
        // Same request as getComprehensiveInsights above, with the answer turned into a list of
        // titled sections. All four sections and their order are checked. On failure this one
        // gives an empty list, the other null.
        row("getMeetingInsights", R"({"meetingId":"demo-meeting-1"})", "GET", "/insights/demo-meeting-1", "", "-",
            R"({"result":[{"title":"Overview","description":"Clear owners and decisions"},)"
            R"({"title":"Summary","items":["Launch is on track"]},{"title":"Action items","items":["Finish the press kit"]},)"
            R"({"title":"Keywords","description":"launch, pricing"}]})",
            R"({"result":[]})");
        // A meeting id made only of spaces counts as no meeting, so meeting_id is left out of the
        // body instead of being sent blank.
        row("createNote", R"({"description":"d","meetingId":"   ","title":"t"})", "POST", "/notes/", "", "title,description",
            R"({"result":{"success":true,"statusCode":200}})", kRestFailure);
        // Posts to the same path as createNote but names a meeting, which adds meeting_id as the
        // last key. It answers with the note itself, or null on failure, where createNote answers
        // with a REST result.
        row("createMeetingNote", R"({"description":"d","meetingId":"demo-meeting-2","title":"t"})", "POST", "/notes/", "",
            "title,description,meeting_id", R"({"result":{"title":"t","meeting_id":"demo-meeting-2"}})", R"({"result":null})");
        row("updateNote", R"({"description":"d","noteId":"demo-note-1","title":"t"})", "PUT", "/notes/demo-note-1", "",
            "title,description", R"({"result":{"success":true}})", kRestFailure);
        // The request is identical to that of updateNote; only the form of the answer differs, a
        // note or null instead of a REST result.
        row("updateMeetingNote", R"({"description":"d","noteId":"demo-note-1","title":"t"})", "PUT", "/notes/demo-note-1", "",
            "title,description", R"({"result":{"id":"demo-note-1","title":"t"}})", R"({"result":null})");
        row("requestGetBotSchedulingSettings", "{}", "GET", "/meetings/settings/bot-scheduling", "", "-",
            R"({"result":{"user_id":"demo-user","default_schedule_bots":true}})", R"({"result":null})");
        // The recording id travels as session_id. With an empty note, no further key is added to
        // the body.
        row("endAudioRecording", R"({"note":"","recordingId":"rec-1"})", "POST", "/audio/end", "", "session_id",
            R"({"result":{"success":true,"meeting_id":null}})", // the session's end never reached the socket
            R"({"result":{"success":false,"meeting_id":null}})");
        row("getSttTokenFromServer", "{}", "GET", "/audio/stt-token", "", "-", R"({"result":{"projectId":"demo-project"}})",
            R"({"result":null})");
        // account, notifications, spaces, chat, today
        row("fetchMeAwait", "{}", "GET", "/authentication/me", "", "-", R"({"result":{"name":"Dana Demo"}})", R"({"result":null})");
        row("requestUserDetailsAwait", "{}", "GET", "/authentication/me", "", "-", R"({"result":{"name":"Dana Demo"}})",
            R"({"result":null})");
        row("requestUserProfile", "{}", "GET", "/authentication/profile", "", "-",
            R"({"result":[{"question":"What is your role?"}]})", R"({"result":null})");
        // onboardingCompleted is sent first although the arguments name only the profile: the
        // function sets that flag itself, as onboardingFlagSetEvenWhenRequestFails() shows.
        row("updateUserPreference", R"({"selectedOnboardingOptions":{"profile":[{"question":"q","answer":["a"]}]}})", "PUT",
            "/authentication/update", "", "onboardingCompleted,profile", R"({"result":{"message":"Profile updated"}})",
            kRestFailure);
        // The timezone is not an argument but comes from the rig's clock; timezoneOffset() checks
        // how the number is written.
        row("updateTimezoneAndAppVersion", R"({"applicationVersionText":"1.2.3"})", "PUT", "/authentication/update", "",
            "timezone,version", R"({"result":true})", R"({"result":false})");
        // No push token is passed, yet fcm_device_token is still among the keys; its value in that
        // case is checked in logoutWithoutPushTokenSendsEmptyText().
        row("logout", R"({"unscheduleBots":true})", "POST", "/authentication/logout", "", "fcm_device_token,unscheduleBots",
            R"({"result":true})", R"({"result":false})");
        row("disconnectIntegration", R"({"serviceName":"slack"})", "DELETE", "/authentication/disconnect", "service=slack",
            "-", R"({"result":{"success":true}})", kRestFailure);
        row("getOnboardingLanguages", "{}", "GET", "/authentication/onboarding-languages", "", "-",
            R"({"result":[{"english":"English","native":"English"},{"english":"German","native":"Deutsch"},{"english":"Spanish"},{"english":"French"}]})",
            kRestFailure);
        row("getOnboardingVoicePrompts", "{}", "GET", "/auth/voice-sample-prompts", "", "-",
            R"({"result":["The quick brown fox jumps over the lazy dog.","Mirel keeps my meetings in one place."]})",
            kRestFailure);
        row("getLinkedAccounts", "{}", "GET", "/authentication/accounts", "", "-", R"({"result":{"success":true}})",
            kRestFailure);
        // The page size of 12 is the function's own. The twelve expected ids must match in number
        // and order, so changing the demo notifications means changing this row.
        row("callNotificationsAwait", R"({"page":1})", "GET", "/notifications/", "page=1&limit=12", "-",
            R"({"result":[{"id":"demo-notification-1"},{"id":"demo-notification-2"},{"id":"demo-notification-3"},{"id":"demo-notification-4"},{"id":"demo-notification-5"},{"id":"demo-notification-6"},{"id":"demo-notification-7"},{"id":"demo-notification-8"},{"id":"demo-notification-9"},{"id":"demo-notification-10"},{"id":"demo-notification-11"},{"id":"demo-notification-12"}]})", R"({"result":[]})"); // the demo's first page of twelve
        row("removeNotification", R"({"notificationId":"demo-notification-1"})", "DELETE",
            "/notifications/demo-notification-1", "", "-", R"({"result":true})", R"({"result":false})");
        row("clearNotifications", "{}", "DELETE", "/notifications/all", "", "-", R"({"result":true})", R"({"result":false})");
        row("setNotificationStatus", R"({"pushToken":"push-1"})", "POST", "/notifications/activate", "", "fcm_device_token",
            R"({"result":true})", R"({"result":false})");
        // Called without arguments, it still asks for an explicit first page of twenty.
        row("getSpaces", "{}", "GET", "/spaces/", "page=1&limit=20", "-",
            R"({"result":{"spaces":[{"name":"Spring launch"},{"name":"Customers"}]}})", kRestFailure);
        // Both ids go into the path, space first and meeting second, and the body is the literal
        // null as in updateMeetingTracker.
        row("addMeetingToSpace", R"({"meetingId":"demo-meeting-2","space":{"id":"demo-space-1","name":"Spring launch"}})",
            "POST", "/spaces/demo-space-1/meetings/demo-meeting-2", "", "null", R"({"result":{"success":true}})", kRestFailure);
        row("createSpace", R"({"space":{"name":"New","description":"d","meeting_ids":["demo-meeting-1"]}})", "POST",
            "/spaces/", "", "meeting_ids,description,name", R"({"result":{"name":"New"}})", kRestFailure);
        // The arguments hold no description, yet the key is sent: an update carries the same three
        // keys as createSpace, whichever of them were given.
        row("updateSpace", R"({"space":{"id":"demo-space-1","name":"Renamed","meeting_ids":[]}})", "PUT",
            "/spaces/demo-space-1", "", "meeting_ids,description,name", R"({"result":{"name":"Renamed"}})", kRestFailure);
        row("deleteSpace", R"({"space":{"id":"demo-space-2"}})", "DELETE", "/spaces/demo-space-2", "", "-",
            R"({"result":{"success":true,"space_id":"demo-space-2"}})", kRestFailure);
        row("searchChat", R"({"searchText":"pricing"})", "GET", "/chat/search", "query=pricing", "-",
            R"({"result":{"chats":[{"thread_id":"demo-thread-1"}]}})", R"({"result":null})");
        row("deleteChatThread", R"({"threadId":"demo-thread-1"})", "DELETE", "/chat/demo-thread-1", "", "-",
            R"({"result":true})", R"({"result":false})");
        // The chat kind is translated for the wire: "mirel" becomes type=global. The meeting kind
        // goes out as type=meeting, which readFailuresThatAnswerNothing() checks.
        row("getPrompts", R"({"chatKind":"mirel"})", "GET", "/chat/prompts", "type=global", "-",
            R"({"result":{"prompts":[{"label":"Prepare"},{"label":"Follow up"},{"label":"Connect Slack"}]}})",
            R"({"result":null})");
        row("getTodayDashboard", "{}", "GET", "/insights/today-dashboard", "", "-",
            R"({"result":{"momentum_bar":{"percentage":68}}})", R"({"result":null})");
        row("getTodayDashboardDetails", R"({"itemId":"demo-item-1"})", "GET", "/insights/today-dashboard/details",
            "id=demo-item-1", "-", R"({"result":{"item_uuid":"demo-item-1"}})", R"({"result":null})");
        row("getMomentumDetails", "{}", "GET", "/insights/momentum-details", "", "-", R"({"result":{"total_meetings":3}})",
            R"({"result":null})");
        row("updateTodayDashboardItemStatus", R"({"itemIdentifier":"demo-item-1","statusText":"done"})", "POST",
            "/insights/today-dashboard/update-status", "", "item_uuid,status", R"({"result":true})", R"({"result":false})");
    }

    // Runs a row twice, first against the demo data and then against a 500 on the same method and
    // path. A separate rig for each half lets both count requests from zero.
    void everyFunction()
    {
        QFETCH(QString, args);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, body);
        QFETCH(QString, success);
        QFETCH(QString, failure);
        const QString name = QString::fromLatin1(QTest::currentDataTag());

        ApiRig ok;
        const Json answer = call(ok, name, args);
        // The size is checked before last() is read, and exactly one request also rules out hidden
        // extra calls or repeats.
        QCOMPARE(ok.service.requests().size(), 1);
        const auto &r = ok.last();
        QCOMPARE(QString::fromLatin1(r.method), method);
        QCOMPARE(r.path, path);
        // The fully encoded form is compared, so characters that need escaping in a query must
        // appear escaped in the table.
        QCOMPARE(r.query.toString(QUrl::FullyEncoded), query);
        QCOMPARE(bodyKeys(r.body), body);
        // On a mismatch the whole answer is printed, because holds() itself does not say which
        // member differed.
        QVERIFY2(holds(answer, Json::parse(success.toStdString())), answer.dump().c_str());
        // A function may give the right answer and still report an error to the uncaught handler;
        // that would fail the row here.
        QVERIFY(ok.uncaught.isEmpty());

        ApiRig failed;
        // The failure is set for the row's own method and path. A request sent anywhere else would
        // get a different answer, and the expected failure would not appear.
        failed.service.on(method.toLatin1(), path, Answer::failure(500, kBoom));
        const Json failedAnswer = call(failed, name, args);
        // Still a single request: a 500 is not retried.
        QCOMPARE(failed.service.requests().size(), 1);
        QVERIFY2(holds(failedAnswer, Json::parse(failure.toStdString())), failedAnswer.dump().c_str());
        QVERIFY(failed.uncaught.isEmpty());
    }

    // ---- body values ----

    void adHocMeetingBody()
    {
        ApiRig rig;
        bool answered = false;
        // This overload reports through a callback, so the test waits for `answered` before it
        // reads the recorded body. The 5000 ms are an upper limit, not a fixed delay.
        requestAdHocCreateMeeting(rig.api(), "https://zoom.us/j/987654321", [&](bool ok) { answered = ok; });
        QVERIFY(QTest::qWaitFor([&] { return answered; }, 5000));
        const Json body = Json::parse(rig.last().body.toStdString());
        QCOMPARE(body["meeting_type"], Json("zoom"));
        QCOMPARE(body["start_time"], Json("2026-01-05T09:00:00Z")); // the clock's now
        QCOMPARE(body["end_time"], body["start_time"]);
        QCOMPARE(body["title"], Json("New Meeting"));
        // Only the length of the event id is checked, not its characters.
        QCOMPARE(body["event_id"].get<std::string>().size(), std::size_t(12));
        // The type is derived from the link alone: a Zoom link gave "zoom" above, a Google Meet
        // link gives "googlemeet", and an unrecognised host gives empty text.
        QCOMPARE(getMeetingType("https://meet.google.com/abc-defg-hij"), QString("googlemeet"));
        QCOMPARE(getMeetingType("https://example.com/call"), QString());
    }

    // The free text is trimmed first and its key is left out if nothing remains: three spaces give
    // no "other" at all, while "  notes " gives "other":"notes".
    void framingBody_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank other left out") << "   "
            << R"({"framing":{"primary_purpose":["decide"],"meeting_successfull":["owner"],"special_attention":[]}})";
        QTest::newRow("other trimmed") << "  notes "
            << R"({"framing":{"primary_purpose":["decide"],"meeting_successfull":["owner"],"special_attention":[],"other":"notes"}})";
    }
    void framingBody()
    {
        QFETCH(QString, other);
        QFETCH(QString, expected);
        ApiRig rig;
        // The list arguments do not follow the order of the body: {"decide"} becomes
        // primary_purpose, the empty list special_attention, and {"owner"} meeting_successfull.
        // Passing the last two the other way round would compile and fail only in the comparison
        // below.
        await(frameMeeting(rig.api(), "demo-meeting-1", other, {"decide"}, {}, {"owner"}));
        // The bytes are compared whole, so key spelling, key order and the empty special_attention
        // list are all part of the check.
        QCOMPARE(rig.last().body, QByteArray(expected.toUtf8()));
    }

    // The offset is sent in hours with a fraction: 19800 s / 3600 = 5.5 and -14400 s / 3600 =
    // -4.0. Whole hours keep their ".0", and UTC is written as 0.0.
    void timezoneOffset_data()
    {
        QTest::addColumn<int>("offsetSeconds");
        QTest::addColumn<QByteArray>("timezone");
        QTest::newRow("+05:30") << 19800 << QByteArray("5.5");
        QTest::newRow("-04:00") << -14400 << QByteArray("-4.0");
        QTest::newRow("UTC") << 0 << QByteArray("0.0");
    }
    void timezoneOffset()
    {
        QFETCH(int, offsetSeconds);
        QFETCH(QByteArray, timezone);
        // The rig's clock is set to a time with a fixed offset, so the result does not depend on
        // the timezone of the machine running the test.
        ApiRig rig(QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::OffsetFromUTC, offsetSeconds));
        QVERIFY(await(updateTimezoneAndAppVersion(rig.api(), "1.2.3")));
        // Compared as text on purpose: once parsed, 0 and 0.0 are equal as JSON numbers, and a
        // lost ".0" would go unnoticed.
        QCOMPARE(rig.last().body, R"({"timezone":)" + timezone + R"(,"version":"1.2.3"})");
    }

    // A missing push token must not remove the key or send null; the service gets an empty string.
    // The row in everyFunction() sees only that the key is there, not its value.
    void logoutWithoutPushTokenSendsEmptyText()
    {
        ApiRig rig;
        QVERIFY(await(logout(rig.api(), std::nullopt, false)));
        QCOMPARE(rig.last().body, QByteArray(R"({"fcm_device_token":"","unscheduleBots":false})"));
    }

    void idsGoIntoPathsAsOneSegment()
    {
        ApiRig rig;
        await(createMeetingShareLink(rig.api(), "../x?y=1"));
        // The fake shows the path decoded: sent unencoded, "../" would have left the share-link
        // folder and "?y=1" would have become a query.
        QCOMPARE(rig.last().path, QString("/meetings/share-link/../x?y=1"));
        QVERIFY(rig.last().query.isEmpty());
    }

    // An id that cannot be one path segment is refused before anything is sent, whichever API
    // function carries it: "%2E" would reach the service as "." (DELETE /meetings/{id} with "."
    // would be DELETE /meetings/). The caller hears the failure and why.
    void idsThatCannotBeOneSegmentAreRefusedUnsent_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("answer"); // what the function answers, as mirel-api prints it
        // Status code 0 stands for a refusal without any reply from the service. The reason is
        // taken from unusableIdMessage(), so rewording that text does not break the test.
        const QString refused = QStringLiteral(R"({"result":{"success":false,"data":"%1","statusCode":0}})")
                                    .arg(unusableIdMessage());
        // Three ids times three functions give nine rows. The functions are chosen for their
        // different failure forms: false, null and a REST failure.
        for (const char *id : {".", "..", ""}) {
            const QString meeting = QStringLiteral(R"({"meetingId":"%1"})").arg(id);
            QTest::addRow("delete meeting \"%s\"", id) << "requestDeleteMeeting" << meeting << R"({"result":false})";
            QTest::addRow("speakers \"%s\"", id) << "getMeetingSpeakers" << meeting << R"({"result":null})";
            QTest::addRow("share link \"%s\"", id) << "createMeetingShareLink" << meeting << refused;
        }
    }
    void idsThatCannotBeOneSegmentAreRefusedUnsent()
    {
        QFETCH(QString, function);
        QFETCH(QString, args);
        QFETCH(QString, answer);
        ApiRig rig;
        const Json got = call(rig, function, args);
        QVERIFY2(holds(got, Json::parse(answer.toStdString())), got.dump().c_str());
        // A request sent late would not have been recorded yet when the answer arrives. The short
        // wait gives it time to show up before the list is checked for being empty.
        QTest::qWait(20);
        QVERIFY(rig.service.requests().isEmpty());
    }

    // ---- failures and reader errors ----

    void noConnectionNoCacheReportsMarker()
    {
        ApiRig rig;
        // Set before the call, so the function finds no connection and, with a fresh rig, no
        // cached answer either. The message then ends in the marker and has no "(HTTP ...)" part,
        // since there was no reply to take a status from.
        rig.connectivity.setOffline();
        QString error;
        const auto meetings = await(requestOnGoingMeetings(rig.api(), [&](const QString &e) { error = e; }));
        QVERIFY(meetings.isEmpty());
        QCOMPARE(error, QString("Failed to load ongoing meetings: No_cache_is_available"));
        QVERIFY(rig.service.requests().isEmpty());
    }

    // A 200 reply can still be a failure: the body has a total but no list of meetings. The
    // message quotes the status and the body, with {"total":0} printed as {total: 0}.
    void pastMeetingsWithoutListIsAnError()
    {
        ApiRig rig;
        rig.service.on("GET", "/meetings/", Answer::json(R"({"total":0})"));
        QString error;
        const auto meetings = await(requestPastMeetingsPage(rig.api(), [&](const QString &e) { error = e; }, {}, {}));
        QVERIFY(meetings.isEmpty());
        QCOMPARE(error, QString("Failed to load past meetings (HTTP 200): {total: 0}"));
        // With no dates, page or limit given, those parameters are left out rather than sent
        // empty; only the fixed order remains.
        QCOMPARE(rig.last().query.toString(), QString("order=desc"));
    }

    // A callback function whose answer cannot be read calls nothing and reports to the handler;
    // an awaited one fails with the reader error; a list leaves out the rows it cannot read.
    void readerErrors()
    {
        ApiRig rig;
        // The reply is valid JSON but an array where a meeting object is needed, so the request
        // succeeds and the reading fails.
        rig.service.on("GET", "/meetings/demo-meeting-1", Answer::json("[1,2]"));
        int calls = 0;
        requestMeetingInfo(rig.api(), "demo-meeting-1", [&](CalendarMeetingPtr) { ++calls; });
        QVERIFY(QTest::qWaitFor([&] { return !rig.uncaught.isEmpty(); }, 5000));
        // The error has already been reported; the extra wait shows that the callback does not
        // follow it later.
        QTest::qWait(50);
        QCOMPARE(calls, 0);
        // A reader error starts with the place in the JSON where reading failed, and "$" stands
        // for the root of the document.
        QVERIFY(rig.uncaught.first().startsWith("$"));

        // Here the list itself has the wrong type, a string instead of an array, so there are no
        // rows to keep and the awaiting caller gets the exception.
        rig.service.on("GET", "/meetings/ongoing", Answer::json(R"({"meetings":"o1"})"));
        QVERIFY_THROWS_EXCEPTION(wire::WireError, await(requestOnGoingMeetings(rig.api(), [](const QString &) {})));
        // A list keeps the rows it can read.
        rig.service.clearAnswers("GET", "/meetings/ongoing");
        // Of three rows one survives: 1 is not an object, and o2 has a number where summary needs
        // text, which drops the whole row rather than just that field.
        rig.service.on("GET", "/meetings/ongoing", Answer::json(R"({"meetings":[1,{"id":"o1"},{"id":"o2","summary":7}]})"));
        const auto kept = await(requestOnGoingMeetings(rig.api(), [](const QString &) {}));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first()->id, std::optional<QString>("o1"));

        // The catalog shows the same as an error.
        rig.uncaught.clear();
        // The array answer set at the start for this meeting still applies. Through the catalog
        // the failed read becomes an "error" member, and no "result" appears beside it.
        const Json out = call(rig, "requestMeetingInfo", R"({"meetingId":"demo-meeting-1"})");
        QVERIFY(out.contains("error") && !out.contains("result"));
    }

    // Unlike requestOnGoingMeetings, these two turn an unreadable answer into an empty optional
    // instead of throwing. One bad label is enough to lose the whole prompts answer; rows are not
    // skipped here.
    void readFailuresThatAnswerNothing()
    {
        ApiRig rig;
        rig.service.on("GET", "/insights/today-dashboard", Answer::json(R"({"your_next":"not a list"})"));
        QCOMPARE(await(getTodayDashboard(rig.api())), std::nullopt);
        rig.service.on("GET", "/chat/prompts", Answer::json(R"({"prompts":[{"label":3}]})"));
        QCOMPARE(await(getPrompts(rig.api(), ChatType::meeting)).has_value(), false);
        QCOMPARE(rig.last().query.toString(), QString("type=meeting"));
    }

    // ---- stored user and bot name ----

    void fetchMeStoresUserAndBotName_data()
    {
        QTest::addColumn<bool>("storing");   // fetchMeAwait, else requestUserDetailsAwait
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("botName"); // in the token afterwards
        // The two functions call the same path but read different keys: fetchMeAwait takes
        // defaultBotName, requestUserDetailsAwait takes default_bot_name. "Old Bot" is the name
        // already in the rig's token, so seeing it afterwards means the token's name was not
        // touched.
        QTest::newRow("me: camel-case key") << true << R"({"name":"D","defaultBotName":"Camel"})" << "Camel";
        QTest::newRow("me: snake key ignored") << true << R"({"name":"D","default_bot_name":"Snake"})" << "Old Bot";
        QTest::newRow("details: snake key") << false << R"({"name":"D","default_bot_name":"Snake"})" << "Snake";
        QTest::newRow("details: camel key ignored") << false << R"({"name":"D","defaultBotName":"Camel"})" << "Old Bot";
        // A null name counts as no name and must not erase the stored one.
        QTest::newRow("details: null name") << false << R"({"name":"D","default_bot_name":null})" << "Old Bot";
    }
    void fetchMeStoresUserAndBotName()
    {
        QFETCH(bool, storing);
        QFETCH(QString, answer);
        QFETCH(QString, botName);
        ApiRig rig;
        rig.service.on("GET", "/authentication/me", Answer::json(answer.toUtf8()));
        const auto user = await(storing ? fetchMeAwait(rig.api()) : requestUserDetailsAwait(rig.api()));
        QVERIFY(user);
        QCOMPARE(user->name, std::optional<QString>("D"));
        // Only fetchMeAwait saves the user; requestUserDetailsAwait returns it and leaves the
        // store empty, though both may change the bot name.
        QCOMPARE(rig.store.user().has_value(), storing);
        QCOMPARE(rig.tokens.token()->defaultBotName, std::optional<QString>(botName));
        // Saving the bot name rewrites the stored token, so this guards against losing the access
        // token on the way.
        QCOMPARE(rig.tokens.token()->accessToken, std::optional<QString>(fake::kDemoAccessToken));
    }

    void fetchMeKeepsTheUserInThePreferencesStore()
    {
        ApiRig rig;
        AppModel model(std::make_unique<MemoryKeyValueStore>(), std::make_unique<MemorySecretStore>());
        QVERIFY(await(model.init()));
        AppModelApiStore store(model);
        // The context is the rig's own except for the store, which now leads to a real AppModel
        // kept in memory. It holds a plain pointer, so `store` and `model` have to outlive the
        // awaited call.
        ApiContext context = rig.api();
        context.store = &store;
        rig.service.on("GET", "/authentication/me", Answer::json(R"({"name":"Dana","defaultBotName":"B"})"));
        QVERIFY(await(fetchMeAwait(context)));
        QVERIFY(model.getUser());
        QCOMPARE(model.getUser()->name, std::optional<QString>("Dana"));
    }

    void botNameWithoutStoredTokenDoesNothing()
    {
        ApiRig rig;
        rig.service.clearAnswers();
        rig.tokens.clear();
        // With no token stored there is nothing to attach the name to, and the call must not
        // create a token that holds only a bot name.
        _saveBotName(rig.api(), "B");
        QVERIFY(!rig.tokens.token());
    }

    void updateMeetingTitleUpdatesLocalCopy()
    {
        ApiRig rig;
        QVERIFY(await(updateMeetingTitle(rig.api(), "demo-meeting-1", "Renamed")));
        // The local copy may be updated after the call has answered, so the test waits for it
        // instead of checking at once. The new title is found in the meeting's summary field.
        QVERIFY(QTest::qWaitFor([&] { return !rig.store.updatedMeetings().isEmpty(); }, 2000));
        QCOMPARE(rig.store.updatedMeetings().first()->summary, std::optional<QString>("Renamed"));

        rig.service.on("PUT", "/meetings/demo-meeting-2", Answer::json("[]")); // not a meeting: ignored
        // The rename still counts as successful, because the service accepted it; only the local
        // update is skipped, and no reader error is reported.
        QVERIFY(await(updateMeetingTitle(rig.api(), "demo-meeting-2", "X")));
        QTest::qWait(20);
        QCOMPARE(rig.store.updatedMeetings().size(), 1);
        QVERIFY(rig.uncaught.isEmpty());
    }

    // Only an explicit "success":false makes the result false. The status text is ignored, so
    // "failed" without a success key is still true, and so is a reply that is just a string.
    void notificationStatus_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("success false") << R"({"success":false,"status":"ok"})" << false;
        QTest::newRow("no success key") << R"({"status":"failed"})" << true;
        QTest::newRow("not an object") << R"("fine")" << true;
    }
    void notificationStatus()
    {
        QFETCH(QString, answer);
        QFETCH(bool, expected);
        ApiRig rig;
        rig.service.on("POST", "/notifications/activate", Answer::json(answer.toUtf8()));
        QCOMPARE(await(setNotificationStatus(rig.api(), "push-1")), expected);
    }

    void onboardingFlagSetEvenWhenRequestFails()
    {
        ApiRig rig;
        rig.service.on("PUT", "/authentication/update", Answer::failure(500, kBoom));
        SelectedOnboardingOptions options;
        bool called = false;
        updateUserPreference(rig.api(), [&](RecordOrFailure<Json> v) { called = std::holds_alternative<RestCallback>(v); },
                             options);
        // Checked before any waiting: the function sets the flag on the caller's object before it
        // returns, whatever the request later brings. The options are therefore changed in place,
        // not copied.
        QVERIFY(options.onboardingCompleted);
        QVERIFY(QTest::qWaitFor([&] { return called; }, 5000));
        QCOMPARE(Json::parse(rig.last().body.toStdString())["onboardingCompleted"], Json(true));
    }

    // Whole answers of the preference and onboarding calls are printed only when body logging is
    // switched on, and then with secrets redacted.
    void answerLinesOnlyWithBodyLogging_data()
    {
        QTest::addColumn<bool>("bodyLogging");
        QTest::newRow("default") << false;
        QTest::newRow("body logging on") << true;
    }
    void answerLinesOnlyWithBodyLogging()
    {
        QFETCH(bool, bodyLogging);
        ApiRig rig;
        rig.service.on("PUT", "/authentication/update", Answer::json(R"({"message":"ok","access_token":"leak"})"));
        // Created after the rig and before the two calls, so their answer lines fall inside the
        // capture. An empty rule leaves the logging categories at their defaults.
        LogCapture capture(bodyLogging ? QStringLiteral("mirel.network.body.debug=true") : QString());
        SelectedOnboardingOptions options;
        bool called = false;
        updateUserPreference(rig.api(), [&](RecordOrFailure<Json>) { called = true; }, options);
        getOnboardingLanguages(rig.api(), [&](RecordOrFailure<Json>) {});
        // The languages callback does nothing, so that call can be followed only by its recorded
        // request. The 20 ms after this leave time for its answer to arrive and be logged.
        const bool done = QTest::qWaitFor([&] { return called && rig.service.requests().size() == 2; }, 5000);
        QTest::qWait(20);
        capture.stop();
        const QStringList &lines = capture.lines();
        QVERIFY(done);
        // Answer lines start with the function name and a space; the anchor keeps out other lines
        // that merely mention one of the names. With logging on, one line per call makes two.
        const QStringList answers = lines.filter(QRegularExpression("^(updateUserPreference|getOnboardingLanguages) "));
        QCOMPARE(answers.size(), bodyLogging ? 2 : 0);
        // Every captured line is searched, in both modes, so the access token from the reply must
        // not show up in other log output either.
        for (const QString &line : lines)
            QVERIFY2(!line.contains("leak"), qPrintable(line));
    }

    void notificationsCallbackOnceWithEmptyListOnFailure()
    {
        ApiRig rig;
        rig.service.on("GET", "/notifications/", Answer::failure(503, kBoom));
        int calls = 0;
        // Starts at -1 so that a final 0 proves the callback delivered an empty list, rather than
        // the variable never having been set.
        qsizetype size = -1;
        await(callNotificationsAwait(rig.api(), [&](QList<NotificationDo> l) { ++calls; size = l.size(); }, 3));
        QCOMPARE(calls, 1);
        QCOMPARE(size, 0);
        QCOMPARE(rig.last().query.toString(), QString("page=3&limit=12"));
    }

    void spaceWithoutIdIsReportedNotSent()
    {
        ApiRig rig;
        int calls = 0;
        deleteSpace(rig.api(), [&](auto) { ++calls; }, Space());
        // Checked straight after the call, with no wait: the missing id is noticed before
        // deleteSpace() returns. Unlike the unusable ids above, it goes to the uncaught handler
        // and the callback is never called.
        QCOMPARE(rig.uncaught.size(), 1);
        QTest::qWait(20);
        QCOMPARE(calls, 0);
        QVERIFY(rig.service.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ApiFunctionsTest)
#include "test_api_functions.moc"

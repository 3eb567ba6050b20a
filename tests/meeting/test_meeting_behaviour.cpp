// Rules of the meeting-related records that are not a plain read and write-back: platform
// detection, upcoming meetings, in-place changes, the local form's bot name, transcript
// conversions and the momentum card. Runs with TZ=Europe/Berlin (see CMakeLists.txt).

#include "data/models/calendar_meeting_do.h"
#include "data/models/meeting_platform.h"

#include <QTest>

using namespace mirel;
using namespace Qt::StringLiterals;

namespace {

using OptText = std::optional<QString>;

OptText optArg(const QString& s) { return s == u"<absent>" ? OptText() : OptText(s); }

CalendarMeetingPtr meetingFrom(const char* json) { return CalendarMeetingDo::fromJson(Json::parse(json)); }

}  // namespace

Q_DECLARE_METATYPE(MeetingPlatform)

class MeetingBehaviour : public QObject {
    Q_OBJECT
private slots:
    void platform_data();
    void platform();
    void backendMeetingType();
    void upcoming_data();
    void upcoming();
    void copyFromTakesOnlyItsFields();
    void addSpace();
    void subTitleForPastMeeting_data();
    void subTitleForPastMeeting();
    void botInSession_data();
    void botInSession();
    void localBotName_data();
    void localBotName();
    void deviceMeetingTimes();
};

void MeetingBehaviour::platform_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("link");
    QTest::addColumn<MeetingPlatform>("expected");
    const QString meet = u"https://meet.google.com/abc-defg-hij"_s;
    QTest::newRow("type google meet in capitals wins over a zoom link") << u" Google Meet "_s << u"https://zoom.us/j/1"_s << MeetingPlatform::googleMeet;
    QTest::newRow("type gmeet") << u"gmeet"_s << u"<absent>"_s << MeetingPlatform::googleMeet;
    QTest::newRow("type msteams") << u"MSTeams"_s << u"<absent>"_s << MeetingPlatform::teams;
    QTest::newRow("type microsoft teams") << u"microsoft teams"_s << u""_s << MeetingPlatform::teams;
    QTest::newRow("type recording with a meet link") << u"recording"_s << meet << MeetingPlatform::voiceNote;
    QTest::newRow("type voice note") << u"Voice Note"_s << u"<absent>"_s << MeetingPlatform::voiceNote;
    QTest::newRow("audio_upload type falls to the link") << u"audio_upload"_s << meet << MeetingPlatform::googleMeet;
    QTest::newRow("audio_upload without link is a voice note") << u"audio_upload"_s << u"<absent>"_s << MeetingPlatform::voiceNote;
    QTest::newRow("no type, empty link is a voice note") << u"<absent>"_s << u""_s << MeetingPlatform::voiceNote;
    QTest::newRow("no type, link of blanks is unknown") << u"<absent>"_s << u"   "_s << MeetingPlatform::unknown;
    QTest::newRow("no type, unrecognised link") << u"<absent>"_s << u"https://example.org/call"_s << MeetingPlatform::unknown;
    QTest::newRow("zoom link in capitals") << u""_s << u"HTTPS://US02WEB.ZOOM.US/j/42"_s << MeetingPlatform::zoom;
    QTest::newRow("teams link") << u"<absent>"_s << u"https://teams.microsoft.com/l/meetup-join/x"_s << MeetingPlatform::teams;
    QTest::newRow("teams live link") << u"<absent>"_s << u"https://teams.live.com/meet/9"_s << MeetingPlatform::teams;
    QTest::newRow("maker's domain counts as teams") << u"<absent>"_s << u"https://microsoft.com/x"_s << MeetingPlatform::teams;
    QTest::newRow("unknown type, meet link") << u"webex"_s << meet << MeetingPlatform::googleMeet;
}

void MeetingBehaviour::platform() {
    QFETCH(QString, type);
    QFETCH(QString, link);
    QFETCH(MeetingPlatform, expected);
    QCOMPARE(meetingPlatformText(meetingPlatformFrom(optArg(link), optArg(type))), meetingPlatformText(expected));

    // The record answers the same from its own link and type.
    auto m = std::make_shared<CalendarMeetingDo>();
    m->meetingLink = optArg(link);
    m->meetingType = optArg(type);
    QCOMPARE(m->platform(), expected);
}

void MeetingBehaviour::backendMeetingType() {
    QCOMPARE(toBackendMeetingType(MeetingPlatform::googleMeet), OptText(u"googlemeet"_s));
    QCOMPARE(toBackendMeetingType(MeetingPlatform::zoom), OptText(u"zoom"_s));
    QCOMPARE(toBackendMeetingType(MeetingPlatform::teams), OptText(u"teams"_s));
    QCOMPARE(toBackendMeetingType(MeetingPlatform::voiceNote), OptText());
    QCOMPARE(toBackendMeetingType(MeetingPlatform::unknown), OptText());
    QCOMPARE(meetingPlatformText(MeetingPlatform::voiceNote), u"MeetingPlatform.voiceNote"_s);
}

void MeetingBehaviour::upcoming_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("expected");
    // now is 2025-03-05T12:00:00Z
    QTest::newRow("future, both flags false") << uR"({"start_time":"2025-03-05T12:30:00Z","transcript_available":false,"transcript_finished":"false"})"_s << true;
    QTest::newRow("future, flags absent") << uR"({"start_time":"2025-03-05T12:30:00Z"})"_s << false;
    QTest::newRow("future, one flag absent") << uR"({"start_time":"2025-03-05T12:30:00Z","transcript_available":false})"_s << false;
    QTest::newRow("future, transcript finished") << uR"({"start_time":"2025-03-05T12:30:00Z","transcript_available":false,"transcript_finished":true})"_s << false;
    QTest::newRow("exactly now") << uR"({"start_time":"2025-03-05T12:00:00Z","transcript_available":0,"transcript_finished":0})"_s << false;
    QTest::newRow("past") << uR"({"start_time":"2025-03-05T11:59:59Z","transcript_available":0,"transcript_finished":0})"_s << false;
    // Local 13:30 in Berlin (UTC+1) is 12:30Z.
    QTest::newRow("local time without zone is read as local") << uR"({"start_time":"2025-03-05T13:30:00","transcript_available":0,"transcript_finished":0})"_s << true;
    QTest::newRow("local 12:30 in Berlin is already past") << uR"({"start_time":"2025-03-05T12:30:00","transcript_available":0,"transcript_finished":0})"_s << false;
    QTest::newRow("no start") << uR"({"transcript_available":0,"transcript_finished":0})"_s << false;
}

void MeetingBehaviour::upcoming() {
    QFETCH(QString, json);
    QFETCH(bool, expected);
    const QDateTime now(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC);
    const auto m = CalendarMeetingDo::fromJson(Json::parse(json.toStdString()));
    QCOMPARE(m->isUpcomingMeeting(now), expected);
    QVERIFY(!m->isUpcoming);  // reading never sets the screen flag
}

void MeetingBehaviour::copyFromTakesOnlyItsFields() {
    const auto shown = meetingFrom(R"({"id":"m1","summary":"Old","description":"d","bot_scheduled":true,
        "bot_session_id":"b1","bot_name":"Bot","transcript_available":true,"transcript_finished":true,
        "agenda":[{"title":"A","discussion_prompts":[]}],"meeting_link":"https://zoom.us/j/1","owner":"o@x.io",
        "overall_score":7.0,"status":"confirmed"})");
    shown->isLoading = true;

    const auto fresh = meetingFrom(R"({"id":"other","summary":"New","bot_scheduled":false,"transcript_finished":false,
        "meeting_link":"https://meet.google.com/x","owner":"someone@x.io","overall_score":2.0})");
    shown->copyFrom(*fresh);
    QCOMPARE(shown->summary, OptText(u"New"_s));
    QCOMPARE(shown->description, OptText());          // absent values are copied too
    QCOMPARE(shown->botScheduled, std::optional<bool>(false));
    QCOMPARE(shown->botSessionId, OptText());
    QCOMPARE(shown->botName, OptText());
    QCOMPARE(shown->transcriptAvailable, std::optional<bool>());
    QCOMPARE(shown->transcriptFinished, std::optional<bool>(false));
    QCOMPARE(shown->agenda->size(), 1);              // no agenda in the fresh answer: kept
    QCOMPARE(shown->id, OptText(u"m1"_s));            // everything else stays
    QCOMPARE(shown->meetingLink, OptText(u"https://zoom.us/j/1"_s));
    QCOMPARE(shown->owner, OptText(u"o@x.io"_s));
    QCOMPARE(shown->overallScore, std::optional<double>(7.0));
    QCOMPARE(shown->status, OptText(u"confirmed"_s));
    QVERIFY(shown->isLoading);

    const auto withAgenda = meetingFrom(R"({"agenda":[{"title":"B","discussion_prompts":["p"]},{"title":"C","discussion_prompts":[]}]})");
    shown->copyFrom(*withAgenda);
    QCOMPARE(shown->agenda->size(), 2);
    QCOMPARE(shown->agenda->at(0).title, u"B"_s);
    // A new list: changing one meeting's agenda leaves the other's alone.
    shown->agenda->removeLast();
    QCOMPARE(withAgenda->agenda->size(), 2);
}

void MeetingBehaviour::addSpace() {
    auto m = std::make_shared<CalendarMeetingDo>();
    m->addSpace({u"s1"_s, u"Sales"_s});
    QCOMPARE(m->spaces->size(), 1);
    m->addSpace({u"s2"_s, u"Ops"_s});
    QCOMPARE(*m->spaces, (QList<SpacesRef>{{u"s1"_s, u"Sales"_s}, {u"s2"_s, u"Ops"_s}}));

    const auto read = meetingFrom(R"({"spaces":[]})");
    read->addSpace({u"s3"_s, std::nullopt});
    QCOMPARE(read->spaces->size(), 1);
    QCOMPARE(read->keptFields()["spaces"].dump(), std::string(R"([{"id":"s3","title":null}])"));
}

void MeetingBehaviour::subTitleForPastMeeting_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no attendees") << u"{}"_s << u"You"_s;
    QTest::newRow("empty list") << uR"({"attendees":[]})"_s << u"You"_s;
    QTest::newRow("one") << uR"({"attendees":["a@x.io"]})"_s << u"You"_s;
    QTest::newRow("two") << uR"({"attendees":["a@x.io","b@x.io"]})"_s << u"You + 1 more"_s;
    QTest::newRow("three") << uR"({"attendees":["a@x.io","b@x.io","c@x.io"]})"_s << u"You + 2 more"_s;
    QTest::newRow("blanks dropped before counting") << uR"({"attendees":["a@x.io","",{"name":"n"}]})"_s << u"You"_s;
}

void MeetingBehaviour::subTitleForPastMeeting() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(CalendarMeetingDo::fromJson(Json::parse(json.toStdString()))->subTitleForPastMeeting(), expected);
}

void MeetingBehaviour::botInSession_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("expected");
    QTest::newRow("exact") << u"in_session"_s << true;
    QTest::newRow("padded capitals") << u"  IN_Session "_s << true;
    QTest::newRow("other") << u"joining"_s << false;
    QTest::newRow("absent") << u"<absent>"_s << false;
}

void MeetingBehaviour::botInSession() {
    QFETCH(QString, status);
    QFETCH(bool, expected);
    auto m = std::make_shared<CalendarMeetingDo>();
    m->botStatus = optArg(status);
    QCOMPARE(m->isBotInSession(), expected);
}

void MeetingBehaviour::localBotName_data() {
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("expected");  // "<null>" for JSON null
    QTest::newRow("user with a name") << u"Ann"_s << u"Ann's bot"_s;
    QTest::newRow("no user") << u"<absent>"_s << u"<null>"_s;
    QTest::newRow("user without a name") << u""_s << u"<null>"_s;
}

void MeetingBehaviour::localBotName() {
    QFETCH(QString, userName);
    QFETCH(QString, expected);
    const auto m = meetingFrom(R"({"id":"m1","bot_name":"Their bot"})");
    const Json local = m->toJsonToSaveLocally(optArg(userName));
    if (expected == u"<null>")
        QVERIFY(local["bot_name"].is_null());
    else
        QCOMPARE(QString::fromStdString(local["bot_name"].get<std::string>()), expected);
    // Read back, the meeting carries the stored form's bot name.
    const auto back = CalendarMeetingDo::fromJson(local);
    QCOMPARE(back->botName, expected == u"<null>" ? OptText() : OptText(expected));
    QCOMPARE(back->id, OptText(u"m1"_s));
}

void MeetingBehaviour::deviceMeetingTimes() {
    auto m = std::make_shared<CalendarMeetingDo>();
    m->evaluateDisplayTimes();  // nothing set: passes
    m->startTime = u"2025-03-05T10:00:00Z"_s;
    m->endTime = u"not a time"_s;
    wire::WireError error("", "");
    QVERIFY(!wire::tryRead([&] { m->evaluateDisplayTimes(); return true; }, &error));
    QCOMPARE(QString::fromStdString(error.path()), u"$.end_time"_s);
    m->startTime = u""_s;  // with an empty start, the end is not looked at
    QVERIFY(wire::tryRead([&] { m->evaluateDisplayTimes(); return true; }));
    QVERIFY(!m->isUpcomingMeeting(QDateTime::fromSecsSinceEpoch(0)));
}

QTEST_GUILESS_MAIN(MeetingBehaviour)
#include "test_meeting_behaviour.moc"

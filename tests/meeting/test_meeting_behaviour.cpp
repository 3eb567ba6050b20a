// Rules of the meeting-related records that are not a plain read and write-back: platform
// detection, upcoming meetings, in-place changes, the local form's bot name, transcript
// conversions and the momentum card. Runs with TZ=Europe/Berlin (see CMakeLists.txt).

#include "ground/records/calendar_meeting_do.h"
#include "ground/records/meeting_lists.h"
#include "ground/records/meeting_platform.h"
#include "ground/records/today_models.h"
#include "ground/records/transcript_models.h"

#include <QTest>

using namespace mirel;
using namespace Qt::StringLiterals;

namespace {

using OptText = std::optional<QString>;

// The data columns hold plain strings, which cannot say "no value", so the marker <absent> stands
// for it. An empty string stays a value that is present: optArg("") holds "", while
// optArg("<absent>") holds nothing. Several rules below depend on that difference.
OptText optArg(const QString& s) { return s == u"<absent>" ? OptText() : OptText(s); }

CalendarMeetingPtr meetingFrom(const char* json) { return CalendarMeetingDo::fromJson(Json::parse(json)); }

}  // namespace

// Lets the enum travel through a test data column, for addColumn and QFETCH. The macro has to
// stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(MeetingPlatform)

class MeetingBehaviour : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs each slot with the one of the same name ending in _data and runs it once per
    // row, so the two names must be changed together.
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
    void transcriptConversions_data();
    void transcriptConversions();
    void calUtteranceWithoutTimestampUsesNow();
    void surgeCard_data();
    void surgeCard();
    void noSurgeCard();
    void agendaTitleWithTime_data();
    void agendaTitleWithTime();
    void noteCreateRequest_data();
    void noteCreateRequest();
    void agendaMadeOnDeviceReadsBack();
    void valueClassEquality();
};

// The rows fix the order of the decision: a recognised type wins, otherwise the link decides, and
// with no link at all the answer is a voice note.
void MeetingBehaviour::platform_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("link");
    QTest::addColumn<MeetingPlatform>("expected");
    const QString meet = u"https://meet.google.com/abc-defg-hij"_s;
    // Blanks around the type and its letter case must not matter, and the zoom link is not
    // consulted once the type is recognised.
    QTest::newRow("type google meet in capitals wins over a zoom link") << u" Google Meet "_s << u"https://zoom.us/j/1"_s << MeetingPlatform::googleMeet;
    QTest::newRow("type gmeet") << u"gmeet"_s << u"<absent>"_s << MeetingPlatform::googleMeet;
    QTest::newRow("type msteams") << u"MSTeams"_s << u"<absent>"_s << MeetingPlatform::teams;
    QTest::newRow("type microsoft teams") << u"microsoft teams"_s << u""_s << MeetingPlatform::teams;
    // A recording stays a voice note even with a link that would be recognised. The type
    // audio_upload, two rows down, is weaker: it gives way to a link when there is one.
    QTest::newRow("type recording with a meet link") << u"recording"_s << meet << MeetingPlatform::voiceNote;
    QTest::newRow("type voice note") << u"Voice Note"_s << u"<absent>"_s << MeetingPlatform::voiceNote;
    QTest::newRow("audio_upload type falls to the link") << u"audio_upload"_s << meet << MeetingPlatform::googleMeet;
    QTest::newRow("audio_upload without link is a voice note") << u"audio_upload"_s << u"<absent>"_s << MeetingPlatform::voiceNote;
    QTest::newRow("no type, empty link is a voice note") << u"<absent>"_s << u""_s << MeetingPlatform::voiceNote;
    // An empty link counts as no link, but one made of blanks counts as a link that matches
    // nothing. So "" gives voiceNote and "   " gives unknown.
    QTest::newRow("no type, link of blanks is unknown") << u"<absent>"_s << u"   "_s << MeetingPlatform::unknown;
    QTest::newRow("no type, unrecognised link") << u"<absent>"_s << u"https://example.org/call"_s << MeetingPlatform::unknown;
    // An empty type is treated like a missing one and lets the link decide; the host is matched
    // without regard to case.
    QTest::newRow("zoom link in capitals") << u""_s << u"HTTPS://US02WEB.ZOOM.US/j/42"_s << MeetingPlatform::zoom;
    QTest::newRow("teams link") << u"<absent>"_s << u"https://teams.microsoft.com/l/meetup-join/x"_s << MeetingPlatform::teams;
    QTest::newRow("teams live link") << u"<absent>"_s << u"https://teams.live.com/meet/9"_s << MeetingPlatform::teams;
    QTest::newRow("maker's domain counts as teams") << u"<absent>"_s << u"https://microsoft.com/x"_s << MeetingPlatform::teams;
    // A type that is not recognised does not end the search, so the meet link still gives
    // googleMeet.
    QTest::newRow("unknown type, meet link") << u"webex"_s << meet << MeetingPlatform::googleMeet;
}

void MeetingBehaviour::platform() {
    QFETCH(QString, type);
    QFETCH(QString, link);
    QFETCH(MeetingPlatform, expected);
    // The function takes the link first and the type second, the reverse of the columns. Both are
    // optional strings, so swapped arguments would still compile.
    QCOMPARE(meetingPlatformText(meetingPlatformFrom(optArg(link), optArg(type))), meetingPlatformText(expected));

    // The record answers the same from its own link and type.
    auto m = std::make_shared<CalendarMeetingDo>();
    m->meetingLink = optArg(link);
    m->meetingType = optArg(type);
    QCOMPARE(m->platform(), expected);
}

// Only the three online platforms have a backend type. For voiceNote and unknown the result is no
// value, not an empty string.
void MeetingBehaviour::backendMeetingType() {
    QCOMPARE(toBackendMeetingType(MeetingPlatform::googleMeet), OptText(u"googlemeet"_s));
    QCOMPARE(toBackendMeetingType(MeetingPlatform::zoom), OptText(u"zoom"_s));
    QCOMPARE(toBackendMeetingType(MeetingPlatform::teams), OptText(u"teams"_s));
    QCOMPARE(toBackendMeetingType(MeetingPlatform::voiceNote), OptText());
    QCOMPARE(toBackendMeetingType(MeetingPlatform::unknown), OptText());
    QCOMPARE(meetingPlatformText(MeetingPlatform::voiceNote), u"MeetingPlatform.voiceNote"_s);
}

// A meeting is upcoming when its start lies after now and both transcript flags are present and
// false. The false values come in several wire forms: false, "false" and 0.
void MeetingBehaviour::upcoming_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("expected");
    // now is 2025-03-05T12:00:00Z
    QTest::newRow("future, both flags false") << uR"({"start_time":"2025-03-05T12:30:00Z","transcript_available":false,"transcript_finished":"false"})"_s << true;
    // A missing flag is not taken as false, so a future start alone is not enough.
    QTest::newRow("future, flags absent") << uR"({"start_time":"2025-03-05T12:30:00Z"})"_s << false;
    QTest::newRow("future, one flag absent") << uR"({"start_time":"2025-03-05T12:30:00Z","transcript_available":false})"_s << false;
    QTest::newRow("future, transcript finished") << uR"({"start_time":"2025-03-05T12:30:00Z","transcript_available":false,"transcript_finished":true})"_s << false;
    // The comparison is strict: a start equal to now is no longer upcoming. The flags are 0 here,
    // so the time alone decides the result.
    QTest::newRow("exactly now") << uR"({"start_time":"2025-03-05T12:00:00Z","transcript_available":0,"transcript_finished":0})"_s << false;
    QTest::newRow("past") << uR"({"start_time":"2025-03-05T11:59:59Z","transcript_available":0,"transcript_finished":0})"_s << false;
    // Local 13:30 in Berlin (UTC+1) is 12:30Z.
    QTest::newRow("local time without zone is read as local") << uR"({"start_time":"2025-03-05T13:30:00","transcript_available":0,"transcript_finished":0})"_s << true;
    // Without a zone the text is Berlin time, so 12:30 means 11:30Z, half an hour before now. Read
    // as UTC it would wrongly count as upcoming.
    QTest::newRow("local 12:30 in Berlin is already past") << uR"({"start_time":"2025-03-05T12:30:00","transcript_available":0,"transcript_finished":0})"_s << false;
    QTest::newRow("no start") << uR"({"transcript_available":0,"transcript_finished":0})"_s << false;
}

void MeetingBehaviour::upcoming() {
    QFETCH(QString, json);
    QFETCH(bool, expected);
    // The method is given its now, so the rows hold whatever day the test runs.
    const QDateTime now(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC);
    const auto m = CalendarMeetingDo::fromJson(Json::parse(json.toStdString()));
    QCOMPARE(m->isUpcomingMeeting(now), expected);
    QVERIFY(!m->isUpcoming);  // reading never sets the screen flag
}

// copyFrom refreshes a meeting in place. Summary, description, the bot fields and the transcript
// flags take the fresh value even when it is absent; the agenda is replaced only when the fresh
// record has one; the other fields checked here keep their old value.
void MeetingBehaviour::copyFromTakesOnlyItsFields() {
    const auto shown = meetingFrom(R"({"id":"m1","summary":"Old","description":"d","bot_scheduled":true,
        "bot_session_id":"b1","bot_name":"Bot","transcript_available":true,"transcript_finished":true,
        "agenda":[{"title":"A","discussion_prompts":[]}],"meeting_link":"https://zoom.us/j/1","owner":"o@x.io",
        "overall_score":7.0,"status":"confirmed"})");
    shown->isLoading = true;

    // The id, link, owner and score differ from the shown meeting's on purpose, so copying one of
    // them by mistake would fail a check below. The description, bot session, bot name and
    // transcript_available are left out to show that absence is copied.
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

    // A fresh agenda replaces the old one and is not appended to it: one item "A" becomes the two
    // items "B" and "C", not three.
    const auto withAgenda = meetingFrom(R"({"agenda":[{"title":"B","discussion_prompts":["p"]},{"title":"C","discussion_prompts":[]}]})");
    shown->copyFrom(*withAgenda);
    QCOMPARE(shown->agenda->size(), 2);
    QCOMPARE(shown->agenda->at(0).title, u"B"_s);
    // A new list: changing one meeting's agenda leaves the other's alone.
    shown->agenda->removeLast();
    QCOMPARE(withAgenda->agenda->size(), 2);
}

// The first call starts from a record whose spaces were never set, so addSpace has to create the
// list. Later calls append and keep the order.
void MeetingBehaviour::addSpace() {
    auto m = std::make_shared<CalendarMeetingDo>();
    m->addSpace({u"s1"_s, u"Sales"_s});
    QCOMPARE(m->spaces->size(), 1);
    m->addSpace({u"s2"_s, u"Ops"_s});
    QCOMPARE(*m->spaces, (QList<SpacesRef>{{u"s1"_s, u"Sales"_s}, {u"s2"_s, u"Ops"_s}}));

    const auto read = meetingFrom(R"({"spaces":[]})");
    read->addSpace({u"s3"_s, std::nullopt});
    QCOMPARE(read->spaces->size(), 1);
    // After an in-place change keptFields() must hold the new entry too, not the empty list that
    // was read. The missing title is written as null and its key is kept.
    QCOMPARE(read->keptFields()["spaces"].dump(), std::string(R"([{"id":"s3","title":null}])"));
}

// The number shown is the count of usable attendees less one, and with one or none the text is
// just "You". Three addresses give "You + 2 more".
void MeetingBehaviour::subTitleForPastMeeting_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no attendees") << u"{}"_s << u"You"_s;
    QTest::newRow("empty list") << uR"({"attendees":[]})"_s << u"You"_s;
    QTest::newRow("one") << uR"({"attendees":["a@x.io"]})"_s << u"You"_s;
    QTest::newRow("two") << uR"({"attendees":["a@x.io","b@x.io"]})"_s << u"You + 1 more"_s;
    QTest::newRow("three") << uR"({"attendees":["a@x.io","b@x.io","c@x.io"]})"_s << u"You + 2 more"_s;
    // The empty string and the object that has only a name are both dropped, which leaves one
    // attendee. Counting all three entries would give "You + 2 more".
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
    // The status is set on the field directly, without reading JSON, so trimming and ignoring case
    // have to happen in isBotInSession() itself.
    m->botStatus = optArg(status);
    QCOMPARE(m->isBotInSession(), expected);
}

// A missing user and a user with an empty name end the same way: JSON null, not a name such as "'s
// bot".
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
    // The record has a bot name of its own to show that the local form does not keep it: the
    // stored name is built from the user's name, or is null.
    const auto m = meetingFrom(R"({"id":"m1","bot_name":"Their bot"})");
    const Json local = m->toJsonToSaveLocally(optArg(userName));
    if (expected == u"<null>")
        QVERIFY(local["bot_name"].is_null());
    else
        QCOMPARE(QString::fromStdString(local["bot_name"].get<std::string>()), expected);
    // Read back, the meeting carries the stored form's bot name.
    const auto back = CalendarMeetingDo::fromJson(local);
    // JSON null reads back as no value, so the "<null>" rows expect an absent name and not the
    // text "null".
    QCOMPARE(back->botName, expected == u"<null>" ? OptText() : OptText(expected));
    QCOMPARE(back->id, OptText(u"m1"_s));
}

// Covers times put on the record in place, not read from JSON. evaluateDisplayTimes() then reports
// a bad value as a wire error, and the order of the steps matters because the same record is used
// throughout.
void MeetingBehaviour::deviceMeetingTimes() {
    auto m = std::make_shared<CalendarMeetingDo>();
    m->evaluateDisplayTimes();  // nothing set: passes
    m->startTime = u"2025-03-05T10:00:00Z"_s;
    m->endTime = u"not a time"_s;
    wire::WireError error("", "");
    // tryRead turns the failure into an empty result and fills in the error. The lambda returns
    // true only so that there is a value on success. The path names the wire key, end_time, and
    // not the field endTime.
    QVERIFY(!wire::tryRead([&] { m->evaluateDisplayTimes(); return true; }, &error));
    QCOMPARE(QString::fromStdString(error.path()), u"$.end_time"_s);
    // The end still holds "not a time" here, so passing shows that an empty start stops the
    // evaluation before the end is reached.
    m->startTime = u""_s;  // with an empty start, the end is not looked at
    QVERIFY(wire::tryRead([&] { m->evaluateDisplayTimes(); return true; }));
    // With now at the epoch, a start in 2025 would lie ahead. The answer is still false, since
    // this record has an empty start and no transcript flags.
    QVERIFY(!m->isUpcomingMeeting(QDateTime::fromSecsSinceEpoch(0)));
}

// The start is in seconds since the epoch, whatever zone the text was written in, and the label is
// the local clock time in twelve-hour form. A text that is no full date and time gives no start.
void MeetingBehaviour::transcriptConversions_data() {
    QTest::addColumn<QString>("timestamp");  // "<absent>" for none
    QTest::addColumn<bool>("hasStart");
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("label");
    // Berlin: UTC+1 in winter, UTC+2 in summer.
    QTest::newRow("winter instant") << u"2025-01-15T08:30:00Z"_s << true << 1736929800.0 << u"09:30 AM"_s;
    // Summer time adds two hours: 12:05Z is 14:05 in Berlin, shown as "02:05 PM".
    QTest::newRow("summer instant") << u"2025-07-01T12:05:00Z"_s << true << 1751371500.0 << u"02:05 PM"_s;
    QTest::newRow("fraction below a millisecond dropped") << u"2025-07-01T12:05:00.1239Z"_s << true << 1751371500.123 << u"02:05 PM"_s;
    // Summer time began in Berlin at 01:00Z on this day, so 02:30Z is already 04:30. Read as local
    // time, 02:30 would fall in the hour the clocks skipped.
    QTest::newRow("offset instant") << u"2025-03-30T02:30:00+00:00"_s << true << 1743301800.0 << u"04:30 AM"_s;
    // Without a zone, 09:00 is Berlin time, so the label keeps 09:00 while the start is that of
    // 07:00Z.
    QTest::newRow("local text without zone") << u"2025-07-01T09:00:00"_s << true << 1751353200.0 << u"09:00 AM"_s;
    // A bare clock time names no day, so there is no start and the text becomes the label
    // unchanged; it is not turned into "12:05 AM".
    QTest::newRow("clock time only") << u"00:05"_s << false << 0.0 << u"00:05"_s;
    QTest::newRow("empty") << u""_s << false << 0.0 << u""_s;
    QTest::newRow("absent") << u"<absent>"_s << false << 0.0 << u""_s;
}

void MeetingBehaviour::transcriptConversions() {
    QFETCH(QString, timestamp);
    QFETCH(bool, hasStart);
    QFETCH(double, start);
    QFETCH(QString, label);
    Segments s;
    s.speaker = u"Ann"_s;
    s.timestamp = optArg(timestamp);
    const Utterance u = s.toUtterance();
    QCOMPARE(u.speaker, u"Ann"_s);
    QCOMPARE(u.text, QString());
    // A column of doubles cannot hold "no value", so hasStart says whether the start column
    // counts. The 0.0 in the other rows is only a filler.
    QCOMPARE(u.start.has_value(), hasStart);
    if (hasStart) QCOMPARE(*u.start, start);
    QCOMPARE(u.timeLabel, label);
    // The absent row is left out because toCalUtterance then falls back to now, which the next
    // test covers. An empty timestamp does go through here: it counts as present and must stay
    // empty.
    if (s.timestamp) {
        // The epoch serves as now so that a wrong fallback would show at once, as a timestamp in
        // 1970.
        const CalUtterance c = s.toCalUtterance(QDateTime::fromSecsSinceEpoch(0));
        QCOMPARE(c.timestamp, timestamp);
        QCOMPARE(c.timeLabel, label);
    }
}

void MeetingBehaviour::calUtteranceWithoutTimestampUsesNow() {
    Segments s;
    s.text = u"hello"_s;
    // Given in UTC with milliseconds, so the expected text shows both the move to Berlin time,
    // 12:05 to 14:05, and that the fraction .250 is kept.
    const QDateTime now(QDate(2025, 7, 1), QTime(12, 5, 7, 250), Qt::UTC);
    const CalUtterance c = s.toCalUtterance(now);
    QCOMPARE(c.speaker, QString());
    QCOMPARE(c.text, u"hello"_s);
    QCOMPARE(c.timestamp, u"2025-07-01T14:05:07.250"_s);  // local time, no zone designator
    QCOMPARE(c.timeLabel, u"02:05 PM"_s);
    // toUtterance() is given no now to fall back on, so the same segment has an empty label there.
    QCOMPARE(s.toUtterance().timeLabel, QString());
}

// The fill maps -100 to 100 percent onto 0 to 1 as (percentage + 100) / 200 and is held within
// that range. So 30 gives 130 / 200 = 0.65, and 150 would give 1.25 but stops at 1.0. The subtitle
// keeps the true number. Label, colour and icon follow the status, not the percentage.
void MeetingBehaviour::surgeCard_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("percentage");  // INT_MIN for absent
    QTest::addColumn<double>("fill");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("icon");
    // A missing percentage counts as 0, which puts the fill in the middle, at 0.5, and shows "0%
    // momentum".
    QTest::newRow("surge without percentage") << u"surge"_s << INT_MIN << 0.5 << u"Surge"_s << u"0% momentum"_s << QColor(37, 211, 102) << u"rocket_launch"_s;
    QTest::newRow("at risk far below") << u"at_risk"_s << -250 << 0.0 << u"At risk"_s << u"-250% momentum"_s << QColor(255, 144, 146) << u"warning"_s;
    QTest::newRow("dropping") << u"dropping"_s << -50 << 0.25 << u"Dropping"_s << u"-50% momentum"_s << QColor(241, 158, 15) << u"trending_down"_s;
    QTest::newRow("stable") << u"stable"_s << 0 << 0.5 << u"Stable"_s << u"0% momentum"_s << QColor(11, 174, 255) << u"trending_flat"_s;
    QTest::newRow("rising") << u"rising"_s << 30 << 0.65 << u"Rising"_s << u"30% momentum"_s << QColor(76, 175, 80) << u"trending_up"_s;
    QTest::newRow("surge above the range") << u"surge"_s << 150 << 1.0 << u"Surge"_s << u"150% momentum"_s << QColor(37, 211, 102) << u"rocket_launch"_s;
    // The lower edge reaches 0 by the formula itself: (-100 + 100) / 200.
    QTest::newRow("exactly -100") << u"stable"_s << -100 << 0.0 << u"Stable"_s << u"-100% momentum"_s << QColor(11, 174, 255) << u"trending_flat"_s;
}

void MeetingBehaviour::surgeCard() {
    QFETCH(QString, status);
    QFETCH(int, percentage);
    QFETCH(double, fill);
    QFETCH(QString, label);
    QFETCH(QString, subtitle);
    QFETCH(QColor, color);
    QFETCH(QString, icon);
    Json bar = {{"status", status.toStdString()}};
    // INT_MIN marks "absent" because 0 and negative numbers are real percentages. The key is then
    // left out of the JSON, not written as null.
    if (percentage != INT_MIN) bar["percentage"] = percentage;
    const auto card = SurgeCardData::fromMomentumBar(MomentumBar::fromJson(bar));
    QVERIFY(card);
    QCOMPARE(card->fill, fill);
    QCOMPARE(card->label, label);
    QCOMPARE(card->subtitle, subtitle);
    QCOMPARE(card->color, color);
    QCOMPARE(card->color.alpha(), 255);
    QCOMPARE(card->icon, icon);
}

// No card is the result for a missing bar and for a status that is not recognised. Callers have to
// test the result before using it.
void MeetingBehaviour::noSurgeCard() {
    QVERIFY(!SurgeCardData::fromMomentumBar(std::nullopt));
    // A status in another letter case is no status, so there is no card.
    QVERIFY(!SurgeCardData::fromMomentumBar(MomentumBar::fromJson({{"status", "Rising"}, {"percentage", 40}})));
    // A dashboard answer without a momentum bar must read without failing and leave momentumBar
    // empty, which fromMomentumBar accepts as it is.
    const auto dashboard = TodayDashboardResponse::fromJson({{"your_next", Json::array()}});
    QVERIFY(!SurgeCardData::fromMomentumBar(dashboard.momentumBar));
}

void MeetingBehaviour::agendaTitleWithTime_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("with time") << uR"({"title":"Intro","discussion_prompts":[],"time":15})"_s << u"Intro (15m)"_s;
    // Zero minutes is a value that is present, so it is shown. Testing the time for being non-zero
    // instead of present would lose the "(0m)".
    QTest::newRow("zero minutes") << uR"({"title":"Intro","discussion_prompts":[],"time":0})"_s << u"Intro (0m)"_s;
    QTest::newRow("without time") << uR"({"title":"Intro","discussion_prompts":[]})"_s << u"Intro"_s;
}

void MeetingBehaviour::agendaTitleWithTime() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(Agenda::fromJson(Json::parse(json.toStdString())).titleWithTime(), expected);
}

// The meeting id is trimmed first and then tested, so an id of blanks is treated like an empty
// one. In both cases the key is missing from the body, not sent as null or "".
void MeetingBehaviour::noteCreateRequest_data() {
    QTest::addColumn<QString>("meetingId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded id is trimmed") << u"  m1 "_s << uR"({"title":"T","description":"D","meeting_id":"m1"})"_s;
    QTest::newRow("blank id left out") << u"   "_s << uR"({"title":"T","description":"D"})"_s;
    QTest::newRow("empty id left out") << u""_s << uR"({"title":"T","description":"D"})"_s;
}

void MeetingBehaviour::noteCreateRequest() {
    QFETCH(QString, meetingId);
    QFETCH(QString, expected);
    const NoteCreateRequest body{u"T"_s, u"D"_s, meetingId};
    // The dumped text is compared as a whole, so the keys must come out as title, description,
    // meeting_id. That is not alphabetical order, so the order of writing has to be kept.
    QCOMPARE(QString::fromStdString(body.toJson().dump()), expected);
    QCOMPARE(QString::fromStdString(NoteUpdateRequest{u"T"_s, u"D"_s}.toJson().dump()), uR"({"title":"T","description":"D"})"_s);
    QCOMPARE(QString::fromStdString(GenerateAgendaRequest{u"plan the launch"_s}.toJson().dump()), uR"({"agenda":"plan the launch"})"_s);
}

void MeetingBehaviour::agendaMadeOnDeviceReadsBack() {
    // An item made on the device without prompts must survive the local cache: it is written
    // with an empty prompt list, which reads back.
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = u"m1"_s;
    Agenda item;
    item.title = u"Intro"_s;
    // The item has a title but its prompts were never set, and the meeting has neither link nor
    // type.
    m->agenda = QList<Agenda>{item};
    const Json local = m->toJsonToSaveLocally(u"Ann"_s);
    QVERIFY(local["agenda"][0]["discussion_prompts"].is_array());
    // Reading through tryRead makes a refused record fail the check below; it does not end the
    // test with an exception.
    const auto back = wire::tryRead([&] { return CalendarMeetingDo::fromJson(local); });
    QVERIFY(back);
    QCOMPARE((*back)->agenda->at(0), item);
    // With no link and no type, the platform is a voice note, as in the rows of platform_data().
    QCOMPARE((*back)->platform(), MeetingPlatform::voiceNote);
}

// Two kinds of record meet here. UpcomingMeetingItem is a value: equality, hash and text follow
// its contents. CalendarMeetingDo is handled through shared pointers, and two pointers are equal
// only when they name the same object.
void MeetingBehaviour::valueClassEquality() {
    const char* row = R"({"id":"m1","start_time":"s","end_time":"e","attendees":["a","b"],
        "spaces":[{"id":"s1","title":"Sales"}],"agenda_quality":{"k":[1,2]},"framing":{"primary_purpose":["p"]}})";
    const auto a = UpcomingMeetingItem::fromJson(Json::parse(row));
    const auto b = UpcomingMeetingItem::fromJson(Json::parse(row));
    QVERIFY(&a.attendees != &b.attendees);
    QVERIFY(a == b);
    // Equal values must have equal hashes, or a QHash or QSet would hold both as different keys. A
    // field added to the comparison must therefore not make the hash differ for equal items.
    QCOMPARE(qHash(a), qHash(b));
    auto c = b;
    c.attendees = {u"a"_s};
    QVERIFY(!(a == c));
    auto d = b;
    // Only a list inside framing changes, so the comparison has to go into the nested record and
    // not stop at the outer fields.
    d.framing->specialAttention = {u"x"_s};
    QVERIFY(!(a == d));
    // Only the start of the text is fixed. A missing summary prints as null while a missing agenda
    // prints as an empty list, and the times appear as the text that was read, here "s" and "e".
    QVERIFY2(a.toString().startsWith(u"UpcomingMeetingItem(id: m1, summary: null, description: null, agenda: [], startTime: s, endTime: e, attendees: [a, b]"_s),
             qPrintable(a.toString()));

    // The meeting record is compared by identity: two reads of the same answer are two meetings.
    const auto m1 = meetingFrom(R"({"id":"m1"})");
    const auto m2 = meetingFrom(R"({"id":"m1"})");
    QVERIFY(m1 != m2);
    // Copying the pointer copies no meeting, so a flag set through one holder is seen by the
    // others.
    const CalendarMeetingPtr shared = m1;
    shared->isLoading = true;
    QVERIFY(m1->isLoading);
}

// Runs with a QCoreApplication, so the test needs no display; QColor works without a GUI
// application.
QTEST_GUILESS_MAIN(MeetingBehaviour)
#include "test_meeting_behaviour.moc"

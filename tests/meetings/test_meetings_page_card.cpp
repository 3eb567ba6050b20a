// The meeting card: what the presenter derives from a meeting at a given moment (runs with
// TZ=Europe/Berlin, so zoned times are turned into Berlin wall time), the options and their
// actions, and the card, pills, skeletons and options sheet in a real engine offscreen.
#include "ground/wire/json.h"
#include "presentation/meetings/meetings_page_card.h"
#include "presentation/ui_kit/overlay_host.h"
#include "support/await_task.h"
#include "support/kit_harness.h"

#include <QPointer>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using test::KitEngine;
using test::findItem;
using test::centreOf;

namespace {

using Variant = MeetingsPageCardVariant;
using Option = MeetingCardOption;
using Action = MeetingCardAction;

// A meeting from JSON written with single quotes. Times are set after reading, so that texts the
// record reader refuses ("tomorrow") can be tried too.
CalendarMeetingPtr meetingFrom(QByteArray json)
{
    // Every single quote is replaced, so no value in a test row may contain an apostrophe. The
    // array is taken by value, which leaves shared inputs such as kTenToEleven untouched.
    json.replace('\'', '"');
    // An empty array becomes an empty object without going through the parser.
    Json j = json.isEmpty() ? Json::object() : wire::parseJson(json);
    // A missing key stays nullopt, which is not the same as an empty text. A key that is present
    // must hold a JSON string, because it is read as std::string.
    std::optional<QString> start, end;
    if (j.contains("start_time"))
        start = QString::fromStdString(j["start_time"].get<std::string>());
    if (j.contains("end_time"))
        end = QString::fromStdString(j["end_time"].get<std::string>());
    // Both keys go before the record reader sees the object, so an unreadable time cannot make it
    // refuse the whole meeting. The raw texts are put back on the finished record below.
    j.erase("start_time");
    j.erase("end_time");
    CalendarMeetingPtr m = CalendarMeetingDo::fromJson(j);
    m->startTime = start;
    m->endTime = end;
    return m;
}

// 10 March 2026 in Berlin (UTC+1).
QDateTime at(const QString &hms, int day = 10)
{
    // No time zone is passed, so the result is in the local zone and is Berlin time only under the
    // TZ named above. The hour must have two digits to match the pattern. The callers keep the
    // default day, so rows move the meeting's date and not the day of "now".
    return QDateTime(QDate(2026, 3, day), QTime::fromString(hms, QStringLiteral("HH:mm:ss")));
}

// These times carry no zone, so they count as wall time and compare directly with at(). The link
// matters as well: without one the join window would stay closed at any moment.
const QByteArray kTenToEleven = "{'start_time':'2026-03-10T10:00:00','end_time':'2026-03-10T11:00:00',"
                                "'meeting_link':'https://meet.example.com/abc'}";

// Passing every action lets a test show that something is missing because of the variant, the
// status or a denial, and not because the list withheld the action. An action added to the enum
// has to be added here too.
constexpr MeetingCardActions kAllActions =
    Action::tap | Action::frame | Action::viewLiveNotes | Action::attendWithMirel | Action::deleteMeeting |
    Action::editMeetingName | Action::attachFile | Action::addToSpace | Action::prep | Action::joinMeeting;

// The sheet slides in, so a tile's centre is only worth clicking once progress has reached 1. The
// frame is looked up again on each poll because it may not exist at first; on a timeout the result
// is false.
bool settledSheet(KitEngine &kit)
{
    return QTest::qWaitFor([&] {
        QQuickItem *frame = kit.find(QStringLiteral("bottomSheetFrame"));
        return frame && frame->property("progress").toReal() >= 1.0;
    });
}

// A missing item gives a marker text instead of a null dereference, so a failed comparison says
// what went wrong.
QString textOf(KitEngine &kit, const QString &name)
{
    QQuickItem *item = kit.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// A QML object declaration that may use the meetings views.
QQuickItem *createMeetingsItem(KitEngine &kit, const QByteArray &body, const QVariantMap &properties = {})
{
    // The import makes the types of that directory known to the body. The newline has to stay,
    // since it ends the import statement before the declaration begins.
    return kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n" + body, properties);
}

// A null item counts as not shown, so a "hidden" check passes both for an item that was never
// built and for one that exists but is invisible. isVisible() is also false when a parent is
// hidden.
bool shown(QQuickItem *item)
{
    return item && item->isVisible();
}

} // namespace

// Qt Test calls each private slot as a test. Where a slot has a partner ending in _data, the
// partner fills a table first and the test then runs once per row, with QFETCH reading columns by
// name and exact type. Plain literals in a row become QString, which is why meeting texts are
// wrapped in QByteArray.
class MeetingsPageCardTest : public QObject {
    Q_OBJECT
private slots:
    // The join window of a 10:00-11:00 meeting: open from 09:45:00 to 11:00:00, both included;
    // never without a link or with a time that cannot be read.
    void joinWindow_data()
    {
        QTest::addColumn<QByteArray>("meeting");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("open");

        QTest::newRow("20 minutes before") << kTenToEleven << at("09:40:00") << false;
        // The edges are tried one second apart: 09:44:59 is closed and 09:45:00 open, 11:00:00 is
        // open and 11:00:01 closed. A comparison in whole minutes or with a strict bound would
        // fail one of them.
        QTest::newRow("a second too early") << kTenToEleven << at("09:44:59") << false;
        QTest::newRow("15 minutes before") << kTenToEleven << at("09:45:00") << true;
        QTest::newRow("running") << kTenToEleven << at("10:30:00") << true;
        QTest::newRow("at the end") << kTenToEleven << at("11:00:00") << true;
        QTest::newRow("a second after the end") << kTenToEleven << at("11:00:01") << false;
        // From here to the row without an end, "now" is 10:30, the middle of the meeting, so only
        // the missing or unreadable piece can close the window.
        QTest::newRow("no link") << QByteArray("{'start_time':'2026-03-10T10:00:00','end_time':'2026-03-10T11:00:00'}")
                                 << at("10:30:00") << false;
        // A link made of spaces counts as no link, so testing for an empty string alone is not
        // enough.
        QTest::newRow("blank link")
            << QByteArray("{'start_time':'2026-03-10T10:00:00','end_time':'2026-03-10T11:00:00','meeting_link':'  '}")
            << at("10:30:00") << false;
        QTest::newRow("unreadable start")
            << QByteArray("{'start_time':'tomorrow','end_time':'2026-03-10T11:00:00','meeting_link':'https://x.example'}")
            << at("10:30:00") << false;
        // Without an end the window is closed; it does not stay open indefinitely.
        QTest::newRow("no end") << QByteArray("{'start_time':'2026-03-10T10:00:00','meeting_link':'https://x.example'}")
                                << at("10:30:00") << false;
        // 09:00Z is 10:00 in Berlin.
        QTest::newRow("zoned times")
            << QByteArray("{'start_time':'2026-03-10T09:00:00Z','end_time':'2026-03-10T10:00:00Z','meeting_link':'https://x.example'}")
            << at("09:45:00") << true;
    }
    void joinWindow()
    {
        QFETCH(QByteArray, meeting);
        QFETCH(QDateTime, now);
        QFETCH(bool, open);

        const CalendarMeetingPtr m = meetingFrom(meeting);
        QCOMPARE(isJoinWindowOpen(*m, now), open);
        // The up-next menu offers join either way, disabled while the window is closed.
        const auto card = presentMeetingsPageCard(*m, Variant::upNext, now, kAllActions);
        // The card must agree with the free function for the same meeting and moment, as the
        // menu's disabled state follows the same rule.
        QCOMPARE(card.joinWindowOpen, open);
        QVERIFY(card.options.contains(Option::joinMeeting));
        QCOMPARE(card.disabledOptions.contains(Option::joinMeeting), !open);
    }

    // Time, duration, minutes until start and the range label of one meeting.
    void times_data()
    {
        QTest::addColumn<QByteArray>("meeting");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("timeLabel");
        QTest::addColumn<QString>("duration"); // empty: none
        QTest::addColumn<QString>("range");
        // The marker has to lie outside the real values: a meeting that has begun gives negative
        // minutes, so -1 or 0 would be ambiguous.
        QTest::addColumn<int>("minutes");      // INT_MIN: absent

        // The meeting began at 10:00 and it is 12:00, so the minutes until start are -120 and are
        // not clamped to zero.
        QTest::newRow("45 minutes")
            << QByteArray("{'start_time':'2026-03-10T10:00:00','end_time':'2026-03-10T10:45:00'}") << at("12:00:00")
            << "10:00 AM" << "45 minutes" << QString::fromUtf8("Today \u00B7 10:00 AM - 10:45 AM") << -120;
        // From 13:00:00 to 13:01:59 is 119 seconds, cut down to 1 minute. The stored 600 seconds
        // would give 10 minutes but are ignored, because both times are usable. From 12:00:30 to
        // 13:00:00 is 59.5 minutes, cut down to 59.
        QTest::newRow("whole minutes only")
            << QByteArray("{'start_time':'2026-03-10T13:00:00','end_time':'2026-03-10T13:01:59','duration':600}")
            << at("12:00:30") << "1:00 PM" << "1 minute" << QString::fromUtf8("Today \u00B7 1:00 PM - 1:01 PM") << 59;
        // With no end the stored seconds are used: 90 / 60 = 1.5, rounded to 2. Stored seconds are
        // rounded, whereas a length taken from the two times is cut. The range needs both times,
        // so it is only a dash.
        QTest::newRow("no end: stored seconds, 1.5 rounds up")
            << QByteArray("{'start_time':'2026-03-10T10:00:00','duration':90}") << at("12:00:00") << "10:00 AM"
            << "2 minutes" << QString::fromUtf8("\u2013") << -120;
        // An end before the start gives no usable length, so the stored 150 seconds count: 2.5
        // minutes become 3, which rules out rounding halves to the even number. The range still
        // prints both times as they are.
        QTest::newRow("end before start: stored seconds, 2.5 rounds up")
            << QByteArray("{'start_time':'2026-03-10T10:00:00','end_time':'2026-03-10T09:00:00','duration':150}")
            << at("12:00:00") << "10:00 AM" << "3 minutes" << QString::fromUtf8("Today \u00B7 10:00 AM - 9:00 AM") << -120;
        // Zero seconds give no duration label at all, not "0 minutes".
        QTest::newRow("zero duration")
            << QByteArray("{'start_time':'2026-03-10T10:00:00','duration':0}") << at("12:00:00") << "10:00 AM" << ""
            << QString::fromUtf8("\u2013") << -120;
        // From 12:00 to 09:00 the next day is 21 hours, or 1260 minutes. The zoned row below works
        // the same way after conversion: 12:00 to 00:30 is 12.5 hours, or 750 minutes.
        QTest::newRow("tomorrow")
            << QByteArray("{'start_time':'2026-03-11T09:00:00','end_time':'2026-03-11T09:30:00'}") << at("12:00:00")
            << "9:00 AM" << "30 minutes" << QString::fromUtf8("Tomorrow \u00B7 9:00 AM - 9:30 AM") << 1260;
        // 23:30Z on the 10th is 00:30 on the 11th in Berlin: tomorrow, by the local date.
        QTest::newRow("zoned, local date")
            << QByteArray("{'start_time':'2026-03-10T23:30:00Z','end_time':'2026-03-11T00:15:00Z'}") << at("12:00:00")
            << "12:30 AM" << "45 minutes" << QString::fromUtf8("Tomorrow \u00B7 12:30 AM - 1:15 AM") << 750;
        // A date that is neither today nor tomorrow is written as day and month. 5 March lies in
        // the past: five days are 7200 minutes, less the 125 between 12:00 and 14:05, which gives
        // -7075.
        QTest::newRow("later day")
            << QByteArray("{'start_time':'2026-03-05T14:05:00','end_time':'2026-03-05T15:00:00'}") << at("12:00:00")
            << "2:05 PM" << "55 minutes" << QString::fromUtf8("5 Mar \u00B7 2:05 PM - 3:00 PM") << -7075;
        // An unreadable start removes the time, the range and the minutes, but not the duration:
        // the stored 60 seconds still give 1 minute.
        QTest::newRow("unreadable start")
            << QByteArray("{'start_time':'soon','end_time':'2026-03-10T11:00:00','duration':60}") << at("12:00:00")
            << QString::fromUtf8("\u2013") << "1 minute" << QString::fromUtf8("\u2013") << INT_MIN;
        QTest::newRow("no times") << QByteArray("{}") << at("12:00:00") << QString::fromUtf8("\u2013") << ""
                                  << QString::fromUtf8("\u2013") << INT_MIN;
    }
    void times()
    {
        QFETCH(QByteArray, meeting);
        QFETCH(QDateTime, now);
        QFETCH(QString, timeLabel);
        QFETCH(QString, duration);
        QFETCH(QString, range);
        QFETCH(int, minutes);

        // The action set is empty on purpose: the time texts depend on the meeting and the moment,
        // not on what the list allows.
        const auto card = presentMeetingsPageCard(*meetingFrom(meeting), Variant::recent, now, {});
        QCOMPARE(card.timeLabel, timeLabel);
        // value_or turns an absent label into an empty text, so this comparison alone would accept
        // a label that is present but empty. The next check tells the two apart.
        QCOMPARE(card.durationLabel.value_or(QString()), duration);
        QCOMPARE(card.durationLabel.has_value(), !duration.isEmpty());
        QCOMPARE(card.timeRange, range);
        if (minutes == INT_MIN)
            QVERIFY(!card.minutesUntilStart);
        else
            QCOMPARE(card.minutesUntilStart, std::optional<qint64>(minutes));
    }

    // The live card's bot status pill.
    void liveBotPill_data()
    {
        QTest::addColumn<QByteArray>("meeting");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("liveNotes");

        // The status is trimmed and compared without regard to case before it is matched. In this
        // table the live notes link goes with in_session and no other status.
        QTest::newRow("in session, padded and upper case") << QByteArray("{'bot_status':' IN_SESSION '}") << "In session" << true;
        QTest::newRow("waiting room") << QByteArray("{'bot_status':'in_waiting_room'}") << "In waiting room" << false;
        QTest::newRow("left") << QByteArray("{'bot_status':'left'}") << "Left" << false;
        QTest::newRow("denied status") << QByteArray("{'bot_status':'denied'}") << "Denied" << false;
        // The denied flag overrides the pill's text only. The notes link still follows the bot
        // status, which is in_session here, so it stays.
        QTest::newRow("denied flag wins") << QByteArray("{'bot_status':'in_session','denied':true}") << "Denied" << true;
        // bot_scheduled matters only for not_joined, where it decides between "Joining" and
        // "Queued". The unknown status below is scheduled too and still gives "Queued".
        QTest::newRow("not joined, scheduled") << QByteArray("{'bot_status':'not_joined','bot_scheduled':true}") << "Joining" << false;
        QTest::newRow("not joined, not scheduled") << QByteArray("{'bot_status':'not_joined','bot_scheduled':false}") << "Queued" << false;
        QTest::newRow("unknown") << QByteArray("{'bot_status':'rebooting','bot_scheduled':true}") << "Queued" << false;
        QTest::newRow("none") << QByteArray("{}") << "Queued" << false;
    }
    void liveBotPill()
    {
        QFETCH(QByteArray, meeting);
        QFETCH(QString, text);
        QFETCH(bool, liveNotes);

        const auto card = presentMeetingsPageCard(*meetingFrom(meeting), Variant::live, at("10:00:00"), kAllActions);
        QCOMPARE(card.botPill.text, text);
        // Each of these pills must have a dot, but its value is left open here.
        QVERIFY(!card.botPill.dot.isEmpty());
        QCOMPARE(card.showViewLiveNotes, liveNotes);
        // A live card never has a menu.
        QVERIFY(!card.showMoreButton);
        // All actions were granted, so the empty menu comes from the variant alone.
        QVERIFY(card.options.isEmpty());
    }

    // The up-next bot pill against the minutes left, and the frame link.
    void upNextPill_data()
    {
        QTest::addColumn<QByteArray>("meeting");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("filled");

        // Shared by the rows that vary only the moment, so their texts differ by the minutes left
        // and nothing else.
        const QByteArray scheduled = "{'start_time':'2026-03-10T10:00:00','end_time':'2026-03-10T11:00:00','bot_scheduled':true}";
        // Seven minutes are left here as well, yet there is no countdown: without a scheduled bot
        // the pill is the filled offer to attend.
        QTest::newRow("not scheduled") << QByteArray("{'start_time':'2026-03-10T10:00:00','bot_scheduled':false}")
                                       << at("09:53:00") << "Attend with Mirel" << true;
        // A missing flag is treated like false.
        QTest::newRow("no bot flag") << QByteArray("{'start_time':'2026-03-10T10:00:00'}") << at("09:53:00")
                                     << "Attend with Mirel" << true;
        QTest::newRow("in 7 minutes") << scheduled << at("09:53:00") << "Joining in 7 minutes" << false;
        // The countdown includes 15 minutes; one minute earlier, at 09:44, the text is still
        // "Mirel scheduled".
        QTest::newRow("in 15 minutes") << scheduled << at("09:45:00") << "Joining in 15 minutes" << false;
        QTest::newRow("in 16 minutes") << scheduled << at("09:44:00") << "Mirel scheduled" << false;
        // Thirty seconds are left, which is 0 whole minutes, and 0 still belongs to the countdown.
        // At 10:01 the value is -1 and the text goes back to "Mirel scheduled".
        QTest::newRow("starting now") << scheduled << at("09:59:30") << "Joining in 0 minutes" << false;
        QTest::newRow("started") << scheduled << at("10:01:00") << "Mirel scheduled" << false;
        // Without a start there are no minutes to count, so a scheduled bot gets the plain text.
        QTest::newRow("no start") << QByteArray("{'bot_scheduled':true}") << at("09:53:00") << "Mirel scheduled" << false;
    }
    void upNextPill()
    {
        QFETCH(QByteArray, meeting);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QFETCH(bool, filled);

        const auto card = presentMeetingsPageCard(*meetingFrom(meeting), Variant::upNext, now, kAllActions);
        QCOMPARE(card.attendPill.text, text);
        QCOMPARE(card.attendPill.filled, filled);
        // A filled pill has no dot and an unfilled one has a dot, so the two properties are always
        // opposite in these rows.
        QCOMPARE(card.attendPill.dot.isEmpty(), filled);
        // None of the rows carries a framing, so the link offers a first one. The next test covers
        // a meeting that has been framed.
        QCOMPARE(card.frameLabel, QStringLiteral("Frame"));
        QVERIFY(card.showPrep);
    }

    // The two links have different sources: the frame label changes with the framing stored in the
    // meeting, while the prep link needs its action. Only the frame action is granted here, so
    // prep is not shown.
    void frameLabelAndPrep()
    {
        const auto framed = meetingFrom("{'framing':{'primary_purpose':['Make a decision']}}");
        const auto card = presentMeetingsPageCard(*framed, Variant::upNext, at("09:00:00"), Action::frame);
        QCOMPARE(card.frameLabel, QStringLiteral("Reframe"));
        QVERIFY(!card.showPrep);
    }

    // The recent card's extra lines.
    void recentLines_data()
    {
        QTest::addColumn<QByteArray>("meeting");
        QTest::addColumn<QString>("attendees"); // "-": no line
        QTest::addColumn<QString>("sharedBy");  // "-": no line
        QTest::addColumn<bool>("generating");
        QTest::addColumn<bool>("metrics");

        // A missing attendee list gives no line, whereas the empty list in the next row gives
        // "You".
        QTest::newRow("nothing") << QByteArray("{}") << "-" << "-" << false << false;
        QTest::newRow("no attendees") << QByteArray("{'attendees':[]}") << "You" << "-" << false << false;
        QTest::newRow("one attendee") << QByteArray("{'attendees':['a@example.com']}") << "You" << "-" << false << false;
        // One of the listed attendees is taken to be the user: 4 - 1 = 3 more. With one attendee
        // nothing remains, so the row above is just "You".
        QTest::newRow("four attendees")
            << QByteArray("{'attendees':['a@example.com','b@example.com','c@example.com','d@example.com']}")
            << "You + 3 more" << "-" << false << false;
        QTest::newRow("shared") << QByteArray("{'shared':{'name':'Dana Demo'}}") << "-" << "Shared by: Dana Demo" << false << false;
        // The email does not replace a missing name; the line keeps its prefix, with the trailing
        // space, and nothing after it.
        QTest::newRow("shared without a name") << QByteArray("{'shared':{'email':'d@example.com'}}") << "-" << "Shared by: " << false << false;
        // This needs both flags: the transcript finished and the insight flag present and false. A
        // missing insight flag, as in the next row, does not count as false.
        QTest::newRow("generating")
            << QByteArray("{'transcript_finished':true,'insight_generation_finished':false}") << "-" << "-" << true << false;
        QTest::newRow("generating flag missing") << QByteArray("{'transcript_finished':true}") << "-" << "-" << false << false;
        QTest::newRow("insights done")
            << QByteArray("{'transcript_finished':true,'insight_generation_finished':true}") << "-" << "-" << false << false;
        // Takeaways switch the metrics on even though insightMetricPills takes no count for them,
        // while risks alone leave them off. Whether the block shows and which pills it holds are
        // two separate decisions.
        QTest::newRow("takeaways alone count") << QByteArray("{'takeaways_count':2}") << "-" << "-" << false << true;
        QTest::newRow("risks alone do not") << QByteArray("{'risks_count':4}") << "-" << "-" << false << false;
        QTest::newRow("action items") << QByteArray("{'action_items_count':1,'decisions_count':2}") << "-" << "-" << false << true;
    }
    void recentLines()
    {
        QFETCH(QByteArray, meeting);
        QFETCH(QString, attendees);
        QFETCH(QString, sharedBy);
        QFETCH(bool, generating);
        QFETCH(bool, metrics);

        const auto card = presentMeetingsPageCard(*meetingFrom(meeting), Variant::recent, at("12:00:00"), {});
        // The fallback is a dash and not an empty text, so a line that is present but empty fails
        // the comparison and does not pass for an absent one.
        QCOMPARE(card.attendeesLine.value_or(QStringLiteral("-")), attendees);
        QCOMPARE(card.sharedBy.value_or(QStringLiteral("-")), sharedBy);
        QCOMPARE(card.generatingInsights, generating);
        QCOMPARE(card.showMetrics, metrics);
        // No row sets the denied flag, so the notice must stay away whatever else the meeting
        // holds.
        QVERIFY(!card.botNotAdmitted);
    }

    // Which metric pills show, in their order.
    void metricPills_data()
    {
        QTest::addColumn<int>("actionItems");
        QTest::addColumn<int>("risks");
        QTest::addColumn<int>("decisions");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("none") << 0 << 0 << 0 << QStringList();
        // A zero count drops its pill and the others keep their order. The words do not change
        // with the number, so 1 gives "1 action items" and 2 gives "2 decision".
        QTest::newRow("no risks") << 1 << 0 << 2 << QStringList{"1 action items", "2 decision"};
        QTest::newRow("all") << 3 << 1 << 5 << QStringList{"3 action items", "1 risks", "5 decision"};
        // A count below zero is handled like zero: no pill and no minus sign in a text.
        QTest::newRow("negative counts nothing") << -1 << 2 << 0 << QStringList{"2 risks"};
    }
    void metricPills()
    {
        QFETCH(int, actionItems);
        QFETCH(int, risks);
        QFETCH(int, decisions);
        QFETCH(QStringList, texts);

        QStringList got;
        for (const auto &pill : insightMetricPills(actionItems, risks, decisions))
            got << pill.text;
        QCOMPARE(got, texts);
    }

    // A denied meeting: half opacity, tap and menu inert whatever the list gives.
    void denied_data()
    {
        // The enum travels as an int, which Qt Test can store without a metatype declaration for
        // the enum.
        QTest::addColumn<int>("variant");
        QTest::newRow("live") << int(Variant::live);
        QTest::newRow("up next") << int(Variant::upNext);
        QTest::newRow("recent") << int(Variant::recent);
    }
    void denied()
    {
        QFETCH(int, variant);
        const auto v = Variant(variant);
        // All actions are granted, so only the denial can make the card inert.
        const auto denied = presentMeetingsPageCard(*meetingFrom("{'denied':true}"), v, at("12:00:00"), kAllActions);
        QCOMPARE(denied.opacity, 0.5);
        QVERIFY(!denied.tappable);
        QVERIFY(!denied.moreEnabled);
        // The notice belongs to the recent layout; the other two variants show a denial through
        // opacity and the disabled tap.
        QCOMPARE(denied.botNotAdmitted, v == Variant::recent);

        // The counterpart differs only in the flag, which ties the differences above to the
        // denial.
        const auto fine = presentMeetingsPageCard(*meetingFrom("{'denied':false}"), v, at("12:00:00"), kAllActions);
        QCOMPARE(fine.opacity, 1.0);
        QVERIFY(fine.tappable);
        // A live card has no menu even when nothing is denied, so its more button is never
        // enabled.
        QCOMPARE(fine.moreEnabled, v != Variant::live);
        QVERIFY(!fine.botNotAdmitted);
    }

    // The more button shows on recent and up-next cards when the list gives one of the menu's
    // actions (delete, edit name, attach, add to space); frame or join alone are not enough.
    void moreButton_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("shown");

        // These are actions outside the menu's deciding four, combined to show that several of
        // them together do not bring up the button either. The flags are stored as an int and
        // turned back with fromInt in the test.
        const int others = int((Action::tap | Action::frame | Action::joinMeeting | Action::prep | Action::attendWithMirel).toInt());
        QTest::newRow("recent, none") << int(Variant::recent) << 0 << false;
        QTest::newRow("recent, others only") << int(Variant::recent) << others << false;
        // This row and the next three grant a single action each, so any one of the four is enough
        // by itself.
        QTest::newRow("recent, delete") << int(Variant::recent) << int(Action::deleteMeeting) << true;
        QTest::newRow("up next, edit") << int(Variant::upNext) << int(Action::editMeetingName) << true;
        QTest::newRow("up next, attach") << int(Variant::upNext) << int(Action::attachFile) << true;
        QTest::newRow("up next, add to space") << int(Variant::upNext) << int(Action::addToSpace) << true;
        QTest::newRow("live, all") << int(Variant::live) << int(kAllActions.toInt()) << false;
    }
    void moreButton()
    {
        QFETCH(int, variant);
        QFETCH(int, actions);
        QFETCH(bool, shown);
        const auto card = presentMeetingsPageCard(*meetingFrom(kTenToEleven), Variant(variant), at("09:00:00"),
                                                  MeetingCardActions::fromInt(actions));
        QCOMPARE(card.showMoreButton, shown);
        // The meeting is not denied, so a button that shows is also enabled. The denied test
        // covers the case where the two differ.
        QCOMPARE(card.moreEnabled, shown);
    }

    // The menu is built from the variant and the moment alone; no action set is passed. At 10:00
    // the join window is open, so nothing is disabled. The recent menu has the same order without
    // join, and neither menu offers attach.
    void menuPerVariant()
    {
        const auto m = meetingFrom(kTenToEleven);
        const auto upNext = meetingCardMenu(*m, Variant::upNext, at("10:00:00"));
        // The extra parentheses around the list are needed: without them the preprocessor would
        // split the macro's arguments at the commas inside the braces.
        QCOMPARE(upNext.shown, (QList<Option>{Option::editName, Option::addToSpace, Option::frame, Option::joinMeeting,
                                              Option::deleteMeeting}));
        QVERIFY(upNext.disabled.isEmpty());
        const auto recent = meetingCardMenu(*m, Variant::recent, at("10:00:00"));
        QCOMPARE(recent.shown, (QList<Option>{Option::editName, Option::addToSpace, Option::frame, Option::deleteMeeting}));
        QVERIFY(recent.disabled.isEmpty());
        QVERIFY(meetingCardMenu(*m, Variant::live, at("10:00:00")).shown.isEmpty());
    }

    // Each option runs its own action, and only when the list gave it.
    void optionDispatch_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("action");
        QTest::newRow("edit name") << int(Option::editName) << int(Action::editMeetingName);
        QTest::newRow("add to space") << int(Option::addToSpace) << int(Action::addToSpace);
        QTest::newRow("frame") << int(Option::frame) << int(Action::frame);
        QTest::newRow("join") << int(Option::joinMeeting) << int(Action::joinMeeting);
        // Attaching has an action of its own although the up-next and recent menus do not list it,
        // so the mapping has to cover more options than those menus show.
        QTest::newRow("attach") << int(Option::attachFile) << int(Action::attachFile);
        QTest::newRow("delete") << int(Option::deleteMeeting) << int(Action::deleteMeeting);
    }
    void optionDispatch()
    {
        QFETCH(int, option);
        QFETCH(int, action);
        const auto expected = Action(action);
        // The action is found in the full set and also when it is the only one granted, so no
        // other action is required alongside it.
        QCOMPARE(actionForOption(Option(option), kAllActions), std::optional<Action>(expected));
        QCOMPARE(actionForOption(Option(option), MeetingCardActions(expected)), std::optional<Action>(expected));
        // Everything but its own action: nothing.
        QVERIFY(!actionForOption(Option(option), kAllActions & ~MeetingCardActions(expected)));
        // Names must survive the way there and back, because the sheet test finds tiles and
        // compares answers by name.
        QCOMPARE(meetingCardOptionFromName(meetingCardOptionName(Option(option))), std::optional<Option>(Option(option)));
    }

    // The sheet's rows: the fixed order whatever the order asked, no row for add to space.
    void optionRows()
    {
        // The options are asked for in exactly the reverse of the sheet's order, so passing them
        // through unsorted would fail. Add to space is also listed as disabled, which must have no
        // effect as it has no row.
        const auto rows = meetingCardOptionRows({Option::deleteMeeting, Option::addToSpace, Option::attachFile,
                                                 Option::joinMeeting, Option::frame, Option::editName},
                                                {Option::joinMeeting, Option::addToSpace});
        QStringList labels, icons;
        QList<bool> disabled;
        for (const auto &row : rows) {
            labels << row.label;
            icons << row.icon;
            disabled << row.disabled;
        }
        QCOMPARE(labels, (QStringList{"Edit meeting name", "Frame this meeting", "Join meeting", "Attach a File",
                                      "Delete Meeting"}));
        QCOMPARE(icons, (QStringList{"ic_edit_svg", "0xEFA1", "assets/images/icon_google_meet.webp",
                                     "assets/images/icon_attachments.webp", "ic_delete"}));
        QCOMPARE(disabled, (QList<bool>{false, false, true, false, false}));
        // A request made up only of options without a row gives an empty list, not a blank row.
        QVERIFY(meetingCardOptionRows({Option::addToSpace}, {}).isEmpty());
    }

    // The sheet offscreen: tiles for the visible options, a disabled tile stays put when tapped,
    // an enabled one closes the sheet with its option; closing without a choice answers nothing.
    void optionsSheet_data()
    {
        QTest::addColumn<QStringList>("taps"); // tile options, or "barrier"
        QTest::addColumn<QString>("answer");   // empty: nothing
        QTest::newRow("frame") << QStringList{"frame"} << "frame";
        // The second tap matters: it can only work if tapping the disabled tile left the sheet
        // open.
        QTest::newRow("disabled join, then delete") << QStringList{"joinMeeting", "delete"} << "delete";
        QTest::newRow("disabled join, then a tap outside") << QStringList{"joinMeeting", "barrier"} << "";
    }
    void optionsSheet()
    {
        QFETCH(QStringList, taps);
        QFETCH(QString, answer);

        KitEngine kit(QStringLiteral("optionsSheet"));
        // At 09:00 the window, which opens at 09:45, is still closed, so join is in the menu but
        // disabled. The rows that tap it depend on this.
        const auto menu = meetingCardMenu(*meetingFrom(kTenToEleven), Variant::upNext, at("09:00:00"));
        // The outer optional is empty while the sheet is open; the inner one is empty when the
        // sheet closed without a choice. A single optional could not tell these two apart.
        std::optional<std::optional<Option>> result;
        // The coroutine starts at once, waits for the sheet and fills result later from the event
        // loop. The task is moved into a by-value parameter so that it lives in the coroutine
        // frame. The lambda captures nothing, since the lambda object itself is gone after this
        // statement; result is held by reference and has to outlive the wait.
        [](auto task, auto &out) -> QCoro::Task<> { out.emplace(co_await std::move(task)); }(
            showMeetingCardOptionsSheet(kit.engine(), menu.shown, menu.disabled), result);
        // The entry must exist as soon as the call returns, so there is no wait before this check.
        QPointer<OverlayEntry> entry = OverlayHost::of(kit.engine()).top();
        QVERIFY(entry);
        QVERIFY(settledSheet(kit));

        // The two tiles are missing for different reasons: add to space is in the menu but has no
        // row, while attach is not in the up-next menu at all.
        QVERIFY(!kit.find(QStringLiteral("optionTile_addToSpace")));
        QVERIFY(!kit.find(QStringLiteral("optionTile_attachFile")));
        QCOMPARE(textOf(kit, QStringLiteral("optionLabel_editName")), QStringLiteral("Edit meeting name"));
        // A disabled tile is dimmed to 0.4 but still drawn.
        QCOMPARE(kit.find(QStringLiteral("optionTile_joinMeeting"))->opacity(), 0.4);
        QCOMPARE(kit.find(QStringLiteral("optionTile_frame"))->opacity(), 1.0);

        for (const QString &tap : taps) {
            // Before each tap the sheet must still be unanswered, which catches a disabled tile
            // that closes it.
            QVERIFY(!result);
            if (tap == QLatin1String("barrier")) { // above the sheet
                // The click lands ten pixels below the top edge at half the width, where the
                // bottom sheet does not reach.
                QTest::mouseClick(kit.view(), Qt::LeftButton, {}, QPoint(kit.view()->width() / 2, 10));
                continue;
            }
            QQuickItem *tile = kit.find(QStringLiteral("optionTile_") + tap);
            QVERIFY2(tile, qPrintable(tap));
            QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(tile));
            // Gives the event loop a moment, so that an answer wrongly caused by this tap is there
            // when the next round checks for it.
            QTest::qWait(20);
        }
        // The answer comes through the event loop and not from within the click, so it is polled
        // for.
        QTRY_VERIFY(result.has_value());
        if (answer.isEmpty())
            QVERIFY(!result->has_value());
        else
            QCOMPARE(*result, meetingCardOptionFromName(answer));
        // The frame's removal is waited for separately, so the test does not depend on whether it
        // comes before or after the answer.
        QTRY_VERIFY(!kit.find(QStringLiteral("bottomSheetFrame")));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The card offscreen in each layout: the texts it draws, and which taps it reports.
    void cardView_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QByteArray>("meeting");
        QTest::addColumn<QStringList>("visible");  // object names drawn
        QTest::addColumn<QStringList>("hidden");   // object names not drawn
        // Stricter than "hidden": those names may exist as invisible items, while these must not
        // be found at all. A name may be in both lists.
        QTest::addColumn<QStringList>("absent");   // object names of the other layouts, not even built
        QTest::addColumn<QStringList>("texts");    // objectName=text

        // The moment is 12:00, after this meeting's end, and the live layout still appears: the
        // variant picks the layout, not the clock. The spaces around the summary must be gone from
        // the title.
        QTest::newRow("live in session")
            << int(Variant::live)
            << QByteArray("{'summary':'  Weekly sync  ','start_time':'2026-03-10T10:00:00','end_time':'2026-03-10T11:00:00',"
                          "'meeting_link':'https://zoom.us/j/1','bot_status':'in_session'}")
            << QStringList{"liveBotPill", "viewLiveNotesLink", "platformIcon"}
            << QStringList{"meetingCardMore", "meetingCardTimeRange", "attendPill"}
            << QStringList{"attendPill", "frameLink", "prepLink", "meetingCardTime", "botNotAdmitted", "meetingCardMetrics"}
            << QStringList{"meetingCardTitle=Weekly sync"};
        // The bot is not scheduled, so the attend pill is the filled offer. This layout shows the
        // range with its day and therefore has no separate time item.
        QTest::newRow("up next")
            << int(Variant::upNext)
            << QByteArray("{'summary':'Planning','start_time':'2026-03-11T09:00:00','end_time':'2026-03-11T09:30:00',"
                          "'meeting_link':'https://meet.google.com/abc','bot_scheduled':false}")
            << QStringList{"attendPill", "frameLink", "prepLink", "meetingCardMore", "meetingCardTimeRange"}
            << QStringList{"liveBotPill", "viewLiveNotesLink", "botNotAdmitted"}
            << QStringList{"liveBotPill", "viewLiveNotesLink", "meetingCardTime", "botNotAdmitted", "meetingCardMetrics"}
            << QStringList{"meetingCardTimeRange=Tomorrow \u00B7 9:00 AM - 9:30 AM", "frameLink=Frame"};
        // Turns on every extra line at once, denial included, so the opacity compared at the end
        // is 0.5. No risk count is given, so that pill must be missing between the other two. The
        // tags in the summary have to appear literally in the title.
        QTest::newRow("recent, everything")
            << int(Variant::recent)
            << QByteArray("{'summary':'<b>Retro</b>','start_time':'2026-03-10T10:00:00','end_time':'2026-03-10T10:45:00',"
                          "'attendees':['a@example.com','b@example.com'],'shared':{'name':'Dana'},'denied':true,"
                          "'transcript_finished':true,'insight_generation_finished':false,"
                          "'action_items_count':1,'decisions_count':2}")
            << QStringList{"meetingCardMore", "meetingCardAttendees", "botNotAdmitted", "meetingCardSharedBy",
                           "generatingInsightsPill", "meetingCardMetrics", "metricPill_actionItems", "metricPill_decisions"}
            << QStringList{"liveBotPill", "attendPill", "metricPill_risks"}
            << QStringList{"liveBotPill", "viewLiveNotesLink", "platformIcon", "attendPill", "frameLink", "prepLink",
                           "meetingCardTimeRange"}
            << QStringList{"meetingCardTitle=<b>Retro</b>", "meetingCardTime=10:00 AM", "meetingCardDuration=45 minutes",
                           "meetingCardAttendees=You + 1 more", "meetingCardSharedBy=Shared by: Dana"};
    }
    void cardView()
    {
        QFETCH(int, variant);
        QFETCH(QByteArray, meeting);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, texts);

        KitEngine kit(QStringLiteral("card"));
        const auto m = meetingFrom(meeting);
        const auto card = presentMeetingsPageCard(*m, Variant(variant), at("12:00:00"), kAllActions);
        // QML receives the card as a plain map in one property, so a field missing from
        // toVariantMap() would show up here as a wrong text, a missing item or a warning.
        QQuickItem *item = createMeetingsItem(kit, "MeetingsPageCard { width: 400 }", {{"card", card.toVariantMap()}});
        QVERIFY2(item, qPrintable(kit.warnings()));
        for (const QString &name : visible)
            QVERIFY2(shown(findItem(item, name)), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(!shown(findItem(item, name)), qPrintable(name));
        // A list holds many cards: each builds only its own layout.
        for (const QString &name : absent)
            QVERIFY2(!findItem(item, name), qPrintable(name));
        for (const QString &pair : texts) {
            // The pair is split at the first equals sign only: the name is section 0 and the value
            // everything from section 1 on, so a value may contain the sign itself.
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            QQuickItem *text = findItem(item, name);
            QVERIFY2(text, qPrintable(name));
            QCOMPARE(text->property("text").toString(), pair.section(QLatin1Char('='), 1));
            // Outside text is never read as markup.
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        }
        // Compares against the presenter's own number, so the view has to take the opacity over
        // and not decide it again.
        QCOMPARE(item->opacity(), card.opacity);
        QCOMPARE(findItem(item, QStringLiteral("meetingCardBox"))->property("radius").toReal(), 12.0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Taps reach the list's signals, except the tap and the menu of a denied card.
    void cardTaps_data()
    {
        QTest::addColumn<bool>("denied");
        QTest::newRow("allowed") << false;
        QTest::newRow("denied") << true;
    }
    void cardTaps()
    {
        QFETCH(bool, denied);
        KitEngine kit(QStringLiteral("cardTaps"));
        const auto m = meetingFrom(kTenToEleven);
        // Gives the title some text, as the first click below aims at the title's centre.
        m->summary = QStringLiteral("Planning");
        m->denied = denied;
        // The meeting has no bot flag, so the attend pill is the filled "Attend with Mirel" button
        // whose click is counted below.
        const auto card = presentMeetingsPageCard(*m, Variant::upNext, at("09:00:00"), kAllActions);
        QQuickItem *item = createMeetingsItem(kit, "MeetingsPageCard { width: 400 }", {{"card", card.toVariantMap()}});
        QVERIFY2(item, qPrintable(kit.warnings()));
        kit.view()->show();
        // Mouse events are only sent once the window is exposed, so that the clicks reach the
        // items.
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));

        // These signals are looked up by their text signature on the QML item, as there is no C++
        // class here to take a member pointer from. The spies must exist before the first click or
        // they would miss it.
        QSignalSpy tapped(item, SIGNAL(tapped()));
        QSignalSpy more(item, SIGNAL(moreClicked()));
        QSignalSpy frame(item, SIGNAL(frameClicked()));
        QSignalSpy attend(item, SIGNAL(attendClicked()));
        QSignalSpy prep(item, SIGNAL(prepClicked()));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(findItem(item, "meetingCardTitle")));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(findItem(item, "meetingCardMore")));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(findItem(item, "frameLink")));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(findItem(item, "attendPill")));
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(findItem(item, "prepLink")));
        // Five clicks were made and only the one on the title may count as a tap on the card; the
        // other four targets must keep theirs from reaching it.
        QCOMPARE(tapped.count(), denied ? 0 : 1);
        QCOMPARE(more.count(), denied ? 0 : 1);
        // Denial blocks the tap and the menu only: frame, attend and prep report their click for
        // both rows.
        QCOMPARE(frame.count(), 1);
        QCOMPARE(attend.count(), 1);
        QCOMPARE(prep.count(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The pills and the skeletons load on their own.
    void pillsAndSkeletons()
    {
        KitEngine kit(QStringLiteral("skeletons"));
        // The counts are set directly in QML without a presenter. Risks is left unset and must
        // behave like zero, so its pill is not built. The label matches the text that metricPills
        // expects from the C++ side.
        QQuickItem *pills = createMeetingsItem(kit, "InsightMetricPills { width: 400; actionItems: 1; decisions: 2 }");
        QVERIFY2(pills, qPrintable(kit.warnings()));
        QVERIFY(findItem(pills, "metricPill_actionItems"));
        QVERIFY(!findItem(pills, "metricPill_risks"));
        QCOMPARE(findItem(pills, "metricPill_decisions")->property("label").toString(), QStringLiteral("2 decision"));
        QQuickItem *none = createMeetingsItem(kit, "InsightMetricPills { width: 400 }");
        // With no counts the item still loads but hides itself.
        QVERIFY(none && !none->isVisible());

        QQuickItem *list = createMeetingsItem(kit, "MeetingListShimmerLoading { width: 400; rowCount: 3; gap: 12; running: false }");
        QVERIFY2(list, qPrintable(kit.warnings()));
        QVERIFY(findItem(list, "meetingCardShimmer_2"));
        // Rows are numbered from 0, so a rowCount of 3 ends at index 2 and index 3 must not exist.
        QVERIFY(!findItem(list, "meetingCardShimmer_3"));
        QCOMPARE(list->property("spacing").toReal(), 12.0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// Supplies main() with the application object and runs the slots above. The class is declared in a
// .cpp file, so its moc output has to be included after it, as the last line does.
QTEST_MAIN(MeetingsPageCardTest)
#include "test_meetings_page_card.moc"

// The gallery's meeting cards: made-up meetings in each layout, presented at a fixed moment
// (10 March 2026, 09:53 local time) so that screenshots do not change from run to run.
#include "cards_demo.h"

#include "presentation/meetings/meetings_page_card.h"

#include <QVariantMap>

namespace mirel::kit {

namespace {

// One row of the table below: the pointers refer to string literals, which live as long as the
// program, so nothing here is owned or freed.
struct DemoMeeting {
    const char *caption;
    MeetingsPageCardVariant variant;
    // No value may contain an apostrophe, since every single quote in the text is turned into a
    // double quote before parsing and would end the string early.
    const char *json;
};

// Single quotes stand for double quotes.
const DemoMeeting kDemoMeetings[] = {
    {"live, bot in session", MeetingsPageCardVariant::live,
     "{'summary':'Design review with the platform team and two guests from the partner side',"
     "'start_time':'2026-03-10T09:30:00','end_time':'2026-03-10T10:30:00',"
     "'meeting_link':'https://zoom.us/j/123','bot_status':'in_session'}"},
    {"live, bot in the waiting room", MeetingsPageCardVariant::live,
     "{'summary':'Customer call','start_time':'2026-03-10T09:45:00','end_time':'2026-03-10T10:15:00',"
     "'meeting_link':'https://teams.microsoft.com/l/meetup-join/1','bot_status':'in_waiting_room'}"},
    {"up next, no bot yet", MeetingsPageCardVariant::upNext,
     "{'summary':'Roadmap planning','start_time':'2026-03-11T09:00:00','end_time':'2026-03-11T09:30:00',"
     "'meeting_link':'https://meet.google.com/abc-defg-hij','bot_scheduled':false}"},
    {"up next, bot joining soon, framed", MeetingsPageCardVariant::upNext,
     "{'summary':'Weekly sync','start_time':'2026-03-10T10:00:00','end_time':'2026-03-10T10:30:00',"
     "'meeting_link':'https://meet.google.com/xyz','bot_scheduled':true,'framing':{'primary_purpose':['Review progress']}}"},
    {"recent, insight metrics", MeetingsPageCardVariant::recent,
     "{'summary':'Sprint retro','start_time':'2026-03-09T15:00:00','end_time':'2026-03-09T15:45:00',"
     "'meeting_link':'https://zoom.us/j/456','attendees':['a@example.com','b@example.com','c@example.com','d@example.com'],"
     "'action_items_count':4,'risks_count':2,'decisions_count':1,'takeaways_count':3}"},
    {"recent, shared, generating insights", MeetingsPageCardVariant::recent,
     "{'summary':'Voice note','start_time':'2026-03-10T08:10:00','duration':90,'attendees':['a@example.com'],"
     "'shared':{'name':'Dana Demo'},'transcript_finished':true,'insight_generation_finished':false}"},
    {"recent, bot denied", MeetingsPageCardVariant::recent,
     "{'summary':'Board prep','start_time':'2026-03-09T11:00:00','end_time':'2026-03-09T12:00:00',"
     "'meeting_link':'https://meet.google.com/den','denied':true,'attendees':['a@example.com','b@example.com']}"},
};

} // namespace

// Walks the table in order and returns one map per row, with the row's caption and the presented
// card as a nested map, so the list order is the table order.
QVariantList CardsDemo::meetingCards() const
{
    // The table's times are chosen around this moment, so the two have to move together. At 09:53
    // the design review (09:30 to 10:30) is 23 minutes in, the customer call 8 minutes in, and the
    // weekly sync starts in 7 minutes.
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 53));
    // The same set goes to every row whatever its variant, so differences between the cards come
    // from the variant and the meeting data, not from what is allowed here.
    const MeetingCardActions actions = MeetingCardAction::tap | MeetingCardAction::frame |
                                       MeetingCardAction::viewLiveNotes | MeetingCardAction::attendWithMirel |
                                       MeetingCardAction::deleteMeeting | MeetingCardAction::editMeetingName |
                                       MeetingCardAction::prep | MeetingCardAction::joinMeeting;
    QVariantList out;
    for (const auto &demo : kDemoMeetings) {
        // A fresh copy for each row: the replacement below edits these bytes and leaves the
        // literal in the table untouched.
        QByteArray json(demo.json);
        json.replace('\'', '"');
        // The result is dereferenced just below without a check, so each row has to be text that
        // parses into a meeting.
        const CalendarMeetingPtr meeting = CalendarMeetingDo::fromJson(wire::parseJson(json));
        out << QVariantMap{{QStringLiteral("caption"), QString::fromLatin1(demo.caption)},
                           {QStringLiteral("card"),
                            presentMeetingsPageCard(*meeting, demo.variant, now, actions).toVariantMap()}};
    }
    return out;
}

} // namespace mirel::kit

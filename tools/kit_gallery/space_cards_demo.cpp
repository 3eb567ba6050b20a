// The gallery's space cards: made-up spaces and meetings of a space, presented at a fixed moment
// (10 March 2026, 09:53 local time) so that screenshots do not change from run to run.
#include "cards_demo.h"

#include "ground/wire/json.h"
#include "presentation/spaces/space_cards.h"
#include "presentation/spaces/space_more_sheet.h"

#include <QVariantMap>

namespace mirel::kit {

namespace {

// A caption for the gallery beside the raw JSON text of one record, which stays unparsed until a
// list is asked for.
struct Demo {
    const char *caption;
    const char *json;
};

// The captions are typed by hand, so a change to a record's figures needs the same change in its
// caption. The records differ in what they leave out: d3 has a status but no momentum_bar, and d4
// has only an id and a name.
const Demo kDemoSpaces[] = {
    {"rising, 12.6 %, category, latest, 3 meetings",
     R"({"id":"d1","name":"Product launch","category":"Product","description":"Launch plan for the spring release.",)"
     R"("latest":"Pricing agreed with sales","meetings_count":3,)"
     R"("space_momentum":{"momentum_bar":12.6,"momentum_status":"rising"}})"},
    {"at risk, -12.5 %",
     R"({"id":"d2","name":"Hiring","description":"Backend hiring pipeline.","meetings_count":7,)"
     R"("space_momentum":{"momentum_bar":-12.5,"momentum_status":"at_risk"}})"},
    {"unknown status, no percentage",
     R"({"id":"d3","name":"Research","meetings_count":1,"space_momentum":{"momentum_status":"sideways"}})"},
    {"new space, no meetings", R"({"id":"d4","name":"Empty space"})"},
};

const Demo kDemoMeetings[] = {
    {"zoom, four attendees",
     R"({"id":"m1","title":"Weekly sync","start_time":"2026-03-09T10:00:00","end_time":"2026-03-09T10:30:00",)"
     R"("meeting_type":"zoom","attendees":["a","b","c","d"],"tldr":"Launch moved to April."})"},
    {"no attendees, no type", R"({"id":"m2","title":"Voice note","start_time":"2026-03-10T08:00:00"})"},
};

} // namespace

QVariantList CardsDemo::spaceCards() const
{
    QVariantList out;
    // Each record takes the path from JSON through Space::fromJson to the presenter, so the card
    // is built from parsed data rather than from ready-made card values.
    for (const Demo &d : kDemoSpaces)
        out << QVariantMap{{QStringLiteral("caption"), QString::fromUtf8(d.caption)},
                           {QStringLiteral("card"), presentSpaceCard(Space::fromJson(Json::parse(d.json))).toVariantMap()}};
    return out;
}

QVariantList CardsDemo::spaceMeetingCards() const
{
    // Meeting m2 starts at 08:00 on this same day, 1 h 53 min earlier, while m1 falls on the day
    // before. Moving this moment changes how both stand to it.
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 53));
    QVariantList out;
    for (const Demo &d : kDemoMeetings)
        out << QVariantMap{{QStringLiteral("caption"), QString::fromUtf8(d.caption)},
                           {QStringLiteral("card"),
                            presentSpaceMeetingCard(RecentMeetingOverview::fromJson(Json::parse(d.json)), now)
                                .toVariantMap()}};
    return out;
}

// The mirel:: prefix is needed: without it the name would find this method itself and the call
// would recurse.
QVariantList CardsDemo::spaceMoreRows() const { return mirel::spaceMoreRows(); }

} // namespace mirel::kit

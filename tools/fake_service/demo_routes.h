#pragma once
// Demo data for the fake service: a signed-in demo user with meetings, transcripts, insights,
// spaces, notifications, chats and a today view, answering every endpoint of the app's table,
// the signed recording address, the voice check and the paths the second client builds.
//
// The data lives in demo/demo_data.json (compiled in as a resource), plus meetings dated relative
// to the moment the routes are installed (demoMeetingsAround): the live meeting, 26 upcoming ones
// over the coming days (one whose bot was denied, one starting 11 minutes after that moment), 46 recorded ones over today, yesterday and the
// two months before (an audio-stream recording whose insights are still running among them),
// then the fixed recordings of the data file and one recording without a start time. The routes
// keep a little
// state where a flow needs it: a deleted meeting disappears from every list, a created meeting or
// space appears, and POST /audio/end answers the id of a new meeting. The update feed
// (appcast_routes.h) serves the running version until a fixture is chosen.

#include "fake_service.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

namespace mirel::fake {

inline constexpr const char *kDemoAccessToken = "demo-access-token";
inline constexpr const char *kDemoRefreshToken = "demo-refresh-token";
// The demo user's picture (a PNG made for the demo), served without a token; the user's
// "picture" is this path on the service's address.
inline constexpr const char *kDemoPicturePath = "/demo/images/demo_user_picture.png";

// The upcoming demo meeting whose organiser refuses meeting bots: POST
// /meetings/update-scheduling answers 400 with kDemoNoBotsMessage for it.
inline constexpr const char *kDemoNoBotsMeetingId = "demo-upcoming-03";
inline constexpr const char *kDemoNoBotsMessage = "The organiser of this meeting does not allow meeting bots";

// One route of the demo: method, path pattern ({name} is one segment) and what its answer is.
// `record` names the wire record the body reads as ("" when the answer is plain JSON or a
// stream); "Record@key" means the object under key, "Record[]@key" every element of that array.
// `samplePath`, `sampleQuery` and `sampleBody` (empty: any body will do) address the demo data,
// for checks from outside.
struct DemoRoute {
    QByteArray method;
    QString pattern;
    QString record;
    QString samplePath;
    QString sampleQuery;
    QByteArray sampleBody;
    QByteArray sampleContentType; // of sampleBody; empty: application/json
};

// Every demo route, in the order of the app's endpoint table, then the extra paths, then the
// account routes (account_routes.h).
QList<DemoRoute> demoRoutes();

// The demo data file's JSON.
nlohmann::ordered_json demoData();

// A named error body of the demo data ("detail_text", "detail_array", "message_number",
// "message_blank", "no_known_key", "plain_text"), as the bytes the service sends.
QByteArray demoErrorBody(const QString &name);

class AccountRoutes;

// The demo picture's bytes.
QByteArray demoPicture();
// A small one-page PDF (demo/demo_document.pdf) for uploads in the demo and in tests.
QByteArray demoPdf();

// The demo's meeting lists around `now`: {"ongoing", "upcoming" (soonest first), "recent" (newest
// first)}, each a list of meeting objects.
nlohmann::ordered_json demoMeetingsAround(const QDateTime &now);

// Serves the demo on `service`, its meetings dated around `start` (now when invalid): bearer check with kDemoAccessToken, refresh with
// kDemoRefreshToken, the account routes (account_routes.h), the routes above and the picture at
// kDemoPicturePath. The state lives as long as the service. Answers the account routes, for tests
// that look into them.
AccountRoutes *installDemoRoutes(FakeService &service, QDateTime start = {});

} // namespace mirel::fake

/*
 * Holds a fixed table of developer links and opens the chosen one through the router. links()
 * turns the table into label and target pairs for the page, and open() takes a position in that
 * same list, so both must read the same table in the same order. Each row carries its own
 * navigation function, which gets the router only when it is run. The helpers below bring the
 * router's location pushes, page pushes and navigation functions to one shape, a task without a
 * result.
 */
#include "presentation/dashboard/developer_links_model.h"

#include "presentation/navigation/navigation.h"
#include "presentation/chat/chat_session.h"
#include "engine/async.h"

#include <functional>

namespace mirel {

namespace {

// The target is only text for the page, while open does the navigation. The two may differ: the
// password reset row shows an ellipsis for its parameters, but opens a location with demo values
// filled in.
struct Link {
    const char *label;
    QString target;
    std::function<QCoro::Task<>(AppRouter &)> open;
};

// The task is taken by value, so it lives in this coroutine's frame until it has finished. The
// route's result is dropped, and an exception still passes on to whoever awaits the returned task.
QCoro::Task<> discard(QCoro::Task<QVariant> task) { co_await std::move(task); }

std::function<QCoro::Task<>(AppRouter &)> pushing(QString location)
{
    // The location is captured by value because the function stays in the table long after
    // pushing() has returned. The lambda is no coroutine itself: it only starts one and hands its
    // task back.
    return [location](AppRouter &router) { return discard(router.push(location)); };
}

// For pages that have no location string. It accepts a lambda or a plain navigation function, as
// long as that takes the router and returns a task with a QVariant, which discard() then drops.
template <typename F>
std::function<QCoro::Task<>(AppRouter &)> calling(F navigate)
{
    return [navigate](AppRouter &router) { return discard(navigate(router)); };
}

const QList<Link> &linkTable()
{
    // Built on the first call and kept until the process ends. No row holds a router, so the table
    // can serve one model after another. A new row may go anywhere, since links() and open() both
    // follow the table's order. The recorder sheet's function is stored without calling() because
    // it already has the shape that Link::open needs.
    static const QList<Link> links{
        {"Sign-in landing", "/auth", pushing("/auth")},
        {"Sign in", "/login", pushing("/login")},
        {"Register", "/register", pushing("/register")},
        {"Verify code (password reset)", "/verify-otp?email=dana%40demo.mirel.example&purpose=forgotPassword",
         pushing("/verify-otp?email=dana%40demo.mirel.example&purpose=forgotPassword")},
        {"Forgot password", "/forgot-password", pushing("/forgot-password")},
        {"Reset password", "/reset-password?email=…&token=…",
         pushing("/reset-password?email=dana%40demo.mirel.example&token=demo-reset-token")},
        {"Meetings", "/meetings", pushing("/meetings")},
        {"Onboarding", "/onboarding", pushing("/onboarding")},
        {"Onboarding: preferences", "/onboarding/preferences", pushing("/onboarding/preferences")},
        {"Onboarding: voice intro", "/onboarding/voice-intro", pushing("/onboarding/voice-intro")},
        {"Onboarding: voice set-up", "/onboarding/voice-setup", pushing("/onboarding/voice-setup")},
        {"Meeting insights", "/meetings/demo-meeting-1", pushing("/meetings/demo-meeting-1")},
        {"Meeting files", "/meetings/demo-meeting-1/files", pushing("/meetings/demo-meeting-1/files")},
        {"Profile", "/profile?section=calendar", pushing("/profile?section=calendar")},
        {"Spaces", "/spaces", pushing("/spaces")},
        {"Space (chat first)", "/spaces/space-detail/demo-space-1/chat/",
         pushing("/spaces/space-detail/demo-space-1/chat/")},
        {"Space: add meetings", "/spaces/space-add-meetings/demo-space-1",
         pushing("/spaces/space-add-meetings/demo-space-1")},
        {"Notifications", "/notifications", pushing("/notifications")},
        {"Search", "/search", pushing("/search")},
        {"Chat", "/chat/demo-thread-1", pushing("/chat/demo-thread-1")},
        {"Ask your CoS (AI chat)", "page MirelChatScreen", calling([](AppRouter &r) {
             // A chat opened with no ids or title: the three optionals stay empty, while the space
             // row below fills the last two with a title and a space id.
             return r.pushPage(QString::fromLatin1(kChatPage),
                               chatSessionArguments(ChatType::mirel, std::nullopt, std::nullopt, std::nullopt, nullptr));
         })},
        {"Space chat", "page MirelChatScreen (space)", calling([](AppRouter &r) {
             return r.pushPage(QString::fromLatin1(kChatPage),
                               chatSessionArguments(ChatType::space, std::nullopt, QStringLiteral("Launch"),
                                                    QStringLiteral("demo-space-1"), nullptr));
         })},
        {"Network inspector", "/dev/network", pushing("/dev/network")},
        {"Voice recorder", "/new-voice-recorder/demo", pushing("/new-voice-recorder/demo")},
        {"Today", "/today", pushing("/today")},
        {"All meetings", "/all-meetings", pushing("/all-meetings")},
        {"All upcoming meetings", "/all-upcoming-meetings?source=meetings",
         pushing("/all-upcoming-meetings?source=meetings")},
        {"An unknown address", "/no-such-page", pushing("/no-such-page")},
        {"Meeting details", "page MeetingDetailsScreen", calling([](AppRouter &r) {
             // Only the id and the summary are set. Every other field keeps its default, so the
             // details screen opens here with a nearly empty meeting.
             auto meeting = std::make_shared<CalendarMeetingDo>();
             meeting->id = QStringLiteral("demo-meeting-1");
             meeting->summary = QStringLiteral("Weekly product sync");
             return navigateToMeetingDetailsScreen(r, meeting);
         })},
        {"Edit speakers", "page EditSpeakersScreen",
         calling([](AppRouter &r) { return navigateToEditSpeakersScreen(r, QStringLiteral("demo-meeting-1")); })},
        {"Live meeting", "page LiveMeetingScreen", calling(navigateToLiveMeetingSessionScreen)},
        {"Live calendar meeting", "page LiveCalendarScreen", calling(navigateToLiveCalendarScreen)},
        {"Past meeting", "page PastMeetingScreen", calling(navigateToPastMeetingScreen)},
        {"Agenda tracker", "page AgendaTrackerScreen", calling(navigateToAgendaTrackerScreen)},
        {"Talk-time balance", "page TalkTimeBalanceScreen", calling(navigateToTalkTimeBalanceScreen)},
        {"New voice note", "page VoiceNoteScreen", calling(navigateToNewVoiceRecorderScreen)},
        {"Recorder sheet", "sheet VoiceNoteRecorderSheet", navigateToNewSessionScreen},
    };
    return links;
}

} // namespace

// The router is kept by reference, so it must outlive this model.
DeveloperLinksModel::DeveloperLinksModel(AppRouter &router, QObject *parent)
    : QObject(parent)
    , m_router(router)
{
}

QVariantList DeveloperLinksModel::links() const
{
    // The list is built anew on each call, but its content never changes, which is why the
    // property can be constant. The position of an entry here is the index that open() expects.
    QVariantList out;
    for (const Link &link : linkTable())
        out << QVariantMap{{QStringLiteral("label"), QString::fromUtf8(link.label)}, {QStringLiteral("target"), link.target}};
    return out;
}

void DeveloperLinksModel::open(int index)
{
    // The index comes from the page, so a negative one or one past the end is ignored before the
    // table is read.
    const auto &links = linkTable();
    if (index < 0 || index >= links.size())
        return;
    // open() cannot wait for the navigation, so the task is handed to spawn(). The empty handler
    // drops the exception of a navigation that failed, and nothing is shown for it.
    spawn(links[index].open(m_router), [](std::exception_ptr) {});
}

} // namespace mirel

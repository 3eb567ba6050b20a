#include "wiring/router/dev_paths.h"

#include "data/repositories/meetings_repository.h"
#include "data/services/meetings_manager.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/di/service_locator.h"
#include "ground/records/calendar_meeting_do.h"
#include "ground/uncaught_errors.h"
#include "presentation/meetings/add_to_mirel.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"

#include <QPointer>
#include <QUrl>

namespace mirel {

namespace {

// The meeting as the service answers it; a record holding only the id when it does not answer.
QCoro::Task<CalendarMeetingPtr> meetingOrBareRecord(engine::Engine &engine, QString meetingId)
{
    CalendarMeetingPtr meeting;
    try {
        MeetingsRepositoryImpl repository(ServiceLocator::of(engine).get<ApiClient>());
        meeting = co_await repository.fetchMeetingDetail(meetingId);
    } catch (...) {
        meeting.reset();
    }
    if (!meeting) {
        meeting = std::make_shared<CalendarMeetingDo>();
        meeting->id = meetingId;
    }
    co_return meeting;
}

// The details page for the meeting as the service answers it (a list hands over the whole
// record; the page's own reload takes over only some of its values).
QCoro::Task<> openMeetingDetailsWhenLoaded(QPointer<engine::Engine> engine, QPointer<AppRouter> router,
                                           QString meetingId)
{
    auto loading = meetingOrBareRecord(*engine, meetingId);
    CalendarMeetingPtr meeting = co_await std::move(loading);
    if (!engine || !router)
        co_return;
    co_await navigateToMeetingDetailsScreen(*router, meeting);
}

void openMeetingDetails(engine::Engine &engine, AppRouter &router, const QString &meetingId)
{
    spawn(openMeetingDetailsWhenLoaded(&engine, &router, meetingId), uncaughtErrorSink(engine));
}

// The add-a-meeting-by-link sheet over whatever page is shown; it takes no argument.
void openAddByLink(engine::Engine &engine, AppRouter &, const QString &)
{
    spawn(overlayBottomSheetAddToMirel(engine), uncaughtErrorSink(engine));
}

// The meetings tab of the dashboard as a page of its own; it takes no argument.
void openMeetingsTab(engine::Engine &, AppRouter &router, const QString &)
{
    router.pushPlainPage(QStringLiteral("MobileMeetingsPage"));
}

// One space's overview tab on a page of its own; the argument is the space id.
void openSpaceOverview(engine::Engine &, AppRouter &router, const QString &spaceId)
{
    router.pushPlainPage(QStringLiteral("SpaceOverviewDevPage"), {{QStringLiteral("spaceId"), spaceId}});
}

// The meetings tab of a space as a page of its own; the argument is the space's id.
void openSpaceMeetingsTab(engine::Engine &, AppRouter &router, const QString &spaceId)
{
    router.pushPlainPage(QStringLiteral("SpaceMeetingsTabPage"), {{QStringLiteral("spaceId"), spaceId}});
}

// The live pages (push messages open them elsewhere): the meeting, as the service
// answers it, becomes the current meeting first.
QCoro::Task<> openLivePageWhenLoaded(QPointer<engine::Engine> engine, QPointer<AppRouter> router, QString meetingId,
                                     QString screen)
{
    auto loading = meetingOrBareRecord(*engine, meetingId);
    CalendarMeetingPtr meeting = co_await std::move(loading);
    if (!engine || !router)
        co_return;
    MeetingsManager::of(*engine).currentMeeting = meeting;
    router->pushPlainPage(screen);
}

void openLiveCalendar(engine::Engine &engine, AppRouter &router, const QString &meetingId)
{
    spawn(openLivePageWhenLoaded(&engine, &router, meetingId, QStringLiteral("LiveCalendarScreen")),
          uncaughtErrorSink(engine));
}

void openLiveMeeting(engine::Engine &engine, AppRouter &router, const QString &meetingId)
{
    spawn(openLivePageWhenLoaded(&engine, &router, meetingId, QStringLiteral("LiveMeetingScreen")),
          uncaughtErrorSink(engine));
}

void openPastMeeting(engine::Engine &engine, AppRouter &router, const QString &meetingId)
{
    spawn(openLivePageWhenLoaded(&engine, &router, meetingId, QStringLiteral("PastMeetingScreen")),
          uncaughtErrorSink(engine));
}

void openTranscript(engine::Engine &, AppRouter &router, const QString &meetingId)
{
    router.pushPlainPage(QStringLiteral("TranscriptScreen"), {{QStringLiteral("meetingId"), meetingId}});
}
// The live recording screen over the current recorder (inert without one; the
// captions still connect). It takes no argument.
void openLiveRecording(engine::Engine &, AppRouter &router, const QString &)
{
    router.pushPlainPage(QStringLiteral("VoiceNoteScreen"));
}

// The calendar sync page; it takes no argument.
void openSyncCalendar(engine::Engine &, AppRouter &router, const QString &)
{
    router.pushPlainPage(QStringLiteral("SyncCalendarScreen"));
}

} // namespace

const std::vector<DevPath> &devPaths()
{
    static const std::vector<DevPath> rows{
        {"meeting-details", openMeetingDetails},
        {"add-by-link", openAddByLink},
        {"meetings-tab", openMeetingsTab},
        {"space-overview", openSpaceOverview},
        {"space-meetings-tab", openSpaceMeetingsTab},
        {"live-calendar", openLiveCalendar},
        {"live-meeting", openLiveMeeting},
        {"transcript", openTranscript},
        {"past-meeting", openPastMeeting},
        {"sync-calendar", openSyncCalendar},
        {"live-recording", openLiveRecording},
    };
    return rows;
}

bool openDevPath(engine::Engine &engine, AppRouter &router, const QString &path)
{
    if (!path.startsWith(QLatin1String("dev:")))
        return false;
    const QString rest = path.mid(4);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? rest : rest.left(slash);
    const QString argument = slash < 0 ? QString() : QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8());
    for (const DevPath &row : devPaths())
        if (name == QLatin1String(row.name)) {
            row.open(engine, router, argument);
            return true;
        }
    return false;
}

} // namespace mirel

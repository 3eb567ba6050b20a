/*
 * Opens a screen directly from a "dev:name/argument" path by looking the name up in a fixed table.
 * A path without the prefix or with an unknown name returns false and opens nothing.
 */
#include "core/router/dev_paths.h"

#include "core/router/navigation.h"
#include "core/uncaught_errors.h"
#include "data/models/calendar_meeting_do.h"
#include "engine/async.h"

#include <QUrl>

namespace mirel {

namespace {

// Turns the navigation's task into one without a value for spawn(); an exception still passes
// through to the error sink.
QCoro::Task<> discardResult(QCoro::Task<QVariant> task) { co_await std::move(task); }

// The details page with a record holding only the id: the page loads the rest itself.
void openMeetingDetails(engine::Engine &engine, AppRouter &router, const QString &meetingId)
{
    auto meeting = std::make_shared<CalendarMeetingDo>();
    meeting->id = meetingId;
    spawn(discardResult(navigateToMeetingDetailsScreen(router, meeting)), uncaughtErrorSink(engine));
}

} // namespace

const std::vector<DevPath> &devPaths()
{
    static const std::vector<DevPath> rows{
        {"meeting-details", openMeetingDetails},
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
    // Only the first slash splits, and decoding follows the split: "dev:meeting-details/a%2Fb"
    // gives the argument "a/b". Without a slash the argument is empty.
    const QString argument = slash < 0 ? QString() : QUrl::fromPercentEncoding(rest.mid(slash + 1).toUtf8());
    for (const DevPath &row : devPaths())
        if (name == QLatin1String(row.name)) {
            row.open(engine, router, argument);
            return true;
        }
    return false;
}

} // namespace mirel

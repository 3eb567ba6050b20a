// Prints the median time to read a page of 1,000 meetings into records and group them by day for
// the past list (the repository's page reader, then CalendarMeetingUIData::addPastMeetings), next to the
// median time of a plain JSON parse of the same bytes, and their ratio.
// The record reader's per-meeting debug lines are switched off (as QT_LOGGING_RULES does outside
// development); pass --with-debug-log to keep them.
// Usage: mirel-bench-meetings [--runs N] [--with-debug-log]
#include "data/repositories/meetings_repository.h"
#include "presentation/meetings/calendar_meeting_ui_data.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <cstdio>
#include <vector>

using mirel::Json;

namespace {

// A page as the service sends it: full meeting objects, newest first, a few per day.
QByteArray samplePage(int count)
{
    Json meetings = Json::array();
    const QDateTime newest(QDate(2025, 3, 31), QTime(17, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const QDateTime start = newest.addSecs(-qint64(i) * 5 * 3600);
        Json m{{"id", "65f0c2a1b3c4d5e6f7a8" + std::to_string(1000 + i)},
               {"event_id", "evt-" + std::to_string(i)},
               {"summary", "Weekly sync " + std::to_string(i)},
               {"description", "Roadmap check-in with design and engineering"},
               {"start_time", start.toString(Qt::ISODate).toStdString()},
               {"end_time", start.addSecs(2700).toString(Qt::ISODate).toStdString()},
               {"attendees", {"dana@demo.mirel.example", "lee@demo.mirel.example", "sam@demo.mirel.example"}},
               {"spaces", {{{"id", "space-1"}, {"title", "Spring launch"}}}},
               {"meeting_link", "https://meet.google.com/abc-defg-hij"},
               {"meeting_type", "googlemeet"},
               {"status", "confirmed"},
               {"bot_scheduled", true},
               {"bot_session_id", "session-" + std::to_string(i)},
               {"bot_status", "done"},
               {"transcript_available", true},
               {"transcript_finished", true},
               {"insight_generation_started", true},
               {"insight_generation_finished", true},
               {"overall_score", 8.5},
               {"overall_reason", "Clear owners and dates"},
               {"action_items_count", 4},
               {"decisions_count", 2},
               {"takeaways_count", 3},
               {"risks_count", 1},
               {"owner", "dana@demo.mirel.example"}};
        meetings.push_back(std::move(m));
    }
    Json page{{"meetings", std::move(meetings)}, {"page", 1}, {"limit", count}, {"total_pages", 1}, {"total_meetings", count}};
    return QByteArray::fromStdString(page.dump());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 30;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    if (!args.contains(QStringLiteral("--with-debug-log")))
        QLoggingCategory::setFilterRules(QStringLiteral("mirel.wire.meeting.debug=false"));

    const QByteArray bytes = samplePage(1000);
    std::vector<double> parse, readAndGroup, groupOnly;
    std::size_t rows = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const Json plain = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        parse.push_back(timer.nsecsElapsed() / 1e6);
        if (plain["meetings"].size() != 1000)
            return 1;

        timer.restart();
        const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        const mirel::Meetings page = mirel::readMeetingsPage(json);
        QElapsedTimer grouping;
        grouping.start();
        mirel::CalendarMeetingUIData ui;
        ui.addPastMeetings(page.meetings);
        groupOnly.push_back(grouping.nsecsElapsed() / 1e6);
        readAndGroup.push_back(timer.nsecsElapsed() / 1e6);
        rows = std::size_t(ui.pastMeetings.size());
    }
    const double p = median(parse), g = median(readAndGroup);
    std::printf("page of 1000 meetings, %lld bytes, %zu rows after grouping, %d runs (medians)\n",
                static_cast<long long>(bytes.size()), rows, runs);
    std::printf("plain JSON parse:             %8.2f ms\n", p);
    std::printf("read into records and group:  %8.2f ms (the grouping alone %.2f ms)\n", g, median(groupOnly));
    std::printf("ratio:                        %8.2fx\n", p > 0 ? g / p : 0.0);
    return 0;
}

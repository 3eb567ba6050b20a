// Prints the time from a meetings state holding 1,000 recent meetings to the first frame of the
// meetings list drawn offscreen: the bloc announces the loaded state, the list body recomposes its
// rows and the ListView lays out and draws its first screen. Medians over the runs, with the
// rows' part alone beside it.
// Usage: mirel-bench-meetings-list [--runs N]
#include "meetings/meetings_rig.h"
#include "presentation/meetings/meetings_bloc.h"
#include "presentation/meetings/meetings_list_body_controller.h"
#include "support/kit_harness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickView>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace mirel;
using namespace mirel::test;

namespace {

// Builds the body of a one-page answer with the newest meeting first. Page 1 of 1 says that there
// is nothing further to load, so the whole count arrives in a single response.
QByteArray recentPage(int count, const QDateTime &newest)
{
    Json meetings = Json::array();
    for (int i = 0; i < count; ++i) {
        // Starts lie five hours apart going back: m0 at the newest time, m1 five hours before it,
        // m999 4,995 hours before, about 208 days. The meetings therefore spread over many dates.
        // Each lasts 2,700 seconds, 45 minutes, so none overlap.
        const QDateTime start = newest.addSecs(-qint64(i) * 5 * 3600);
        meetings.push_back(Json{{"id", "m" + std::to_string(i)},
                                {"summary", "Weekly sync " + std::to_string(i)},
                                {"start_time", start.toString(Qt::ISODate).toStdString()},
                                {"end_time", start.addSecs(2700).toString(Qt::ISODate).toStdString()},
                                {"attendees", {"dana@demo.mirel.example", "lee@demo.mirel.example"}},
                                {"meeting_link", "https://meet.google.com/abc-defg-hij"},
                                {"insight_generation_finished", true},
                                {"action_items_count", 4},
                                {"decisions_count", 2},
                                {"risks_count", 1}});
    }
    return QByteArray::fromStdString(
        Json{{"meetings", std::move(meetings)}, {"page", 1}, {"total_pages", 1}}.dump());
}

// Takes a copy, so sorting leaves the caller's samples in run order. An even count gives the upper
// of the two middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("mirel.*.debug=false\n*.info=false"));
    int runs = 5;
    const QStringList args = app.arguments();
    // Text that is not a number converts to 0 and is raised to 1, so at least one run is always
    // measured.
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    MeetingsApiRig rig;
    // Ongoing and upcoming are answered empty, which leaves the recent meetings as the only ones
    // the answers supply.
    rig.service.on("GET", "/meetings/ongoing", fake::Answer::json(R"({"meetings":[]})"));
    rig.service.on("GET", "/meetings/upcoming", fake::Answer::json(R"({"meetings":[],"page":1,"total_pages":1})"));
    rig.service.on("GET", "/meetings/recent", fake::Answer::json(recentPage(1000, rig.clock.now())));
    KitEngine kit(QStringLiteral("benchList"));

    std::vector<double> toFrame, toRows;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        // A new bus and bloc for each run make every load start from a fresh state; the rig and
        // the QML engine are shared by all runs.
        EventBus bus;
        MeetingsBloc bloc(*rig.repository, bus, rig.clock);
        // Not started yet, so isValid() is false until the loaded state is announced; the second
        // slot below relies on that to ignore earlier states.
        QElapsedTimer timer;
        bool measured = false;
        // Connected before the list body's own slot: the clock starts with the announcement.
        QObject::connect(&bloc, &StateHolderBase::stateChanged, [&] {
            // The exact size matters: a loaded state with any other number of meetings never
            // starts the timer, and the run then ends in the timeout below.
            if (bloc.state().status == MeetingsStatus::loaded && bloc.state().recentMeetings.size() == 1000)
                timer.start();
        });
        MeetingsListBodyController body(bloc, kit.engine(), rig.clock);
        // Slots run in connection order, so connecting after the body is built puts this one
        // behind the body's own slot: the rows are already composed when the first figure is
        // taken.
        QObject::connect(&bloc, &StateHolderBase::stateChanged, [&] {
            if (measured || !timer.isValid())
                return;
            // Set before the grab, so a state announced while the frame is drawn cannot add a
            // second sample for this run.
            measured = true;
            toRows.push_back(timer.nsecsElapsed() / 1e6);
            kit.view()->grabWindow(); // lays out and draws the frame now
            toFrame.push_back(timer.nsecsElapsed() / 1e6);
        });
        QQuickItem *list = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "MeetingsListBody { width: 480; height: 900 }",
                                      {{"controller", QVariant::fromValue<QObject *>(&body)}});
        if (!list) {
            std::fprintf(stderr, "the list did not load:\n%s\n", qPrintable(kit.warnings()));
            return 1;
        }
        // Draws the still unloaded list once, which keeps the QML loading and the very first frame
        // out of the timing.
        kit.view()->grabWindow();
        bloc.add(MeetingsLoadRequested{false});
        if (!QTest::qWaitFor([&] { return measured; }, 20000)) {
            std::fprintf(stderr, "no loaded state with 1,000 recent meetings\n");
            return 1;
        }
        rows = body.rowsModel().count();
        // The item goes before the controller it is bound to, which is destroyed at the end of
        // this iteration.
        delete list;
        bloc.close();
    }
    std::printf("meetings list, 1000 recent meetings, %d rows, %d runs (medians)\n", rows, runs);
    // Both figures start at the same announcement, so the rows' time is contained in the first
    // frame's time and not added to it.
    std::printf("state to rows:          %8.2f ms\n", median(toRows));
    std::printf("state to first frame:   %8.2f ms\n", median(toFrame));
    return 0;
}

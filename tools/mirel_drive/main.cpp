// mirel-drive: builds one state holder over the configured API root and drives it from a
// terminal, printing every state it emits as one JSON line.
//
//   mirel-drive <holder> [--with '<JSON object>'] ['<JSON array of steps>']
//                                         without steps: the holder's usual first steps
//                                         (day-sync: syncMeetingsShowAll on the selected day)
//   mirel-drive --list                    the holder names, one per line
//
// The API root, the socket root and the signed-in state are read as mirel-api reads them
// (MIREL_API_ROOT, MIREL_TOKEN_JSON held in memory only). `--with` gives the holder's
// construction values by name, and "currentMeeting" (a meeting record in its JSON form) for the
// meetings manager. Steps run back to back, each started without waiting for the one before:
//   {"event": "<event class>", ...fields}
//   {"call": "<operation>", ...arguments}
//   {"wait": <ms>}                        time passes: requests and timers run
// After the last step the tool waits until nothing of the holder is pending and exits 0; a step
// that cannot run prints {"error": "..."} and exits 1. Lines other than states carry the
// holder's callbacks ({"onLoading": true}, {"onError": "..."}). TZ sets the local zone.

#include "drive_holders.h"
#include "tool_session.h"

#include "engine/async.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <cstdio>

using namespace mirel;
using namespace mirel::tools;

namespace {

void printLine(const Json &value)
{
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int fail(const std::string &message)
{
    printLine(Json{{"error", message}});
    return 1;
}

int usage()
{
    std::fputs("usage: mirel-drive <holder> [--with '<JSON object>'] ['<JSON array of steps>']\n"
               "       mirel-drive --list\n",
               stderr);
    return 2;
}

const HolderRow *findHolder(const QString &name)
{
    for (const HolderRow &row : driveHolders())
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

QCoro::Task<> sleepFor(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Runs the steps, then waits for the holder to settle (at most `settleMs`). Answers the status.
QCoro::Task<int> drive(DrivenHolder &holder, Json steps, int settleMs)
{
    for (const Json &step : steps) {
        try {
            if (!step.is_object())
                throw std::runtime_error("a step is not an object");
            if (step.contains("wait")) {
                if (!step["wait"].is_number_integer() || step["wait"].get<long long>() < 0)
                    throw std::runtime_error("\"wait\" must be a number of milliseconds");
                const int ms = int(step["wait"].get<long long>());
                co_await sleepFor(ms);
            } else if (step.contains("event")) {
                holder.event(step);
            } else if (step.contains("call") && step["call"].is_string()) {
                holder.call(QString::fromStdString(step["call"].get<std::string>()), step);
            } else {
                throw std::runtime_error("a step needs \"event\", \"call\" or \"wait\"");
            }
        } catch (const std::exception &e) {
            co_return fail(e.what());
        }
    }
    QElapsedTimer settling;
    settling.start();
    while (holder.pending()) {
        if (settling.elapsed() > settleMs)
            co_return fail("the holder is still busy after " + std::to_string(settleMs) + " ms");
        co_await sleepFor(10);
    }
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args == QStringList{QStringLiteral("--list")}) {
        for (const HolderRow &row : driveHolders())
            std::printf("%s\n", row.name);
        return 0;
    }
    if (args.isEmpty() || args[0].startsWith(QLatin1Char('-')))
        return usage();
    const HolderRow *row = findHolder(args.takeFirst());
    if (!row) {
        std::fputs("mirel-drive: unknown holder (see --list)\n", stderr);
        return 2;
    }
    Json with = Json::object();
    Json steps = wire::parseJson(row->defaultSteps);
    std::optional<ToolSession> session;
    MeetingsManager manager;
    try {
        if (args.size() >= 2 && args[0] == QLatin1String("--with")) {
            with = wire::parseJson(args[1].toUtf8());
            if (!with.is_object())
                throw std::runtime_error("--with takes a JSON object");
            args.remove(0, 2);
        }
        if (args.size() > 1)
            return usage();
        if (args.size() == 1) {
            steps = wire::parseJson(args[0].toUtf8());
            if (!steps.is_array())
                throw std::runtime_error("the steps are a JSON array");
        }
        if (with.contains("currentMeeting") && !with["currentMeeting"].is_null())
            manager.currentMeeting = CalendarMeetingDo::fromJson(with["currentMeeting"]);
        session.emplace();
    } catch (const std::exception &e) {
        return fail(e.what());
    }

    DriveContext context{session->api(), manager, with, &printLine};
    context.apiClient = [&session]() -> ApiClient & { return session->apiClient(); };
    context.clock = &session->mutableClock();
    std::unique_ptr<DrivenHolder> holder;
    try {
        holder = row->make(context);
    } catch (const std::exception &e) {
        return fail(e.what());
    }

    int status = 1;
    QTimer::singleShot(0, &app, [&] {
        spawn(
            [](DrivenHolder &holder, Json steps, int &status) -> QCoro::Task<> {
                status = co_await drive(holder, std::move(steps), 60000);
                QCoreApplication::exit(status);
            }(*holder, std::move(steps), status),
            [](std::exception_ptr error) {
                fail(describeError(error).toStdString());
                QCoreApplication::exit(1);
            });
    });
    app.exec();
    holder.reset();
    return status;
}

// mirel-host monitor [--record-self]
//
// monitor runs the meeting process monitor against the sound server of the environment
// (PULSE_SERVER and the usual client configuration) with a console peer in the logic's place: the
// peer sends "startMonitoring", prints every call the monitor makes as one JSON line on standard
// output, e.g.
//
//     {"method": "onMeetingAppDetected", "bundleId": "us.zoom.xos", "appName": "Zoom"}
//     {"method": "onMeetingAppEnded", "bundleId": "us.zoom.xos"}
//
// and on SIGINT or SIGTERM sends "stopMonitoring" and exits 0. The monitor's log lines go to
// standard error. Identifiers and names come from any client of the sound server: they are
// printed as JSON strings, nothing else. --record-self also records from the default source in
// this process, which the monitor never reports. Exit status: 0 done, 2 usage, 1 error.

#include "commands.h"

#include "engine/clock.h"
#include "engine/method_channel.h"
#include "host/meeting_process_monitor.h"
#include "host/pulse_process_source.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace mirel;
using Json = nlohmann::ordered_json;

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

void printCall(const engine::MethodCall &call)
{
    Json line;
    line["method"] = call.method.toStdString();
    const QVariantMap args = call.arguments.toMap();
    for (const char *key : {"bundleId", "appName"})
        if (args.contains(QLatin1String(key)))
            line[key] = args.value(QLatin1String(key)).toString().toStdString();
    std::fputs((line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int monitor(QCoreApplication &app, bool recordSelf)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        std::perror("mirel-host: socketpair");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    pa_simple *ownStream = nullptr;
    if (recordSelf) {
        int error = 0;
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 16000, 1};
        ownStream = pa_simple_new(nullptr, "mirel-host", PA_STREAM_RECORD, nullptr, "own stream", &spec, nullptr,
                                  nullptr, &error);
        if (!ownStream) {
            std::fprintf(stderr, "mirel-host: cannot record: %s\n", pa_strerror(error));
            return 1;
        }
    }

    SystemClock clock;
    engine::Messenger messenger(QStringLiteral("main"));
    host::MeetingProcessMonitor monitor(&messenger, clock, std::make_unique<host::PulseProcessSource>(clock));
    engine::MethodChannel peer(&messenger, QStringLiteral("mirel/meeting_detection"), engine::Side::Logic);
    peer.setMethodCallHandler([](const engine::MethodCall &call, engine::MethodResultPtr) { printCall(call); });

    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    bool stopping = false;
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char byte;
        [[maybe_unused]] const auto read = ::read(g_signalPipe[0], &byte, 1);
        if (stopping)
            return;
        stopping = true;
        peer.invokeMethod(QStringLiteral("stopMonitoring"), {}, [](const engine::Reply &) { QCoreApplication::exit(0); });
    });
    peer.invokeMethod(QStringLiteral("startMonitoring"));
    const int status = app.exec();
    if (ownStream)
        pa_simple_free(ownStream);
    return status;
}

} // namespace

int runMonitor(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirel-host"));
    const QStringList args = app.arguments().mid(2);
    if (args.isEmpty())
        return monitor(app, false);
    if (args.size() == 1 && args[0] == QLatin1String("--record-self"))
        return monitor(app, true);
    return kUsageError;
}


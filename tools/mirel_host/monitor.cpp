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
#include "quit_signals.h"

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

    QuitSignals signals_;
    bool stopping = false;
    const bool watching = signals_.watch([&] {
        if (stopping)
            return;
        stopping = true;
        peer.invokeMethod(QStringLiteral("stopMonitoring"), {}, [](const engine::Reply &) { QCoreApplication::exit(0); });
    });
    if (!watching) {
        if (ownStream)
            pa_simple_free(ownStream);
        return 1;
    }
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


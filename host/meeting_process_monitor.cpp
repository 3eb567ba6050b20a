#include "host/meeting_process_monitor.h"

#include "engine/engine.h"
#include "host/host_context.h"

namespace mirel::host {

namespace {
MeetingProcessMonitor *g_shared = nullptr;
}

MeetingProcessMonitor *MeetingProcessMonitor::shared() { return g_shared; }

MeetingProcessMonitor *MeetingProcessMonitor::registerWith(engine::Engine &mainEngine)
{
    if (!g_shared) {
        g_shared = new MeetingProcessMonitor(mainEngine);
        MIREL_HOST_LOG << "MeetingProcessMonitor channel registered";
    }
    return g_shared;
}

MeetingProcessMonitor::MeetingProcessMonitor(engine::Engine &mainEngine)
    : QObject(&mainEngine)
    , m_channel(mainEngine.messenger(), QStringLiteral("mirel/meeting_detection"), engine::Side::Host)
{
    serveChannel(m_channel, this, &MeetingProcessMonitor::handle);
}

MeetingProcessMonitor::~MeetingProcessMonitor()
{
    if (g_shared == this)
        g_shared = nullptr;
    m_channel.setMethodCallHandler({});
}

void MeetingProcessMonitor::handle(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    const QVariantMap ok{{QStringLiteral("success"), true}};
    if (call.method == QLatin1String("startMonitoring")) {
        if (!m_monitoring) {
            m_monitoring = true;
            MIREL_HOST_LOG << "MeetingProcessMonitor.startMonitoring() called";
        }
        result->success(ok);
    } else if (call.method == QLatin1String("stopMonitoring")) {
        m_monitoring = false;
        result->success(ok);
    } else {
        result->notImplemented();
    }
}

} // namespace mirel::host

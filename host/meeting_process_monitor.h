#pragma once
// Watches which applications use the microphone and reports them on "mirel/meeting_detection".
// Answers the channel's calls; the watching itself is not wired to the audio server yet.

#include "engine/method_channel.h"

#include <QObject>

namespace mirel::engine { class Engine; }

namespace mirel::host {

class MeetingProcessMonitor : public QObject {
    Q_OBJECT
public:
    static MeetingProcessMonitor *registerWith(engine::Engine &mainEngine);
    static MeetingProcessMonitor *shared();
    ~MeetingProcessMonitor() override;

    bool isMonitoring() const { return m_monitoring; }

private:
    explicit MeetingProcessMonitor(engine::Engine &mainEngine);
    void handle(const engine::MethodCall &call, engine::MethodResultPtr result);
    engine::MethodChannel m_channel;
    bool m_monitoring = false;
};

} // namespace mirel::host

#pragma once
// Watches which applications use the microphone and reports them on "mirel/meeting_detection":
// "onMeetingAppDetected" for each application that starts recording, "onMeetingAppEnded" for each
// that stops, leaving out system, dictation and media applications. It reads the world through a
// ProcessSource (the sound server's by default) and runs entirely on the main thread.

#include "engine/clock.h"
#include "engine/method_channel.h"
#include "host/process_source.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

namespace mirel::engine { class Engine; }

namespace mirel::host {

class MeetingProcessMonitor : public QObject {
    Q_OBJECT
public:
    // The shared monitor on the main engine, made on the first call (with the sound server's
    // source); later calls return it.
    static MeetingProcessMonitor *registerWith(engine::Engine &mainEngine, Clock &clock);
    static MeetingProcessMonitor *shared();

    // A monitor serving the host side of "mirel/meeting_detection" on `messenger`. `clock` must
    // outlive it.
    MeetingProcessMonitor(engine::Messenger *messenger, Clock &clock, std::unique_ptr<ProcessSource> source,
                          QObject *parent = nullptr);
    ~MeetingProcessMonitor() override;

    bool isMonitoring() const { return m_monitoring; }
    bool isListenerInstalled() const { return m_listenerInstalled; }
    ProcessSource *source() const { return m_source.get(); }

    static const QSet<QString> &ignoredBundleIDs();
    static const QStringList &ignoredBundlePrefixes();
    // In the built-in lists or the identity file's ignore list.
    static bool isIgnored(const QString &bundleId);

    // One pass over the source's last snapshot (run by the listener and the poll).
    void scan();

private:
    void handle(const engine::MethodCall &call, engine::MethodResultPtr result);
    void installListener();
    void onListenerStatus(int status);
    void startPollTimer();
    void stopMonitoring();
    QString bundleIdOf(const AudioProcess &process) const;
    QString appName(const AudioProcess &process, const QString &bundleId);

    engine::MethodChannel m_channel;
    Clock &m_clock;
    std::unique_ptr<ProcessSource> m_source;
    bool m_monitoring = false;
    bool m_listenerInstalled = false;
    bool m_listenerAsked = false; // installListener ran and its outcome is still to be logged
    std::unique_ptr<ClockTimer> m_pollTimer;
    bool m_didSeedBaseline = false;
    QSet<quint32> m_activeAudioObjects;
    QHash<quint32, QString> m_bundleCache;
};

} // namespace mirel::host

#pragma once
// The process list as the sound server (PulseAudio, or PipeWire through its PulseAudio interface)
// knows it: every client with its process id, executable and application id, and whether one of
// its recording streams takes a microphone.
//
// A private context runs on a libpulse threaded main loop. Its subscription to client, source,
// source-output and server events is the process-list listener. Each event or refresh() asks for
// the client, source and source-output lists (one query at a time, at most one more waiting);
// every complete answer is posted to the main thread as a snapshot. When the server goes away the
// last snapshot stays and the source connects again after 1 s, waiting twice as long after each
// failure up to 10 s. Nothing here blocks the main thread beyond taking the loop's lock.
//
// A recording stream takes a microphone when it belongs to a client, records from a source that
// is not an output's monitor, is not corked and is not a peak meter. This process's own clients
// (same process id and executable) are left out of every snapshot.

#include "engine/clock.h"
#include "host/desktop_entry_names.h"
#include "host/process_source.h"

#include <QHash>

#include <climits>
#include <memory>

namespace mirel::host {

// What a sound-server client tells of its process, from its properties.
struct PulseClientFacts {
    quint32 key = 0;    // the credential process id, else the client's own, else index | 0x80000000
    QString identity;   // portal app id, else application.id, else the binary's base name
    QString binary;     // base name of application.process.binary
    QString name;       // application.name, else the client's name
    bool own = false;   // this process: same process id and binary
};
PulseClientFacts describePulseClient(quint32 index, const QHash<QString, QString> &properties,
                                     const QString &clientName, quint32 ownPid, const QString &ownBinary);

// A recording stream that takes a microphone.
struct PulseStreamFacts {
    bool hasClient = true;
    bool onMonitorSource = false;
    bool corked = false;
    QString resampleMethod;
    QHash<QString, QString> properties;
};
bool streamUsesMicrophone(const PulseStreamFacts &stream);

class PulseProcessSource final : public ProcessSource {
    Q_OBJECT
public:
    // `clock` (for the reconnection delays) must outlive the source.
    explicit PulseProcessSource(Clock &clock, QObject *parent = nullptr);
    ~PulseProcessSource() override;

    void installListener() override;
    void removeListener() override;
    void refresh() override;
    std::optional<ProcessSnapshot> snapshot() const override { return m_snapshot; }
    QString displayName(const QString &identity, const QString &binary) override;

    bool isConnected() const;
    // Connections tried since the source was made.
    int connectionAttempts() const { return m_attempts; }

    struct Connection;

private:
    void connectNow();
    void dropConnection();
    void report(int status);
    void scheduleReconnect();
    void onReady(quint64 generation);
    void onLost(quint64 generation, int error);
    void onSnapshot(quint64 generation, ProcessSnapshot snapshot);

    Clock &m_clock;
    bool m_wanted = false;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<ClockTimer> m_retry;
    std::chrono::milliseconds m_backoff;
    int m_reported = INT_MIN;
    quint64 m_generation = 0;
    int m_attempts = 0;
    std::optional<ProcessSnapshot> m_snapshot;
};

} // namespace mirel::host

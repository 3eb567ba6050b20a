#pragma once
// Where the meeting process monitor reads the world: which processes use audio and which of them
// record from the microphone right now. The sound server's source (pulse_process_source.h) is the
// real one; tests give the monitor a scripted one.

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace mirel::host {

struct AudioProcess {
    quint32 key = 0;          // stable while the process lives (the process id on Linux)
    bool runningInput = false; // records from a microphone
    QString identity;         // the application's identifier; empty when unknown
    QString nameHint;         // the name the client gave itself; may be empty
    QString binary;           // base name of the executable; may be empty
};

using ProcessSnapshot = std::vector<AudioProcess>;

class ProcessSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts watching the process list. The outcome arrives through listenerStatus(), at once
    // or later.
    virtual void installListener() = 0;
    // Stops watching and forgets the last snapshot.
    virtual void removeListener() = 0;
    // Asks for a fresh snapshot; it arrives through processesChanged().
    virtual void refresh() = 0;
    // The last complete snapshot; none before the first one.
    virtual std::optional<ProcessSnapshot> snapshot() const = 0;
    // The display name the system knows for an application; empty when it knows none.
    virtual QString displayName(const QString &identity, const QString &binary) = 0;

signals:
    // 0: the listener is in place; otherwise the error that keeps it from being installed (or
    // that removed it). Sent when the state changes.
    void listenerStatus(int status);
    // A new snapshot is available (the process list or a process's input changed).
    void processesChanged();
};

} // namespace mirel::host

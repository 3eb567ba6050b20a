#pragma once
// What the capture service watches besides its own run: the computer going to sleep and waking,
// and changes of the sound server's devices. The real watchers are logind's PrepareForSleep signal
// (sleep_watcher.h) and the sound server's device events (pulse_audio_capture.h); tests and
// `mirel-host capture` deliver events through deliver()/notifyChanged().

#include <QObject>

namespace mirel::host {

class SleepSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Hands a power event on as if the system had sent it.
    void deliver(bool sleeping) { emit prepareForSleep(sleeping); }

signals:
    // true before the computer sleeps, false after it wakes.
    void prepareForSleep(bool sleeping);
};

class AudioRouteWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void notifyChanged() { emit routeChanged(); }

signals:
    // The default output or input changed, or an output or input came or went.
    void routeChanged();
};

} // namespace mirel::host

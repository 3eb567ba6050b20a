#pragma once
// The main window's recording slots: the one current recorder controller and the two flags the
// dashboard keeps about the recording screen. The meeting lists read the controller to draw the
// recording in progress. One instance per main engine, in the engine's object registry.
//
// The dashboard's recording glue owns the controller and is the only one that puts one here. The
// recording screen and sheet let go of it through clear(); the glue hears the change and drops
// its controller. Writers that go through the setters emit the change signals; the plain fields
// stay writable for tests that only need a value in them.

#include "ground/records/recording_session.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class IVoiceNoteScreenListener;

// What the meeting lists and the recording screen read of the recorder controller. The recorder
// implements it; tests use a fake.
class RecorderControllerView {
public:
    using ListenerId = int;

    virtual ~RecorderControllerView() = default;

    virtual bool isRecording() const = 0;
    virtual bool isPaused() const = 0;
    // The session identifier of the voice note being recorded; none before the session exists.
    virtual std::optional<QString> sessionId() const = 0;
    // When the session started; none when the voice note carries no start time.
    virtual std::optional<QDateTime> startTime() const = 0;
    // The session title the user or a meeting gave; none or empty when untitled.
    virtual std::optional<QString> sessionTitle() const = 0;
    // Recorded time in whole seconds (pauses excluded).
    virtual qint64 elapsedSeconds() const = 0;

    // Called on every change of the controller. Removing an unknown id does nothing.
    virtual ListenerId addListener(std::function<void()> listener) = 0;
    virtual void removeListener(ListenerId id) = 0;

    // Quitting: a running recording is paused and everything it holds is made durable, so the
    // session comes back paused at the next start. Completes when that is done.
    virtual QCoro::Task<> pauseForQuit() { co_return; }
};

// What the dashboard drives of a recorder controller beyond what the lists read. The recorder
// implements it; tests use a fake.
class RecorderController : public RecorderControllerView {
public:
    virtual QCoro::Task<> initializeRecorder() = 0;
    virtual QCoro::Task<> pauseRecording() = 0;
    virtual QCoro::Task<> resumeRecording() = 0;
    virtual QCoro::Task<> stopRecording(QString title, bool isAutoStop) = 0;
    // Reopens a stored unfinished session, paused.
    virtual QCoro::Task<> resumeFromHive(SessionMetadata session) = 0;
    virtual void setSessionTitle(const QString &title) = 0;
    // Takes the ongoing-recording notification away.
    virtual void removeNotification() = 0;
    // The time-limit notification ("Recording Warning", "Recording Stopped").
    virtual void showTimerWarningNotification(const QString &title, const QString &body) = 0;
    // The screen that hears the recorder while it is open (the recorder sheet); null for none. A
    // controller without a screen side ignores it.
    virtual void setScreenListener(IVoiceNoteScreenListener *) {}
    virtual IVoiceNoteScreenListener *screenListener() const { return nullptr; }
};

class RecordingSlots : public QObject {
    Q_OBJECT
public:
    RecordingSlots() = default;
    RecordingSlots(const RecordingSlots &) = delete;
    RecordingSlots &operator=(const RecordingSlots &) = delete;

    // The engine's instance, made on first use.
    static RecordingSlots &of(engine::Engine &engine);

    // The current recorder controller, or null. Owned by whoever created it (the dashboard).
    RecorderControllerView *currentRecorderController = nullptr;
    // True while the recording screen opened by the dashboard is showing.
    bool isRecorderSheetVisible = false;
    // Set by the first check for an unfinished stored session; never reset.
    bool hasCheckedPendingSession = false;

    void setCurrentRecorderController(RecorderControllerView *controller);
    void setRecorderSheetVisible(bool visible);
    void markPendingSessionChecked();
    // Empties the current slot (the one way the recording screen and sheet let go of it).
    void clear() { setCurrentRecorderController(nullptr); }

signals:
    void currentRecorderControllerChanged();
    void recorderSheetVisibleChanged();
    void pendingSessionCheckedChanged();
};

} // namespace mirel

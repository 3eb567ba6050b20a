#pragma once
// The recorder sheet: the bottom panel of a live recording with the "End" button and, when the
// host asks for it, the "Live transcribe" switch (view qml/pages/recording/VoiceNoteRecorderSheet.qml,
// screen "VoiceNoteRecorderSheet"). A page embeds it with its own construction values; the
// new-session route helper shows it on its own as a modal bottom sheet (false, false, true).
//
// While it lives the model is
//   - the screen listener of the current recorder controller (taken once, at creation): state
//     reports go on to RecordingCoordinator and the tray title; warnings and the automatic stop
//     become toasts (the automatic stop also closes the sheet);
//   - the coordinator's recorder sheet: pause, resume and end requests from the tray, the pill
//     and meeting detection land here.
//
// Creation: attach to the controller; after the first frame, start an idle controller that is
// still the current one (not one let go of meanwhile, as after a refused microphone); register
// with the coordinator; load the stored notes; take the coordinator's pending end when it is bound
// to this controller's session and, after the first frame (after the start), end.
//
// The End flow runs at most once per sheet, whoever asks (the button, the coordinator, a pending
// end): detach from the controller, read the session id, the notes (stored non-blank notes win
// over the sheet's own) and the title ("New voice note" when untitled), let go of the current
// controller through its owner, tell the coordinator the recording ended, then replace the
// sheet's route with the transcript page ("VoiceNoteTranscriptScreen": sessionId, title, notes or
// none) and stop the recording in the background ("voice_recording_ended" once stopped). Without
// a session the sheet only closes. A sheet destroyed while the flow waits for the notes still lets
// go of the controller and reports the end, then stops there.
//
// Disposal: the notes saved once more, the controller detached (when still attached to this
// sheet), and, while this sheet is still the coordinator's, voiceScreenClosed with "ended" only
// when the controller is gone or no longer recording (a paused session keeps the tray showing)
// and the End flow has not already reported the end.

#include "data/controllers/voice_recorder_controller.h"
#include "engine/async.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}
class AppAnalytics;
class AppRouter;
class RecorderActionsCallback;
class RecordingCoordinator;
class VoiceNoteDataStorage;

class VoiceNoteRecorderSheetModel : public QObject, public IVoiceNoteScreenListener {
    Q_OBJECT
    Q_PROPERTY(bool isTranscribeOn READ isTranscribeOn WRITE setTranscribeOn NOTIFY constructionChanged)
    Q_PROPERTY(bool isLiveTranscribeEnabled READ isLiveTranscribeEnabled WRITE setLiveTranscribeEnabled NOTIFY constructionChanged)
    Q_PROPERTY(bool showLiveTranscribeRow READ showLiveTranscribeRow WRITE setShowLiveTranscribeRow NOTIFY constructionChanged)
    Q_PROPERTY(bool switchValue READ switchValue NOTIFY constructionChanged)
    Q_PROPERTY(bool isEnding READ isEnding NOTIFY endingChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    static constexpr const char *kScreen = "VoiceNoteRecorderSheet";
    static constexpr const char *kUntitled = "New voice note";
    static constexpr const char *kAutoStopped = "Live Recording has been auto stopped";
    static constexpr const char *kEndedEvent = "voice_recording_ended";

    // What the host builds the sheet with.
    struct Construction {
        bool isTranscribeOn = false;
        bool isLiveTranscribeEnabled = false;
        bool showLiveTranscribeRow = true;
        std::function<void(bool)> onLiveTranscribeChanged;
    };

    struct Deps {
        RecordingCoordinator *coordinator = nullptr;
        // The application's current recorder controller, taken once at creation (and asked again
        // after the first frame: only a controller still current is started); may be null.
        std::function<std::shared_ptr<RecorderController>()> currentController;
        // Lets go of the given controller through its owner, when it is still the current one.
        std::function<void(RecorderController *)> releaseController;
        // The stored notes of a session ("" when none); saving throws on failure.
        std::function<QCoro::Task<QString>(QString sessionId)> readNotes;
        std::function<void(const QString &sessionId, const QString &notes)> saveNotes;
        std::function<void(const QString &title)> setTrayTitle;
        std::function<void(const QString &text)> toast;
        // Closes the sheet's route.
        std::function<void()> close;
        // Replaces the sheet's route with the transcript page.
        std::function<void(const QString &sessionId, const QString &title, const std::optional<QString> &notes)>
            openTranscript;
        AppAnalytics *analytics = nullptr;
        ErrorSink sink;
        // Set once what the ports reach is being torn down (the engine closing with the sheet
        // still open): the sheet then lets go without reporting anything.
        std::shared_ptr<const bool> portsGone;
    };

    VoiceNoteRecorderSheetModel(Construction construction, Deps deps, QObject *parent = nullptr);
    ~VoiceNoteRecorderSheetModel() override;

    // The engine's wiring: the dashboard glue's controller, the voice-note data store, the tray,
    // toasts and `router` (the sheet's route is the open sheet, or else the top page).
    static VoiceNoteRecorderSheetModel *create(engine::Engine &engine, AppRouter &router, Construction construction,
                                               QObject *parent = nullptr);
    // The construction values as the route helper passes them: [isTranscribeOn,
    // isLiveTranscribeEnabled, showLiveTranscribeRow]; missing values take the defaults.
    static Construction constructionFrom(const QVariantList &values);
    // Reading and saving notes over a voice-note data store.
    static std::function<QCoro::Task<QString>(QString)> notesReader(VoiceNoteDataStorage &storage);
    static std::function<void(const QString &, const QString &)> notesWriter(VoiceNoteDataStorage &storage);

    bool isTranscribeOn() const { return m_construction.isTranscribeOn; }
    bool isLiveTranscribeEnabled() const { return m_construction.isLiveTranscribeEnabled; }
    bool showLiveTranscribeRow() const { return m_construction.showLiveTranscribeRow; }
    bool switchValue() const { return m_construction.isTranscribeOn || m_construction.isLiveTranscribeEnabled; }
    void setTranscribeOn(bool on);
    void setLiveTranscribeEnabled(bool enabled);
    void setShowLiveTranscribeRow(bool show);
    // The user flipped the switch: the host's handler hears the new value; nothing is kept here.
    Q_INVOKABLE void flipLiveTranscribe(bool value);

    bool isEnding() const { return m_isEnding; }
    QString notes() const { return m_notes; }
    void setNotes(const QString &notes);
    int revision() const { return m_revision; }
    RecorderController *controller() const { return m_controller.get(); }
    bool isDisposed() const { return m_disposed; }

    // The End button (ignored while ending).
    Q_INVOKABLE void end();
    // Escape: a sheet with no recording behind it closes; with one only End leaves (a key press
    // never ends a recording).
    Q_INVOKABLE void back();
    // The End flow itself; every entry checks and sets the guard, so it runs once per sheet.
    QCoro::Task<> runEndFlow();
    // What the page's removal does; the destructor runs it when nobody did.
    void dispose();

    // IVoiceNoteScreenListener
    void onRecorderResumeOrStarted() override;
    void onRecorderPaused() override;
    void onRecorderProgressUpdate() override;
    void onRecordingFirstWarning(int minutesRemaining) override;
    void onRecordingFinalWarning(int minutesRemaining) override;
    void onRecordingAutoStop() override;
    void redraw() override;

    // The coordinator's requests (through the registered relay).
    void onRecordingPausedByCoordinator();
    void onRecordingResumedByCoordinator();
    void onRecordingEndedByCoordinator();

signals:
    void changed();
    void constructionChanged();
    void endingChanged();
    void notesChanged();

private:
    class Relay;

    std::optional<QString> sessionId() const;
    QString sessionTitle() const;
    qint64 elapsedSeconds() const;
    void syncTrayTitle();
    void toast(const QString &text);
    void setEnding(bool ending);
    void afterFirstFrame();
    QCoro::Task<> loadSavedNotes(std::optional<QString> sessionId);

    Construction m_construction;
    Deps m_deps;
    std::shared_ptr<RecorderController> m_controller;
    std::shared_ptr<Relay> m_relay;
    QString m_notes;
    bool m_listeningToNotes = false;
    bool m_isEnding = false;
    bool m_endStarted = false;
    bool m_endAfterFirstFrame = false;
    bool m_disposed = false;
    int m_revision = 0;
};

} // namespace mirel

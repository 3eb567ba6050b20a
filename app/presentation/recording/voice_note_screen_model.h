#pragma once
// The live recording screen ("VoiceNoteScreen", view qml/pages/recording/VoiceNoteScreenPage.qml):
// the running recording's title, timer, waveform, pause/resume and delete, and with "Live
// transcribe" on, live captions through the captions client (OpenAIRealtimeClient) with their
// translations, a spoken language ("Voice") and a translation language ("Transcription").
//
// The screen works on the current recorder (read once at creation; every control is inert
// without one). Captions are kept per recording session in the voice-note store, so leaving and
// reopening the screen during the recording shows them again. Leaving the screen closes the
// captions client (its call would otherwise run on, and bill, until the stream ends); reopening
// it and switching captions on connects again.
//
// Caption states (live-transcribe, connecting, connected, connection-error):
//   Off (off, off, off, any); Connecting (on, on, off, any); Listening (on, off, on, off);
//   Failed (on, off, off, on): "Problem connecting" with "Retry".

#include "data/datasource/remote/realtime_ws_client.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "ground/records/recording_session.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QObject>
#include <QPointer>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class AppAnalytics;
class AppModel;
class VoiceNoteDataStorage;
class VoiceNoteRecorderController;

// What the live recording screen uses of the recorder. The recorder controller answers it
// through liveScreenRecorderFor; tests use a fake.
class LiveScreenRecorder {
public:
    using ListenerId = int;
    using AudioTap = std::function<void(const QByteArray &packet, const QString &sessionId)>;

    virtual ~LiveScreenRecorder() = default;
    virtual bool isRecording() const = 0;
    virtual bool isPaused() const = 0;
    virtual std::chrono::milliseconds elapsed() const = 0;
    virtual QList<qreal> levels() const = 0;
    virtual std::optional<QString> sessionId() const = 0;
    virtual std::optional<QString> sessionTitle() const = 0;
    virtual void setSessionTitle(const QString &title) = 0;
    virtual QCoro::Task<> pauseRecording() = 0;
    virtual QCoro::Task<> resumeRecording() = 0;
    virtual QCoro::Task<> cancelAndDispose() = 0;
    virtual ListenerId addListener(std::function<void()> listener) = 0;
    virtual void removeListener(ListenerId id) = 0;
    // An empty tap removes it.
    virtual void setAudioTap(AudioTap tap) = 0;
    virtual void detachScreenListener() = 0;
    // Why the microphone would not start, while the recording never started; else nothing.
    virtual std::optional<QString> startError() const = 0;
    // The last speech token, kept on the recorder so that it outlives the screen.
    virtual std::optional<QString> speechToken() const = 0;
    virtual void setSpeechToken(const std::optional<QString> &token) = 0;
};

std::unique_ptr<LiveScreenRecorder> liveScreenRecorderFor(VoiceNoteRecorderController &controller);

inline constexpr const char *kVoiceNotePage = "VoiceNoteScreen";

class VoiceNoteScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString timerHours READ timerHours NOTIFY changed)
    Q_PROPERTY(QString timerRest READ timerRest NOTIFY changed)
    Q_PROPERTY(bool hasRecorder READ hasRecorder CONSTANT)
    Q_PROPERTY(bool activelyRecording READ activelyRecording NOTIFY changed)
    // The recorder's pause as last seen: the timers turn grey while it holds.
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // The recording could not start (the microphone refused): why, and the button tries again.
    Q_PROPERTY(bool startFailed READ startFailed NOTIFY changed)
    Q_PROPERTY(QString startError READ startError NOTIFY changed)
    // The pause or resume button's label: "Pause", "Resume", or "Try again" after a failed start.
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    Q_PROPERTY(QVariantList waveform READ waveform NOTIFY changed)
    Q_PROPERTY(bool liveTranscribe READ liveTranscribe NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool connectionError READ connectionError NOTIFY changed)
    Q_PROPERTY(bool pleaseSpeak READ pleaseSpeak NOTIFY changed)
    Q_PROPERTY(bool showConnecting READ showConnecting NOTIFY changed)
    Q_PROPERTY(bool showPleaseSpeak READ showPleaseSpeak NOTIFY changed)
    Q_PROPERTY(bool showErrorNotice READ showErrorNotice NOTIFY changed)
    Q_PROPERTY(bool showErrorAfterCaptions READ showErrorAfterCaptions NOTIFY changed)
    Q_PROPERTY(QVariantList captions READ captionRows NOTIFY changed)
    // The same captions as a list model the view keeps its place in (an interim or a
    // translation changes one row; a new caption is one insert).
    Q_PROPERTY(QObject *captionModel READ captionModel CONSTANT)
    Q_PROPERTY(QString voiceLanguage READ voiceLanguage NOTIFY changed)
    Q_PROPERTY(QString voiceLabel READ voiceLabel NOTIFY changed)
    Q_PROPERTY(QString transcriptionLanguage READ transcriptionLanguage NOTIFY changed)
    Q_PROPERTY(QString transcriptionLabel READ transcriptionLabel NOTIFY changed)
    Q_PROPERTY(QVariantList voiceMenu READ voiceMenu CONSTANT)
    Q_PROPERTY(QVariantList transcriptionMenu READ transcriptionMenu CONSTANT)
    // The embedded recorder sheet's model; null when the screen was built without one (tests).
    Q_PROPERTY(QObject *recorderSheet READ recorderSheet CONSTANT)

public:
    struct Deps {
        Clock &clock;
        // The speech token and its project ("GET /audio/stt-token"); nothing when unusable.
        std::function<QCoro::Task<std::optional<SttTokenResponse>>()> fetchToken;
        AppModel *appModel = nullptr;             // the stored transcription language
        VoiceNoteDataStorage *voiceNotes = nullptr;
        AppAnalytics *analytics = nullptr;
        OpenAIRealtimeClient::Options client;     // its clock is set to `clock`
        // Asks "Delete recording"; true for "Yes", false for "Cancel", nothing when dismissed.
        std::function<QCoro::Task<std::optional<bool>>()> confirmDelete;
        std::function<void()> close;
        // Lets go of the application's current recorder (through its owner).
        std::function<void()> clearActiveRecorder;
        // The dropdown under `anchor` with (label, value) rows; the chosen value or nothing.
        std::function<QCoro::Task<std::optional<QString>>(QQuickItem *anchor, QList<QPair<QString, QString>> rows)>
            dropdown;
        ErrorSink uncaught;
    };

    static constexpr std::chrono::milliseconds kResumeCheckDelay{500};
    static constexpr int kScrollDurationMs = 300;

    VoiceNoteScreenModel(std::unique_ptr<LiveScreenRecorder> recorder, Deps deps, QObject *parent = nullptr);
    ~VoiceNoteScreenModel() override;

    // The page's model over the engine's current recorder, stores and services.
    static VoiceNoteScreenModel *create(engine::Engine &engine, AppRouter &router, QObject *parent = nullptr);

    // Saves the captions, detaches from the recorder and closes the captions client. Also run by
    // the destructor; later calls do nothing.
    void dispose();

    // Actions.
    Q_INVOKABLE void setLiveTranscribe(bool on);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void chooseVoice(const QString &value);
    Q_INVOKABLE void chooseTranscription(const QString &value);
    Q_INVOKABLE void openVoiceMenu(QQuickItem *anchor);
    Q_INVOKABLE void openTranscriptionMenu(QQuickItem *anchor);
    Q_INVOKABLE void pauseOrResume();
    Q_INVOKABLE void deleteRecording();
    Q_INVOKABLE void back();
    // Awaitable forms of the actions above, for tests and the drive tool.
    QCoro::Task<> switchLiveTranscribe(bool on);
    QCoro::Task<> retryConnection();
    QCoro::Task<> selectVoice(QString value);
    QCoro::Task<> confirmAndDelete();

    // State.
    QString headerTitle() const;
    QString timerHours() const;
    QString timerRest() const;
    bool hasRecorder() const { return m_recorder != nullptr; }
    bool activelyRecording() const;
    bool paused() const { return m_pausedMirror; }
    QString statusText() const;
    bool startFailed() const;
    QString startError() const;
    QString actionText() const;
    QList<qreal> bars() const;
    QVariantList waveform() const;
    bool liveTranscribe() const { return m_liveTranscribe; }
    QObject *recorderSheet() const { return m_recorderSheet; }
    bool connecting() const { return m_connecting; }
    bool connected() const { return m_connected; }
    bool connectionError() const { return m_connectionError; }
    bool pleaseSpeak() const { return m_pleaseSpeak; }
    bool tokenFetching() const { return m_tokenFetching; }
    bool showConnecting() const { return m_connecting; }
    bool showPleaseSpeak() const;
    bool showErrorNotice() const;
    bool showErrorAfterCaptions() const;
    const QList<OpenAiTextModel> &captions() const { return m_captions; }
    QVariantList captionRows() const;
    QObject *captionModel() { return &m_captionRows; }
    QString voiceLanguage() const { return m_voiceLanguage; }
    QString voiceLabel() const;
    QString transcriptionLanguage() const { return m_transcriptionLanguage; }
    QString transcriptionLabel() const;
    QVariantList voiceMenu() const;
    QVariantList transcriptionMenu() const;
    std::optional<QString> projectId() const { return m_projectId; }
    OpenAIRealtimeClient &client() const { return *m_client; }
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();
    // The caption count grew: the view scrolls the list to its end after the next frame,
    // animated over `durationMs` with an ease-out curve.
    void scrollToEndRequested(int durationMs);

private:
    void onTranscript(const QList<OpenAiTextModel> &incoming);
    void onConnectionState(bool connected);
    void onRecorderChanged();
    void saveCaptions(const char *failurePrefix);
    void applyLanguageConfiguration();
    QCoro::Task<> fetchAndConnect(bool isRetry);
    QCoro::Task<> connectClient(QString token, bool isRetry, QString projectId);
    QCoro::Task<> disconnectClient();
    QCoro::Task<> checkAndReconnect();
    QCoro::Task<> closeClientLogged(const char *failurePrefix);
    QCoro::Task<> pickLanguage(QPointer<QQuickItem> anchor, bool voice);
    void redraw()
    {
        m_captionRows.setRows(captionRows());
        emit changed();
    }

    std::unique_ptr<LiveScreenRecorder> m_recorder;
    Deps m_deps;
    std::unique_ptr<OpenAIRealtimeClient> m_client;
    QList<OpenAiTextModel> m_captions;
    int m_captionCount = 0;
    RowListModel m_captionRows;
    bool m_tokenFetching = false;
    bool m_connected = false;
    bool m_connectionError = false;
    bool m_connecting = false;
    bool m_pleaseSpeak = false;
    bool m_pausedMirror = false;
    std::optional<QString> m_projectId;
    bool m_liveTranscribe = false;
    QObject *m_recorderSheet = nullptr;
    QString m_voiceLanguage = QStringLiteral("auto");
    QString m_transcriptionLanguage = QStringLiteral("en");
    std::optional<LiveScreenRecorder::ListenerId> m_listener;
    QMetaObject::Connection m_transcriptConnection;
    QMetaObject::Connection m_stateConnection;
    std::unique_ptr<ClockTimer> m_resumeCheck;
    bool m_disposed = false;
    bool m_sessionDeleted = false;
};

} // namespace mirel

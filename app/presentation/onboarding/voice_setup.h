#pragma once
// The voice setup: an intro page ("SetUpVoiceIntroScreen", /onboarding/voice-intro) and one
// recording page per sentence ("SetUpVoiceScreen", argument `promptIndex`; /onboarding/voice-setup
// is sentence 0). Views: qml/pages/profile/VoiceIntroPage.qml and VoiceSetupPage.qml.
//
// Intro: "Continue" fetches the sentences into OnboardingOptionData and opens sentence 0; when the
// service has none (or the request fails) the intro stays, says so and offers "Set up later".
// Recording page: starts recording at once, stops after 10 s on the clock, uploads the sample with
// its sentence and shows the answer (matched or not). The sample lives in the page's private
// directory and is deleted after every answer, after a failed recording and with the page.
// "Done" and "Set up later" send the onboarding answers again and go to "/" whatever the answer.

#include "data/network/rest_common.h"
#include "engine/async.h"
#include "ground/wire/json.h"
#include "presentation/onboarding/voice_sample_recorder.h"
#include "presentation/profile/profile_ports.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class Clock;
class ClockTimer;
class OnboardingOptionData;
struct ApiContext;

inline constexpr const char *kVoiceIntroScreen = "SetUpVoiceIntroScreen";
inline constexpr const char *kVoiceSetupScreen = "SetUpVoiceScreen";
inline constexpr std::chrono::milliseconds kVoiceSampleLength{10000};

struct VoiceSetupServices {
    // GET /auth/voice-sample-prompts: the sentences; empty when the answer is not a list of
    // texts or the request failed.
    std::function<QCoro::Task<QStringList>()> fetchPrompts;
    // The multipart check of one sample (RestCommon::uploadAudioPrompt).
    std::function<QCoro::Task<RestCallback>(QString filePath, QString expectedText)> upload;
    // PUT /authentication/update with the onboarding answers; `done` runs whatever the answer.
    std::function<void(std::function<void()> done)> sendAnswers;
    std::function<std::unique_ptr<VoiceSampleRecorder>()> makeRecorder;
    Clock *clock = nullptr;
    ErrorSink errors;

    static VoiceSetupServices of(engine::Engine &engine);
};

// The sentences in a prompts answer: a list whose text entries are kept, in order; anything
// else gives none.
QStringList voicePromptsFromAnswer(const Json &answer);
// The sentences request of the API functions as a fetch.
QCoro::Task<QStringList> fetchVoicePrompts(ApiContext api);
// True when the check succeeded and its answer says the sample matched.
bool voiceSampleMatched(const RestCallback &answer);

class SetUpVoiceIntroModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    static inline const QString kNoPromptsMessage =
        QStringLiteral("No sentences to read are available right now. You can set up your voice sample later.");

    SetUpVoiceIntroModel(OnboardingOptionData &data, VoiceSetupServices services, ProfilePorts ports,
                         QObject *parent = nullptr);
    static SetUpVoiceIntroModel *create(engine::Engine &engine, AppRouter &router);

    QString title() const { return QStringLiteral("Set up your voice sample"); }
    QString subtitle() const { return QStringLiteral("Helps mirel recognize your voice in meetings and recordings."); }
    // Shown when the service gave no sentences; empty otherwise.
    QString message() const { return m_message; }

    // "Continue": fetch the sentences, then open the first one.
    Q_INVOKABLE void continueSetup();
    Q_INVOKABLE void setUpLater();
    Q_INVOKABLE void back();

    // What "Continue" runs, for tests to await.
    QCoro::Task<> fetchPromptsAndOpen();

signals:
    void changed();

private:
    OnboardingOptionData &m_data;
    VoiceSetupServices m_services;
    ProfilePorts m_ports;
    QString m_message;
    bool m_busy = false;
};

class SetUpVoiceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int promptIndex READ promptIndex CONSTANT)
    Q_PROPERTY(bool hasSentence READ hasSentence CONSTANT)
    Q_PROPERTY(QString sentence READ sentence CONSTANT)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString bottom READ bottom NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(int result READ result NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool showButtons READ showButtons NOTIFY changed)
    Q_PROPERTY(bool showSetUpLater READ showSetUpLater NOTIFY changed)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY changed)
public:
    static constexpr int kUnknown = -1;
    static constexpr int kMissed = 0;
    static constexpr int kMatched = 1;

    SetUpVoiceModel(int promptIndex, OnboardingOptionData &data, VoiceSetupServices services, ProfilePorts ports,
                    QObject *parent = nullptr);
    ~SetUpVoiceModel() override;
    static SetUpVoiceModel *create(engine::Engine &engine, AppRouter &router, int promptIndex);

    int promptIndex() const { return m_promptIndex; }
    bool hasSentence() const;
    bool isLastSentence() const;
    // The sentence between curly quotes; empty without one.
    QString sentence() const;
    QString header() const;
    QString bottom() const;
    bool recording() const { return m_recording; }
    int result() const { return m_result; }
    // The status image: "recording" (pulsing), "missed" (red), "matched" (done) or "idle".
    QString status() const;
    bool showButtons() const;
    bool showSetUpLater() const;
    // "Done" after a match on the last sentence, "Continue" otherwise.
    QString nextLabel() const;

    // The page's private sample directory and the sample being recorded or checked (empty when
    // none).
    QString sampleDirectory() const { return m_files.directory(); }
    QString currentSample() const { return m_currentSample; }

    Q_INVOKABLE void next();
    Q_INVOKABLE void setUpLater();
    Q_INVOKABLE void back();

    // Records and checks one sample unless one is being recorded.
    void startRecordingAndUploading();

signals:
    void changed();

private:
    QCoro::Task<> recordAndUpload();
    QCoro::Task<> uploadFile(QString path);
    void updatePreferenceAndNavigate();
    void setRecording(bool on);

    int m_promptIndex;
    OnboardingOptionData &m_data;
    VoiceSetupServices m_services;
    ProfilePorts m_ports;
    std::unique_ptr<VoiceSampleRecorder> m_recorder;
    VoiceSampleFiles m_files;
    std::unique_ptr<ClockTimer> m_startTimer;
    QString m_currentSample;
    bool m_recording = false;
    int m_result = kUnknown;
    bool m_noMicrophone = false; // the last miss was a recorder that could not start
    bool m_leaving = false;
};

} // namespace mirel

/*
 * Drives the voice setup from the intro page through one recording page per sentence. The intro
 * model fetches the sentences into the shared OnboardingOptionData and pushes page 0; each
 * recording page reads its sentence from there by index, records, uploads and shows the result,
 * and a match leads to the next index or, on the last one, home. The coroutines hold a lifeGuard
 * and copies of the ports, because a page can be destroyed while they wait. Outside work goes
 * through VoiceSetupServices, which of() fills from the engine.
 */
#include "presentation/onboarding/voice_setup.h"

#include "data/datasource/remote/account_api.h"
#include "data/datasource/remote/api_support.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/facilities/recorder_facility.h"
#include "ground/records/profile_models.h"
#include "ground/uncaught_errors.h"
#include "presentation/onboarding/onboarding_option_data.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcVoiceSetup, "mirel.voice.setup")

namespace mirel {

namespace {

QCoro::Task<RestCallback> uploadThrough(QPointer<RestCommon> rest, QString filePath, QString expectedText)
{
    // The REST object may be gone by the time a sample is ready; a default-constructed answer is
    // handed back then.
    if (!rest)
        co_return RestCallback{};
    QCoro::Task<RestCallback> upload = rest->uploadAudioPrompt(std::move(filePath), std::move(expectedText));
    co_return co_await std::move(upload);
}

QCoro::Task<> openSentence(ProfilePorts ports, int index)
{
    // The ports come by value, so they stay usable in this coroutine even if the page that opened
    // the sentence is destroyed. Callers check that pushPage is set before they start it.
    QVariantMap arguments;
    arguments.insert(QStringLiteral("promptIndex"), index);
    std::any payload;
    QString screen = QString::fromLatin1(kVoiceSetupScreen);
    QCoro::Task<QVariant> push = ports.pushPage(screen, arguments, payload);
    (void)co_await std::move(push);
}

// Sends the answers, then hides the overlay and, while `guard` lives, goes home.
void sendAnswersAndGoHome(const VoiceSetupServices &services, ProfilePorts ports, QPointer<QObject> guard)
{
    ports.loading(true);
    // The callback owns copies of the ports and the guard and uses nothing of the model, so it may
    // run after the page is gone. The overlay is hidden in either case; only the navigation
    // depends on the page.
    auto done = [ports, guard] {
        ports.loading(false);
        if (guard && ports.go)
            ports.go(QStringLiteral("/"));
    };
    if (services.sendAnswers)
        services.sendAnswers(done);
    else
        done();
}

} // namespace

// ---- services ----

QStringList voicePromptsFromAnswer(const Json &answer)
{
    QStringList prompts;
    if (!answer.is_array())
        return prompts;
    // Entries that are not text are skipped and the rest move up: ["a", 5, "b"] gives "a" at index
    // 0 and "b" at index 1, and these are the prompt indexes the pages use.
    for (const Json &entry : answer)
        if (entry.is_string())
            prompts << QString::fromStdString(entry.get<std::string>());
    return prompts;
}

QCoro::Task<QStringList> fetchVoicePrompts(ApiContext api)
{
    QCoro::Task<RestCallback> request = sendRequest(api, URLCommon::URL_GET_ONBOARDING_VOICE_PROMPTS);
    const RestCallback answer = co_await std::move(request);
    if (!answer.success)
        co_return QStringList();
    co_return voicePromptsFromAnswer(answer.data);
}

bool voiceSampleMatched(const RestCallback &answer)
{
    if (!answer.success || !answer.data.is_object())
        return false;
    // An answer that cannot be parsed, or one without a match value, counts as not matched, so the
    // user is asked to try again rather than let through.
    try {
        return VerifyVoiceResponse::fromJson(answer.data).matchSuccess.value_or(false);
    } catch (const std::exception &) {
        return false;
    }
}

VoiceSetupServices VoiceSetupServices::of(engine::Engine &engine)
{
    VoiceSetupServices s;
    const ApiContext api = apiContextOf(engine);
    s.fetchPrompts = [api] { return fetchVoicePrompts(api); };
    // Held weakly, so the upload function does not keep the REST object alive and can tell when it
    // is gone.
    QPointer<RestCommon> rest(api.rest);
    s.upload = [rest](QString path, QString text) { return uploadThrough(rest, std::move(path), std::move(text)); };
    OnboardingOptionData &data = OnboardingOptionData::of(engine);
    // `data` is captured by reference: the options are read when the answers are sent, not when
    // the services are built, so later choices are included. It must therefore outlive these
    // services.
    s.sendAnswers = [api, &data](std::function<void()> done) {
        updateUserPreference(api, [done](RecordOrFailure<Json>) { done(); }, data.selectedOptions);
    };
    s.makeRecorder = [] { return makeMicrophoneVoiceSampleRecorder(engine::makePulseRecorderFacility()); };
    // Borrowed from the engine, not owned.
    s.clock = &engine::clockOf(engine);
    s.errors = uncaughtErrorSink(engine);
    return s;
}

// ---- intro ----

SetUpVoiceIntroModel::SetUpVoiceIntroModel(OnboardingOptionData &data, VoiceSetupServices services, ProfilePorts ports,
                                           QObject *parent)
    : QObject(parent), m_data(data), m_services(std::move(services)), m_ports(std::move(ports))
{
    m_ports.event(QStringLiteral("onboarding_voice_intro_viewed"));
}

SetUpVoiceIntroModel *SetUpVoiceIntroModel::create(engine::Engine &engine, AppRouter &router)
{
    return new SetUpVoiceIntroModel(OnboardingOptionData::of(engine), VoiceSetupServices::of(engine),
                                    ProfilePorts::of(engine, router));
}

void SetUpVoiceIntroModel::continueSetup() { spawn(fetchPromptsAndOpen(), m_services.errors); }

QCoro::Task<> SetUpVoiceIntroModel::fetchPromptsAndOpen()
{
    // A second tap while a fetch or "Set up later" is under way does nothing.
    if (m_busy || !m_services.fetchPrompts)
        co_return;
    auto alive = lifeGuard(this);
    m_busy = true;
    ProfilePorts ports = m_ports;
    ports.loading(true);
    QStringList prompts;
    try {
        QCoro::Task<QStringList> fetch = m_services.fetchPrompts();
        prompts = co_await std::move(fetch);
    } catch (const std::exception &e) {
        // After a failure `prompts` stays empty, so the code below treats it like a service that
        // has no sentences.
        qCWarning(lcVoiceSetup) << "the sentences could not be fetched:" << e.what();
    }
    // The overlay is hidden through the local copy before the guard is asked; otherwise it would
    // stay up when the page was closed during the fetch.
    ports.loading(false);
    if (!alive)
        co_return;
    m_busy = false;
    // Replaces the earlier list even when the new one is empty, so no stale sentence remains to be
    // read.
    m_data.onboardingVoicePrompts = prompts;
    if (prompts.isEmpty()) {
        m_message = kNoPromptsMessage;
        emit changed();
        co_return;
    }
    if (!m_message.isEmpty()) {
        m_message.clear();
        emit changed();
    }
    // Runs as a task of its own: this coroutine ends without waiting for the sentence page to
    // close.
    if (ports.pushPage)
        spawn(openSentence(ports, 0), m_services.errors);
}

void SetUpVoiceIntroModel::setUpLater()
{
    if (m_busy)
        return;
    // Stays set, since the page is being left: neither this nor "Continue" acts again.
    m_busy = true;
    sendAnswersAndGoHome(m_services, m_ports, QPointer<QObject>(this));
}

void SetUpVoiceIntroModel::back()
{
    if (m_ports.pop)
        m_ports.pop(QVariant());
}

// ---- one sentence ----

SetUpVoiceModel::SetUpVoiceModel(int promptIndex, OnboardingOptionData &data, VoiceSetupServices services,
                                 ProfilePorts ports, QObject *parent)
    : QObject(parent), m_promptIndex(promptIndex), m_data(data), m_services(std::move(services)), m_ports(std::move(ports))
{
    m_ports.event(QStringLiteral("onboarding_voice_setup_started"));
    if (m_services.makeRecorder)
        m_recorder = m_services.makeRecorder();
    // Recording begins without a tap, once the page is up.
    if (hasSentence() && m_services.clock)
        m_startTimer = m_services.clock->schedule(std::chrono::milliseconds(0), false,
                                                  [this] { startRecordingAndUploading(); });
}

SetUpVoiceModel::~SetUpVoiceModel()
{
    // The timer's callback holds a bare `this`, so the timer goes before anything the callback
    // would use.
    m_startTimer.reset();
    // The recorder lets go of the file before the private directory goes with m_files.
    m_recorder.reset();
}

SetUpVoiceModel *SetUpVoiceModel::create(engine::Engine &engine, AppRouter &router, int promptIndex)
{
    return new SetUpVoiceModel(promptIndex, OnboardingOptionData::of(engine), VoiceSetupServices::of(engine),
                               ProfilePorts::of(engine, router));
}

bool SetUpVoiceModel::hasSentence() const
{
    return m_promptIndex >= 0 && m_promptIndex < m_data.onboardingVoicePrompts.size();
}

bool SetUpVoiceModel::isLastSentence() const { return m_promptIndex == m_data.onboardingVoicePrompts.size() - 1; }

QString SetUpVoiceModel::sentence() const
{
    if (!hasSentence())
        return QString();
    return QStringLiteral("\u201C") + m_data.onboardingVoicePrompts.at(m_promptIndex) + QStringLiteral("\u201D");
}

QString SetUpVoiceModel::header() const
{
    if (!hasSentence())
        return QStringLiteral("There is no sentence to read right now");
    // The check of m_recording keeps an earlier miss from showing while a new sample is being
    // recorded.
    if (!m_recording && m_result == kMissed)
        return m_noMicrophone ? QStringLiteral("No microphone is available to record") : QStringLiteral("Didn\u2019t quite get that, say");
    return QStringLiteral("Say");
}

QString SetUpVoiceModel::bottom() const
{
    if (!m_recording && m_result == kMissed)
        return m_noMicrophone ? QStringLiteral("Connect a microphone, then try again") : QStringLiteral("to your phone, again");
    return QStringLiteral("to your phone");
}

QString SetUpVoiceModel::status() const
{
    // A running recording takes precedence over an earlier result. During the first upload neither
    // applies, so the page is "idle".
    if (m_recording)
        return QStringLiteral("recording");
    if (m_result == kMissed)
        return QStringLiteral("missed");
    if (m_result == kMatched)
        return QStringLiteral("matched");
    return QStringLiteral("idle");
}

// Without a result there is nothing to continue from, so the buttons stay hidden during the first
// recording and its check. A page without a sentence has them at once, as it will never get a
// result.
bool SetUpVoiceModel::showButtons() const { return m_result != kUnknown || !hasSentence(); }

bool SetUpVoiceModel::showSetUpLater() const { return m_result == kMissed || !hasSentence(); }

QString SetUpVoiceModel::nextLabel() const
{
    return m_result == kMatched && isLastSentence() ? QStringLiteral("Done") : QStringLiteral("Continue");
}

void SetUpVoiceModel::setRecording(bool on)
{
    m_recording = on;
    emit changed();
}

void SetUpVoiceModel::startRecordingAndUploading()
{
    if (m_recording || !hasSentence() || !m_services.clock)
        return;
    // Set before the task is spawned, so that a call made meanwhile is turned away by the check
    // above.
    setRecording(true);
    spawn(recordAndUpload(), m_services.errors);
}

QCoro::Task<> SetUpVoiceModel::recordAndUpload()
{
    // Runs in three stages: start the recorder, wait kVoiceSampleLength on the service clock, then
    // stop and upload. The guard is asked after every wait, because the page may be closed during
    // any of them. The clock must be set, which startRecordingAndUploading() checks.
    auto alive = lifeGuard(this);
    const QString path = m_files.nextPath(*m_services.clock);
    m_currentSample = path;
    std::optional<QString> written;
    QString failure;
    bool started = false;
    try {
        if (!m_recorder || !m_files.isValid())
            throw std::runtime_error("no recorder or no private directory");
        QCoro::Task<> start = m_recorder->start(path);
        co_await std::move(start);
        if (!alive)
            co_return;
        // Separates a recorder that could not start from one that failed later; only the first is
        // shown as a missing microphone.
        started = true;
        co_await delay(*m_services.clock, kVoiceSampleLength);
        if (!alive)
            co_return;
        QCoro::Task<std::optional<QString>> stop = m_recorder->stop();
        written = co_await std::move(stop);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Closing the page destroys the recorder, which can make a waiting start() throw. The catch
    // above therefore touches only locals, and members are used only after this check.
    if (!alive)
        co_return;
    if (!failure.isEmpty() || !written) {
        // Nothing to check: the part written so far goes, and the page shows the red state so
        // that the sample can be recorded again or left for later.
        qCWarning(lcVoiceSetup).noquote() << "recording the voice sample failed:"
                                          << (failure.isEmpty() ? QStringLiteral("no file written") : failure);
        m_files.remove(path);
        m_currentSample.clear();
        m_result = kMissed;
        // A recorder that cannot start has no microphone it can use: the page says so rather
        // than asking to speak again.
        m_noMicrophone = m_recorder && m_files.isValid() && !started;
        // Comes last because it emits changed(): the views then read the new result and microphone
        // state together.
        setRecording(false);
        co_return;
    }
    setRecording(false);
    // The recorder may answer another path than the one it was given; the file it names is the one
    // checked.
    if (*written != path)
        m_currentSample = *written;
    co_await uploadFile(*written);
}

QCoro::Task<> SetUpVoiceModel::uploadFile(QString path)
{
    auto alive = lifeGuard(this);
    ProfilePorts ports = m_ports;
    ports.loading(true);
    RestCallback answer;
    if (m_services.upload) {
        try {
            // value() gives an empty text instead of failing if the shared list no longer has this
            // index.
            QCoro::Task<RestCallback> upload = m_services.upload(path, m_data.onboardingVoicePrompts.value(m_promptIndex));
            answer = co_await std::move(upload);
        } catch (const std::exception &e) {
            qCWarning(lcVoiceSetup) << "the voice sample check failed:" << e.what();
        }
    }
    ports.loading(false);
    if (!alive) {
        // The page and its private directory are gone, the sample with them.
        co_return;
    }
    m_files.remove(path);
    m_currentSample.clear();
    m_result = voiceSampleMatched(answer) ? kMatched : kMissed;
    emit changed();
}

void SetUpVoiceModel::next()
{
    if (!showButtons() || m_recording)
        return;
    // With three sentences, a match at index 1 opens index 2, and a match at index 2 sends the
    // answers and goes home.
    if (m_result == kMatched && isLastSentence()) {
        updatePreferenceAndNavigate();
        return;
    }
    if (!hasSentence())
        return;
    if (m_result == kMissed) {
        // The old miss is cleared first, so the page shows no result while the new sample is
        // recorded and checked.
        m_result = kUnknown;
        m_noMicrophone = false;
        emit changed();
        startRecordingAndUploading();
        return;
    }
    if (m_result == kMatched && m_ports.pushPage)
        spawn(openSentence(m_ports, m_promptIndex + 1), m_services.errors);
}

void SetUpVoiceModel::setUpLater()
{
    if (!showSetUpLater())
        return;
    updatePreferenceAndNavigate();
}

void SetUpVoiceModel::updatePreferenceAndNavigate()
{
    if (m_leaving)
        return;
    // Shared by "Done" and "Set up later", so the answers are sent once per page however often
    // either is tapped.
    m_leaving = true;
    sendAnswersAndGoHome(m_services, m_ports, QPointer<QObject>(this));
}

void SetUpVoiceModel::back()
{
    if (m_ports.pop)
        m_ports.pop(QVariant());
}

} // namespace mirel

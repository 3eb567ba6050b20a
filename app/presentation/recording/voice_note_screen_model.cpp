/*
 * Runs the live recording page: recorder state becomes display text and flags, and optional live
 * captions run on top of the recording. Audio tapped from the recorder goes to the realtime client
 * while connected; its transcripts come back by signal, are merged into one caption list and saved
 * under the recorder's session id. Switching captions on fetches a token, applies the languages
 * and connects; retry, a new voice language and a resumed recording re-enter that chain at
 * different points. These paths share the flags for fetching, connecting, connected and error.
 * Coroutines that touch members after a suspension first check a life guard, because the page may
 * close meanwhile.
 */
#include "presentation/recording/voice_note_screen_model.h"

#include "engine/facilities/recorder_facility.h"

#include "ground/analytics/app_analytics.h"
#include "presentation/navigation/app_router.h"
#include "ground/uncaught_errors.h"
#include "data/datasource/local/recording_stores.h"
#include "data/datasource/remote/api_support.h"
#include "data/datasource/remote/meeting_api.h"
#include "engine/engine.h"
#include "data/controllers/recording_slots.h"
#include "presentation/ui_kit/overlays/common_dropdown.h"
#include "presentation/ui_kit/overlays/overlays.h"
#include "ground/constants/live_transcribe_languages.h"
#include "data/controllers/voice_recorder_controller.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/voice_note_data_storage.h"
#include "presentation/recording/voice_note_screen_rules.h"
#include "presentation/recording/voice_note_recorder_sheet.h"

#include <QLoggingCategory>
#include <QQuickItem>
#include <QVariantMap>

namespace mirel {

Q_LOGGING_CATEGORY(lcVoiceNoteScreen, "mirel.recording.live")

namespace {

// The argument is evaluated only when debug output is enabled for the category, so it must not
// carry side effects.
#define VN_LOG(text) qCDebug(lcVoiceNoteScreen).noquote() << (text)

// Rethrowing is the way to get at the message behind an exception_ptr. The pointer must not be
// null; callers pass one only after something was caught.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Adapter over a controller it does not own. Once the controller is destroyed the QPointer turns
// null and the calls answer as an idle recorder: not recording, zero elapsed time, no session, no
// levels.
class ControllerRecorder final : public LiveScreenRecorder {
public:
    explicit ControllerRecorder(VoiceNoteRecorderController &controller) : m_controller(&controller) {}

    bool isRecording() const override { return m_controller && m_controller->isRecording(); }
    bool isPaused() const override { return m_controller && m_controller->isPaused(); }
    std::chrono::milliseconds elapsed() const override
    {
        return std::chrono::milliseconds(m_controller ? m_controller->elapsedMs() : 0);
    }
    QList<qreal> levels() const override { return m_controller ? m_controller->levels() : QList<qreal>(); }
    std::optional<QString> sessionId() const override
    {
        return m_controller ? m_controller->sessionId() : std::nullopt;
    }
    std::optional<QString> sessionTitle() const override
    {
        return m_controller ? m_controller->getSessionTitle() : std::nullopt;
    }
    void setSessionTitle(const QString &title) override
    {
        if (m_controller)
            m_controller->setSessionTitle(title);
    }
    QCoro::Task<> pauseRecording() override
    {
        if (m_controller) {
            auto task = m_controller->pauseRecording();
            co_await std::move(task);
        }
    }
    QCoro::Task<> resumeRecording() override
    {
        if (!m_controller)
            co_return;
        // A microphone that would not start is reported by the recorder (its listener, and
        // startError on this screen); here it is no uncaught error.
        try {
            // Only RecorderError is absorbed. Another exception leaves the coroutine and reaches
            // the error sink that pauseOrResume hands to spawn.
            auto task = m_controller->resumeRecording();
            co_await std::move(task);
        } catch (const engine::RecorderError &) {
        }
    }
    std::optional<QString> startError() const override
    {
        return m_controller ? m_controller->startError() : std::nullopt;
    }
    QCoro::Task<> cancelAndDispose() override
    {
        if (m_controller) {
            auto task = m_controller->cancelAndDispose();
            co_await std::move(task);
        }
    }
    ListenerId addListener(std::function<void()> listener) override
    {
        // Without a controller the id is 0. Passing it to removeListener later has no effect,
        // because a QPointer that became null stays null.
        return m_controller ? m_controller->addListener(std::move(listener)) : 0;
    }
    void removeListener(ListenerId id) override
    {
        if (m_controller)
            m_controller->removeListener(id);
    }
    void setAudioTap(AudioTap tap) override
    {
        if (m_controller)
            m_controller->setAudioTap(std::move(tap));
    }
    void detachScreenListener() override
    {
        // Clears the controller's one listener slot whoever holds it; on this page that is the
        // recorder sheet, which attaches itself at creation.
        if (m_controller)
            m_controller->setScreenListener(nullptr);
    }
    std::optional<QString> speechToken() const override
    {
        // The token is kept on the controller, not on the screen, so a page opened later over the
        // same controller still finds it.
        return m_controller ? m_controller->speechToken : std::nullopt;
    }
    void setSpeechToken(const std::optional<QString> &token) override
    {
        if (m_controller)
            m_controller->speechToken = token;
    }

private:
    QPointer<VoiceNoteRecorderController> m_controller;
};

QVariantList menuOf(const LiveTranscribeLanguages::Table &table)
{
    QVariantList out;
    for (const auto &[label, value] : table)
        out.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
    return out;
}

} // namespace

// The caller owns the adapter, not the controller behind it.
std::unique_ptr<LiveScreenRecorder> liveScreenRecorderFor(VoiceNoteRecorderController &controller)
{
    return std::make_unique<ControllerRecorder>(controller);
}

// A null recorder is allowed: the timer then shows zero and captions are not stored. Nothing
// connects here; captions start with switchLiveTranscribe. The client is built before the audio
// tap is installed because the tap sends through it.
VoiceNoteScreenModel::VoiceNoteScreenModel(std::unique_ptr<LiveScreenRecorder> recorder, Deps deps, QObject *parent)
    : QObject(parent), m_recorder(std::move(recorder)), m_deps(std::move(deps))
{
    // 1. The captions client; captions get the recording's time (zero without a recorder).
    OpenAIRealtimeClient::Options options = m_deps.client;
    options.clock = &m_deps.clock;
    m_client = std::make_unique<OpenAIRealtimeClient>(options);
    // The provider keeps this plain pointer, so m_recorder must not be replaced or destroyed while
    // the client may still ask for the time.
    LiveScreenRecorder *recorderPtr = m_recorder.get();
    m_client->setRecorderTimeProvider([recorderPtr]() -> std::optional<std::chrono::milliseconds> {
        return recorderPtr ? recorderPtr->elapsed() : std::chrono::milliseconds(0);
    });

    // 2. The stored translation language.
    if (m_deps.appModel) {
        m_transcriptionLanguage = m_deps.appModel->getTranscriptionLanguageCode();
        VN_LOG(QStringLiteral("✅ Loaded transcription language code from global storage: ") + m_transcriptionLanguage);
    }

    // 3. Captions saved earlier in this recording.
    const std::optional<QString> session = m_recorder ? m_recorder->sessionId() : std::nullopt;
    if (session && m_deps.voiceNotes) {
        try {
            const QList<OpenAiTextModel> saved = m_deps.voiceNotes->getTranscripts(*session);
            if (!saved.isEmpty()) {
                m_captions = saved;
                // captionRows() builds its rows from m_captions, so the saved list has to be
                // assigned first.
                m_captionRows.setRows(captionRows());
                // Starting the count at the saved size keeps the first update from scrolling
                // needlessly: with 12 saved captions, a merge that still gives 12 asks for no
                // scroll, one that gives 13 does.
                m_captionCount = int(saved.size());
                m_pleaseSpeak = false;
                VN_LOG(QStringLiteral("✅ Loaded %1 saved transcripts for session: %2").arg(saved.size()).arg(*session));
            }
        } catch (const std::exception &e) {
            // A failed read is only logged. The members are assigned after the call that can
            // throw, so the page opens without captions and the recording is unaffected.
            VN_LOG(QStringLiteral("❌ Error loading saved transcripts: ") + QString::fromUtf8(e.what()));
        }
    }

    // 4.-6. The audio tap, the client's streams, the recorder's changes.
    if (m_recorder) {
        // The recorder keeps the tap and may call it after this model is gone, hence the QPointer.
        // Packets that arrive while not connected are dropped, not queued.
        QPointer<VoiceNoteScreenModel> self(this);
        m_recorder->setAudioTap([self](const QByteArray &packet, const QString &) {
            if (self && self->m_connected)
                self->m_client->sendAudio(packet);
        });
    }
    // Both connections are kept so that dispose() can cut them before it closes the client.
    m_transcriptConnection = QObject::connect(m_client.get(), &OpenAIRealtimeClient::transcriptChanged, this,
                                              &VoiceNoteScreenModel::onTranscript);
    m_stateConnection = QObject::connect(m_client.get(), &OpenAIRealtimeClient::connectionStateChanged, this,
                                         &VoiceNoteScreenModel::onConnectionState);
    if (m_recorder) {
        // Seeded with the present state so that a page opened during a pause recognises the first
        // resume as one.
        m_pausedMirror = m_recorder->isPaused();
        // The callback holds a plain this, so dispose() has to remove it before the model goes.
        m_listener = m_recorder->addListener([this] { onRecorderChanged(); });
        // 7. An untitled recording gets a title.
        if (m_recorder->sessionTitle().value_or(QString()).trimmed().isEmpty())
            m_recorder->setSessionTitle(QStringLiteral("New voice note"));
    }
}

VoiceNoteScreenModel::~VoiceNoteScreenModel() { dispose(); }

VoiceNoteScreenModel *VoiceNoteScreenModel::create(engine::Engine &engine, AppRouter &router, QObject *parent)
{
    // The callbacks below keep plain pointers to the engine, the router and the recording slots,
    // so these must outlive the model.
    engine::Engine *e = &engine;
    AppRouter *r = &router;
    RecordingSlots *recordingSlots = &RecordingSlots::of(engine);
    std::unique_ptr<LiveScreenRecorder> recorder;
    // With no current controller, or one of another type, the cast gives null and the model is
    // built without a recorder.
    if (auto *controller = dynamic_cast<VoiceNoteRecorderController *>(recordingSlots->currentRecorderController))
        recorder = liveScreenRecorderFor(*controller);

    VoiceNoteDataStorage *voiceNotes = nullptr;
    SessionDurationStorage *durations = nullptr;
    try {
        voiceNotes = &RecordingStores::of(engine).voiceNoteData();
        durations = &RecordingStores::of(engine).sessionDurations();
    } catch (...) {
        // No recording stores in this engine: captions are neither kept nor counted.
    }
    OpenAIRealtimeClient::Options client;
    try {
        client.endpoints = LiveCaptionsEndpoints::fromEnvironment();
    } catch (const std::exception &error) {
        VN_LOG(QStringLiteral("⚠️ Live captions endpoints not usable, defaults taken: ") + QString::fromUtf8(error.what()));
    }
    client.durations = durations;
    // Engines without the REST client (some test engines) get no token: the Failed state.
    std::function<QCoro::Task<std::optional<SttTokenResponse>>()> fetchToken =
        []() -> QCoro::Task<std::optional<SttTokenResponse>> { co_return std::nullopt; };
    try {
        const ApiContext api = apiContextOf(engine);
        // The context is captured by value because the request is made long after this function
        // has returned. If building it throws, the fallback above stays in place and token fetches
        // give nothing.
        fetchToken = [api]() { return getSttTokenFromServer(api); };
    } catch (const std::exception &error) {
        VN_LOG(QStringLiteral("⚠️ No REST client for the speech token: ") + QString::fromUtf8(error.what()));
    }
    // The values are matched by position. The close and clear callbacks are neighbours that both
    // take and return nothing, so swapping them would still compile.
    Deps deps{
        engine::clockOf(engine),
        fetchToken,
        engine.objects().find<AppModel>(),
        voiceNotes,
        engine.objects().find<AppAnalytics>(),
        client,
        [e]() -> QCoro::Task<std::optional<bool>> {
            // An answer other than true, including an empty one, counts as "no" in
            // confirmAndDelete.
            ConfirmationIcon icon{QStringLiteral("ic_delete"), QSizeF(36, 40), QColor(Qt::black)};
            QString confirm = QStringLiteral("Yes");
            QString heading = QStringLiteral("Delete recording");
            std::optional<QString> subtitle = QStringLiteral("Are you sure you want to delete this recording?");
            std::optional<QString> cancel = QStringLiteral("Cancel");
            return showConfirmationOverlay(*e, std::move(icon), std::move(confirm), std::move(heading),
                                           std::move(subtitle), std::nullopt, std::move(cancel));
        },
        [r] { r->pop(); },
        [recordingSlots] { recordingSlots->clear(); },
        [e](QQuickItem *anchor, QList<QPair<QString, QString>> rows) -> QCoro::Task<std::optional<QString>> {
            QList<CommonMenuItem> items;
            // The rows arrive as label then value, while the menu item takes the value first, so
            // the pair is turned round here.
            for (const auto &[label, value] : rows)
                items.append(CommonMenuItem{value, label});
            auto asking = showCommonDropdownFromKey(*e, QPointer<QQuickItem>(anchor), items);
            const std::optional<QVariant> chosen = co_await std::move(asking);
            if (!chosen)
                co_return std::nullopt;
            co_return chosen->toString();
        },
        uncaughtErrorSink(engine),
    };
    // The screen has to exist before the sheet: it is the sheet's parent, and both the switch
    // callback and the follow function capture it.
    auto *screen = new VoiceNoteScreenModel(std::move(recorder), std::move(deps), parent);
    // The recorder sheet at the bottom of the page ("End" and, while captions are off, the
    // "Live transcribe" switch). It follows the screen's caption state.
    VoiceNoteRecorderSheetModel::Construction construction;
    construction.onLiveTranscribeChanged = [screen](bool on) { screen->setLiveTranscribe(on); };
    auto *sheet = VoiceNoteRecorderSheetModel::create(engine, router, std::move(construction), screen);
    // Copies the caption state into the sheet. While a connection is being made liveTranscribe and
    // connecting are both true, so the switch value is on and its row is hidden; after captions
    // are switched off both are false and the row returns with the switch off.
    const auto follow = [screen, sheet] {
        sheet->setTranscribeOn(screen->liveTranscribe());
        sheet->setLiveTranscribeEnabled(screen->connecting());
        sheet->setShowLiveTranscribeRow(!screen->liveTranscribe());
    };
    // The signal reports later changes only; without this first call the sheet would keep its
    // construction defaults until one came.
    follow();
    QObject::connect(screen, &VoiceNoteScreenModel::changed, sheet, follow);
    screen->m_recorderSheet = sheet;
    return screen;
}

// Runs once, whether called when the page is removed or from the destructor. The order matters:
// captions are saved while the recorder can still name the session, then the recorder and client
// callbacks are cut, and last the client is closed.
void VoiceNoteScreenModel::dispose()
{
    if (m_disposed)
        return;
    // Set before anything else so that callbacks arriving during the steps below return at once.
    m_disposed = true;
    saveCaptions("❌ Error saving transcripts on dispose: ");
    m_resumeCheck.reset();
    if (m_recorder) {
        // An empty tap replaces the one from the constructor, so audio stops reaching the client
        // before it closes.
        m_recorder->setAudioTap({});
        if (m_listener)
            m_recorder->removeListener(*m_listener);
        m_listener.reset();
    }
    // Closing may itself report a connection change, which must not come back into a model that is
    // going away.
    QObject::disconnect(m_transcriptConnection);
    QObject::disconnect(m_stateConnection);
    // The call would otherwise run on the user's token (and add billed seconds) until the
    // stream ends by itself.
    spawn(m_client->close(), m_deps.uncaught);
}

// ---- state ----

bool VoiceNoteScreenModel::activelyRecording() const
{
    return m_recorder && m_recorder->isRecording() && !m_recorder->isPaused();
}

QString VoiceNoteScreenModel::headerTitle() const
{
    return voice_note::headerTitle(m_recorder ? m_recorder->sessionTitle() : std::nullopt);
}

QString VoiceNoteScreenModel::timerHours() const
{
    return voice_note::timerText(m_recorder ? m_recorder->elapsed() : std::chrono::milliseconds(0)).hours;
}

QString VoiceNoteScreenModel::timerRest() const
{
    return voice_note::timerText(m_recorder ? m_recorder->elapsed() : std::chrono::milliseconds(0)).rest;
}

QString VoiceNoteScreenModel::statusText() const
{
    // Tested first because a recording that failed to start is not active either and would
    // otherwise read "Audio paused...".
    if (startFailed())
        return QStringLiteral("Recording could not start");
    return activelyRecording() ? QStringLiteral("Audio recording...") : QStringLiteral("Audio paused...");
}

bool VoiceNoteScreenModel::startFailed() const { return m_recorder && m_recorder->startError().has_value(); }

QString VoiceNoteScreenModel::startError() const
{
    return m_recorder ? m_recorder->startError().value_or(QString()) : QString();
}

QString VoiceNoteScreenModel::actionText() const
{
    // The labels match pauseOrResume: an active recording is paused, and in the other two cases
    // the button resumes, so "Try again" is a resume as well.
    if (activelyRecording())
        return QStringLiteral("Pause");
    return startFailed() ? QStringLiteral("Try again") : QStringLiteral("Resume");
}

QList<qreal> VoiceNoteScreenModel::bars() const
{
    return voice_note::waveformBars(m_recorder ? m_recorder->levels() : QList<qreal>(), activelyRecording());
}

QVariantList VoiceNoteScreenModel::waveform() const
{
    QVariantList out;
    for (qreal bar : bars())
        out.append(bar);
    return out;
}

bool VoiceNoteScreenModel::showPleaseSpeak() const
{
    // m_pleaseSpeak alone is not enough: a change of voice language sets m_connecting without
    // clearing it, and the hint has to stay hidden until the new connection stands.
    return m_pleaseSpeak && m_captions.isEmpty() && !m_connectionError && !m_tokenFetching && !m_connecting;
}

bool VoiceNoteScreenModel::showErrorNotice() const
{
    // A retry leaves m_connectionError as it was until the outcome is known, so the two progress
    // flags hide the notice meanwhile.
    return m_connectionError && m_captions.isEmpty() && !m_tokenFetching && !m_connecting;
}

bool VoiceNoteScreenModel::showErrorAfterCaptions() const
{
    // The counterpart for a page that already has captions. The test on the list makes this and
    // showErrorNotice exclude each other; unlike the notice, it stays visible during a retry.
    return m_connectionError && !m_captions.isEmpty();
}

QVariantList VoiceNoteScreenModel::captionRows() const
{
    QVariantList out;
    for (const OpenAiTextModel &c : m_captions)
        out.append(QVariantMap{{QStringLiteral("id"), c.itemId},
                               {QStringLiteral("text"), c.actualText},
                               {QStringLiteral("translation"), c.translation},
                               {QStringLiteral("time"), c.time}});
    return out;
}

QString VoiceNoteScreenModel::voiceLabel() const { return LiveTranscribeLanguages::voiceDisplayName(m_voiceLanguage); }

QString VoiceNoteScreenModel::transcriptionLabel() const
{
    return LiveTranscribeLanguages::transcriptionDisplayName(m_transcriptionLanguage);
}

QVariantList VoiceNoteScreenModel::voiceMenu() const { return menuOf(LiveTranscribeLanguages::voiceLanguages()); }

QVariantList VoiceNoteScreenModel::transcriptionMenu() const
{
    return menuOf(LiveTranscribeLanguages::transcriptionLanguages());
}

// ---- client updates ----

void VoiceNoteScreenModel::onTranscript(const QList<OpenAiTextModel> &incoming)
{
    if (m_disposed)
        return;
    m_captions = voice_note::mergeTranscripts(m_captions, incoming);
    // Read before the count is renewed below; the difference decides about scrolling.
    const int previous = m_captionCount;
    m_captionCount = int(m_captions.size());
    if (!m_captions.isEmpty())
        m_pleaseSpeak = false;
    redraw();
    // Saved on each update and not just at disposal, so the stored captions keep up with the list.
    saveCaptions("❌ Error saving transcripts: ");
    // Only growth scrolls: going from 4 to 5 captions does, while new text or a translation for
    // the fourth leaves the reader's position alone.
    if (m_captionCount > previous)
        emit scrollToEndRequested(kScrollDurationMs);
}

void VoiceNoteScreenModel::onConnectionState(bool connected)
{
    if (m_disposed)
        return;
    if (connected) {
        m_connected = true;
        m_connectionError = false;
        m_connecting = false;
        // The invitation to speak makes sense only while there is nothing to show; a reconnection
        // with captions on the page skips it.
        m_pleaseSpeak = m_captions.isEmpty();
    } else {
        // A connection that drops shows the error; a failure before connecting leaves it.
        m_connectionError = m_connected;
        // Cleared only after the line above has read it. In the other order a dropped connection
        // would look like one that was never made, and no error would show.
        m_connected = false;
        m_pleaseSpeak = false;
    }
    redraw();
}

void VoiceNoteScreenModel::saveCaptions(const char *failurePrefix)
{
    const std::optional<QString> session = m_recorder ? m_recorder->sessionId() : std::nullopt;
    // A deleted recording's captions stay deleted (the page's disposal follows the delete).
    if (!session || !m_deps.voiceNotes || m_sessionDeleted)
        return;
    try {
        // The full list is handed over each time, not just the new captions. A failure is logged
        // and the recording goes on.
        m_deps.voiceNotes->saveTranscripts(*session, m_captions);
    } catch (const std::exception &e) {
        VN_LOG(QString::fromUtf8(failurePrefix) + QString::fromUtf8(e.what()));
    }
}

// ---- captions on and off ----

void VoiceNoteScreenModel::setLiveTranscribe(bool on) { spawn(switchLiveTranscribe(on), m_deps.uncaught); }

// Switching on sets the flags before the first wait, so the page reacts at once. A missing token
// or a failed connection is handled further down and leaves captions on with the error showing;
// only an exception that escapes fetchAndConnect turns them off again.
QCoro::Task<> VoiceNoteScreenModel::switchLiveTranscribe(bool on)
{
    auto alive = lifeGuard(this);
    if (on) {
        m_liveTranscribe = true;
        m_connecting = true;
        redraw();
        std::exception_ptr failure;
        try {
            auto sequence = fetchAndConnect(false);
            co_await std::move(sequence);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            VN_LOG(QStringLiteral("❌ Error in connection: ") + errorText(failure));
            // The guard is tested first, since m_disposed cannot be read once the model is
            // destroyed. Both are needed: a page can be disposed while its object still exists.
            if (alive && !m_disposed) {
                m_connecting = false;
                m_liveTranscribe = false;
                redraw();
            }
        }
    } else {
        // The client is closed before the flag changes, so the switch stays on until the
        // connection has ended.
        auto closing = disconnectClient();
        co_await std::move(closing);
        if (!alive)
            co_return;
        m_liveTranscribe = false;
        redraw();
    }
}

// Called by connectClient just before it connects, which is how a voice language chosen while
// offline takes effect. The translation target may be empty.
void VoiceNoteScreenModel::applyLanguageConfiguration()
{
    const voice_note::LanguageConfiguration config =
        voice_note::languageConfiguration(m_voiceLanguage, m_transcriptionLanguage);
    m_client->setLanguageCodes(config.recognitionLanguages);
    m_client->setTranslationTargetLanguage(config.translationTarget);
    VN_LOG(QStringLiteral("🔧 Language configuration updated: voice=") + m_voiceLanguage + QStringLiteral(", translation=")
           + config.translationTarget.value_or(QStringLiteral("null")));
}

QCoro::Task<> VoiceNoteScreenModel::fetchAndConnect(bool isRetry)
{
    // A retry may pass an existing connection but not a running fetch, so two token requests do
    // not overlap.
    if (m_tokenFetching || (m_connected && !isRetry)) {
        VN_LOG(QStringLiteral("⚠️ Token fetch already in progress or client already connected"));
        co_return;
    }
    auto alive = lifeGuard(this);
    // Stays set through the connection attempt as well, not just the token request; connectClient
    // clears it when the attempt ends.
    m_tokenFetching = true;
    // On a first connection switchLiveTranscribe has already set the connecting flag and redrawn.
    if (isRetry) {
        m_connecting = true;
        redraw();
    }
    VN_LOG(QStringLiteral("🔄 Fetching Google STT token from server..."));
    std::exception_ptr failure;
    try {
        std::optional<SttTokenResponse> answer;
        if (m_deps.fetchToken) {
            auto request = m_deps.fetchToken();
            answer = co_await std::move(request);
        }
        if (!alive)
            co_return;
        // An absent answer, an absent field and an empty string all become an empty string, so one
        // test covers them. A token without a project id counts as a failure too.
        const QString token = answer ? answer->accessToken.value_or(QString()) : QString();
        const QString project = answer ? answer->projectId.value_or(QString()) : QString();
        if (token.isEmpty() || project.isEmpty()) {
            VN_LOG(QStringLiteral("❌ Failed to get Google STT token: response is null or empty, or project ID is missing"));
            // m_liveTranscribe is left on here, because retryConnection does nothing while it is
            // off.
            m_tokenFetching = false;
            m_connecting = false;
            m_connectionError = true;
            redraw();
            co_return;
        }
        VN_LOG(QStringLiteral("✅ Google STT token received successfully"));
        m_projectId = project;
        // The token goes to the recorder and the project id stays in this model; reconnecting
        // without a new fetch needs both.
        if (m_recorder)
            m_recorder->setSpeechToken(token);
        auto connecting = connectClient(token, isRetry, project);
        co_await std::move(connecting);
    } catch (...) {
        failure = std::current_exception();
    }
    // connectClient deals with its own connection errors, so what arrives here comes mainly from
    // the token request.
    if (failure && alive) {
        VN_LOG(QStringLiteral("❌ Error fetching Google STT token: ") + errorText(failure));
        m_tokenFetching = false;
        m_connecting = false;
        m_connectionError = true;
        redraw();
    }
}

// Makes one connection attempt with a token already at hand. Both outcomes settle the fetching,
// connecting, connected and error flags together, so no progress state is left behind after the
// attempt.
QCoro::Task<> VoiceNoteScreenModel::connectClient(QString token, bool isRetry, QString projectId)
{
    if (m_connected && !isRetry) {
        VN_LOG(QStringLiteral("⚠️ Realtime client already connected"));
        co_return;
    }
    auto alive = lifeGuard(this);
    applyLanguageConfiguration();
    std::exception_ptr failure;
    try {
        auto connecting = m_client->connect(token, projectId, m_recorder ? m_recorder->sessionId() : std::nullopt);
        co_await std::move(connecting);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before both outcomes, since each of them writes to members.
    if (!alive)
        co_return;
    if (failure) {
        VN_LOG(QStringLiteral("❌ Error connecting OpenAI Realtime client: ") + errorText(failure));
        m_connected = false;
        m_tokenFetching = false;
        // Set explicitly because a failure report that comes before a connection leaves the error
        // flag false in onConnectionState.
        m_connectionError = true;
        m_connecting = false;
        redraw();
        co_return;
    }
    // The hint to speak is not touched here; it follows from the client's connected signal.
    m_connected = true;
    m_tokenFetching = false;
    m_connectionError = false;
    m_connecting = false;
    redraw();
    VN_LOG(QStringLiteral("✅ OpenAI Realtime client connected successfully"));
}

// Deliberate switch-off, as opposed to closeClientLogged, which prepares a reconnection. It does
// not redraw; switchLiveTranscribe does that afterwards.
QCoro::Task<> VoiceNoteScreenModel::disconnectClient()
{
    auto alive = lifeGuard(this);
    try {
        auto closing = m_client->close();
        co_await std::move(closing);
        if (!alive)
            co_return;
        m_connected = false;
        // Cleared after the close: a drop reported while closing finds m_connected still true and
        // would set the error, though the user asked for the end.
        m_connectionError = false;
        m_pleaseSpeak = false;
        m_connecting = false;
        // With no project id, checkAndReconnect fetches a new token instead of reusing the one
        // kept on the recorder.
        m_projectId.reset();
        VN_LOG(QStringLiteral("✅ OpenAI Realtime client disconnected"));
    } catch (const std::exception &e) {
        VN_LOG(QStringLiteral("⚠️ Error disconnecting OpenAI Realtime client: ") + QString::fromUtf8(e.what()));
    }
}

// A failed close is logged and does not stop the reconnection that follows. The prefix is used
// after the wait, so pass a string literal or something else that lives as long.
QCoro::Task<> VoiceNoteScreenModel::closeClientLogged(const char *failurePrefix)
{
    try {
        auto closing = m_client->close();
        co_await std::move(closing);
    } catch (const std::exception &e) {
        VN_LOG(QString::fromUtf8(failurePrefix) + QString::fromUtf8(e.what()));
    }
}

void VoiceNoteScreenModel::retry() { spawn(retryConnection(), m_deps.uncaught); }

QCoro::Task<> VoiceNoteScreenModel::retryConnection()
{
    if (!m_liveTranscribe) {
        VN_LOG(QStringLiteral("⚠️ Retry connection: Live transcribe toggle is off, skipping retry"));
        co_return;
    }
    if (m_tokenFetching)
        co_return;
    auto alive = lifeGuard(this);
    // Cleared before closing, so the audio tap stops sending, and a drop reported during the close
    // is taken as a failure before connecting and raises no new error.
    m_connected = false;
    redraw();
    auto closing = closeClientLogged("⚠️ Error closing existing connection: ");
    co_await std::move(closing);
    if (!alive)
        co_return;
    auto sequence = fetchAndConnect(true);
    co_await std::move(sequence);
}

// ---- languages ----

void VoiceNoteScreenModel::chooseVoice(const QString &value) { spawn(selectVoice(value), m_deps.uncaught); }

// Stores the choice at once and reconnects only if captions are running, because the recognition
// languages are set at connection time. Choosing the current language again does nothing, which
// avoids a pointless reconnection.
QCoro::Task<> VoiceNoteScreenModel::selectVoice(QString value)
{
    if (m_disposed || value.isEmpty() || value == m_voiceLanguage)
        co_return;
    auto alive = lifeGuard(this);
    m_voiceLanguage = value;
    redraw();
    if (!m_liveTranscribe || !m_connected)
        co_return; // taken at the next connection
    VN_LOG(QStringLiteral("🔄 Reconnecting with new voice language: ") + value);
    const std::optional<QString> token = m_recorder ? m_recorder->speechToken() : std::nullopt;
    if (!token || token->isEmpty()) {
        VN_LOG(QStringLiteral("⚠️ No token available for reconnection"));
        co_return;
    }
    if (!m_projectId) {
        VN_LOG(QStringLiteral("⚠️ No project ID available for reconnection, fetching new token..."));
        auto sequence = fetchAndConnect(true);
        co_await std::move(sequence);
        co_return;
    }
    // Copied before the wait, because disconnectClient may reset the member while the old
    // connection closes.
    const QString project = *m_projectId;
    auto closing = closeClientLogged("⚠️ Error closing connection: ");
    co_await std::move(closing);
    if (!alive)
        co_return;
    m_connected = false;
    m_connecting = true;
    redraw();
    // Passed as a retry, with the token and project at hand, so no new token is fetched.
    auto connecting = connectClient(*token, true, project);
    co_await std::move(connecting);
}

void VoiceNoteScreenModel::chooseTranscription(const QString &value)
{
    if (m_disposed || value.isEmpty() || value == m_transcriptionLanguage)
        return;
    m_transcriptionLanguage = value;
    redraw();
    if (m_deps.appModel) {
        // Has its own error handler: if storing fails, the failure is logged and the choice still
        // holds on this page.
        spawn(m_deps.appModel->saveTranscriptionLanguageCode(value), [](std::exception_ptr error) {
            VN_LOG(QStringLiteral("❌ Error saving transcription language code: ") + errorText(error));
        });
    }
    // No reconnection: the next finished utterance is translated into it.
    m_client->setTranslationTargetLanguage(value);
}

void VoiceNoteScreenModel::openVoiceMenu(QQuickItem *anchor)
{
    spawn(pickLanguage(QPointer<QQuickItem>(anchor), true), m_deps.uncaught);
}

void VoiceNoteScreenModel::openTranscriptionMenu(QQuickItem *anchor)
{
    spawn(pickLanguage(QPointer<QQuickItem>(anchor), false), m_deps.uncaught);
}

// Serves both menus. The anchor is held in a QPointer because the view may destroy the item
// independently of this model.
QCoro::Task<> VoiceNoteScreenModel::pickLanguage(QPointer<QQuickItem> anchor, bool voice)
{
    if (!m_deps.dropdown)
        co_return;
    auto alive = lifeGuard(this);
    auto asking = m_deps.dropdown(anchor.data(), voice ? LiveTranscribeLanguages::voiceLanguages()
                                                      : LiveTranscribeLanguages::transcriptionLanguages());
    const std::optional<QString> value = co_await std::move(asking);
    // An empty value means the menu was dismissed, and the language stays as it is.
    if (!alive || m_disposed || !value)
        co_return;
    if (voice) {
        // Awaited because a new voice language may reconnect; a translation language is applied at
        // once.
        auto selecting = selectVoice(*value);
        co_await std::move(selecting);
    } else {
        chooseTranscription(*value);
    }
}

// ---- the recorder ----

void VoiceNoteScreenModel::onRecorderChanged()
{
    if (!m_recorder || m_disposed)
        return;
    // Looks for the step from paused to running. With the mirror true and the recorder now
    // running, one check is scheduled; the mirror then becomes false, so further notifications
    // during the same run schedule nothing.
    if (m_pausedMirror && m_recorder->isRecording() && !m_recorder->isPaused()) {
        VN_LOG(QStringLiteral("🔄 Recording resumed - checking Google API connection..."));
        QPointer<VoiceNoteScreenModel> self(this);
        // The check waits because the state right after a resume may still change;
        // checkAndReconnect reads it afresh.
        m_resumeCheck = m_deps.clock.schedule(kResumeCheckDelay, false, [self] {
            if (self && !self->m_disposed)
                spawn(self->checkAndReconnect(), self->m_deps.uncaught);
        });
    }
    // Renewed only after the comparison above, which needs the previous state.
    m_pausedMirror = m_recorder->isPaused();
    redraw();
}

// Restores captions after a pause if their connection was lost. It tests everything again, since
// the user may have paused once more or switched captions off during the delay, and a retry may
// already be under way.
QCoro::Task<> VoiceNoteScreenModel::checkAndReconnect()
{
    if (!m_liveTranscribe) {
        VN_LOG(QStringLiteral("⚠️ Connection check: Live transcribe toggle is off, skipping reconnection"));
        co_return;
    }
    if (!m_recorder || m_recorder->isPaused() || !m_recorder->isRecording())
        co_return;
    if (m_connected) {
        VN_LOG(QStringLiteral("✅ Connection check: Google API connection is active"));
        co_return;
    }
    if (m_tokenFetching || m_connecting) {
        VN_LOG(QStringLiteral("⚠️ Connection check: Connection is not active but reconnect already in progress"));
        co_return;
    }
    VN_LOG(QStringLiteral("🔄 Recording resumed but Google API connection is lost - attempting to reconnect..."));
    const std::optional<QString> token = m_recorder->speechToken();
    // Both halves are needed to skip the fetch. A page newly opened over the same recording can
    // find the token on the controller but has no project id yet, so it fetches again.
    if (token && !token->isEmpty() && m_projectId) {
        auto connecting = connectClient(*token, true, *m_projectId);
        co_await std::move(connecting);
    } else {
        auto sequence = fetchAndConnect(true);
        co_await std::move(sequence);
    }
}

void VoiceNoteScreenModel::pauseOrResume()
{
    if (!m_recorder)
        return;
    if (activelyRecording())
        spawn(m_recorder->pauseRecording(), m_deps.uncaught);
    else
        spawn(m_recorder->resumeRecording(), m_deps.uncaught);
}

// ---- delete and close ----

void VoiceNoteScreenModel::back()
{
    // Leaves the page without touching the recorder, so the recording goes on.
    if (m_deps.close)
        m_deps.close();
}

void VoiceNoteScreenModel::deleteRecording() { spawn(confirmAndDelete(), m_deps.uncaught); }

// The order carries the meaning: ask, silence the sheet, mark the captions as deleted, cancel the
// recorder, delete the stored data, close the page, release the slot. From the cancellation on,
// local copies do the work, so the deletion finishes even if the page goes first.
QCoro::Task<> VoiceNoteScreenModel::confirmAndDelete()
{
    VN_LOG(QStringLiteral("🗑️ Cancel button clicked"));
    if (!m_deps.confirmDelete)
        co_return;
    auto alive = lifeGuard(this);
    auto asking = m_deps.confirmDelete();
    const std::optional<bool> answer = co_await std::move(asking);
    if (!alive || m_disposed || answer != std::optional<bool>(true))
        co_return;

    // Copies: the screen may go while the recorder cancels.
    const std::optional<QString> session = m_recorder ? m_recorder->sessionId() : std::nullopt;
    VoiceNoteDataStorage *voiceNotes = m_deps.voiceNotes;
    const std::function<void()> close = m_deps.close;
    const std::function<void()> clearActive = m_deps.clearActiveRecorder;
    // Detached before cancelling, so that what the recorder reports while it stops no longer
    // reaches the recorder sheet.
    if (m_recorder)
        m_recorder->detachScreenListener();
    // Set before the wait below: a disposal or a late transcript during the cancellation would
    // otherwise write the captions back.
    m_sessionDeleted = true;
    // Logged once the user has confirmed and before the recorder is cancelled, so the event does
    // not depend on how the cancellation ends. Without a session the id is sent as an explicit
    // null.
    if (m_deps.analytics) {
        Json parameters{{"platform", "unknown"}};
        if (session)
            parameters["session_id"] = session->toStdString();
        else
            parameters["session_id"] = nullptr;
        parameters["source"] = "live";
        parameters["reason"] = "user_deleted_recording";
        m_deps.analytics->logEvent(QStringLiteral("voice_recording_deleted"), parameters);
    }
    // Without a session there is nothing to cancel or delete here; the page still closes and the
    // slot is still cleared.
    if (m_recorder && session) {
        auto cancelling = m_recorder->cancelAndDispose();
        co_await std::move(cancelling);
        VN_LOG(QStringLiteral("   Recording cancelled"));
        if (voiceNotes) {
            // Follows the finished cancellation, so the recorder is no longer at work on the
            // session when its stored data goes.
            voiceNotes->deleteSessionData(*session);
            VN_LOG(QStringLiteral("🗑️ Deleted saved transcripts and notes after cancel"));
        }
    }
    // Skipped when the user has already left, because popping the route then could close a
    // different page.
    if (alive && !m_disposed && close)
        close();
    // Runs even when the screen is gone, since the callback is a local copy; otherwise the
    // cancelled controller would remain the current one.
    if (clearActive)
        clearActive();
    VN_LOG(QStringLiteral("✅ Controller set to null after cancel"));
}

} // namespace mirel

/*
 * Turns a live audio stream into captions and, where the spoken language differs from the chosen
 * one, adds translations. connect opens a speech stream from a separately loaded library,
 * sendAudio feeds it, and the stream's callbacks lead through onResponse to handleInterim or
 * handleFinal, which write to the caption list through upsert. Each change is announced with the
 * whole list. cleanup is the common way out, on errors, at the stream's end, on reconnect and on
 * close; it also adds the connection time to the session. Translations run on beside the stream
 * and may finish after a reconnect or after the client's destruction, so handleFinal checks for
 * both.
 */
#include "data/datasource/remote/realtime_ws_client.h"

#include "data/datasource/local/session_duration_storage.h"
#include "data/datasource/remote/translation_client.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "data/datasource/remote/speech_stream.h"
#include "ground/files/own_library.h"
#include "ground/utils/network_log.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>

#include <stdexcept>

// The default level is debug, so these lines appear unless a logging rule turns them off.
Q_LOGGING_CATEGORY(lcRealtimeClient, "mirel.captions", QtDebugMsg)

namespace mirel {

namespace {

constexpr const char *kPrefix = "REALTIME CLIENT ";

// The text is an operand of a qCDebug or qCWarning stream, so it is not evaluated while its
// category is disabled. Arguments must not have side effects the program relies on.
#define RT_DEBUG(text) qCDebug(lcRealtimeClient).noquote() << (QLatin1String(kPrefix) + (text))
#define RT_WARN(text) qCWarning(lcRealtimeClient).noquote() << (QLatin1String(kPrefix) + (text))
// Lines that carry recognised speech go to the body category only (off by default).
#define RT_SPEECH(text) qCDebug(lcMirelNetworkBody).noquote() << (QLatin1String(kPrefix) + (text))

// Knows "localhost" in any case and literal loopback addresses, with or without the brackets of a
// v6 address. Nothing is looked up: QHostAddress parses literals only, so another name is not
// loopback even if it would resolve there.
bool isLoopbackHostName(const QString &host)
{
    QString h = host;
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(h);
    return !address.isNull() && address.isLoopback();
}

// host and port of "host:port" / "[v6]:port"; throws when it does not read.
std::pair<QString, int> splitEndpoint(const QString &endpoint)
{
    // The last colon is the separator, so the colons inside a bracketed v6 address stay with the
    // host. "localhost:8443" gives "localhost" and 8443. The brackets are kept in the host;
    // isLoopbackHostName removes them itself.
    const qsizetype colon = endpoint.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        throw std::invalid_argument("speech endpoint must be host:port");
    bool ok = false;
    const int port = endpoint.mid(colon + 1).toInt(&ok);
    const QString host = endpoint.left(colon);
    // Ports run from 1 to 65535, so "localhost:70000" throws, as does a missing number. The slash
    // test turns away a whole URL given where only host and port belong.
    if (!ok || port <= 0 || port > 65535 || host.isEmpty() || host.contains(QLatin1Char('/')))
        throw std::invalid_argument("speech endpoint must be host:port");
    return {host, port};
}

// The system's roots where the distribution keeps them; empty (gRPC's own) otherwise.
QByteArray systemRootCertificates()
{
    QFile roots(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    return roots.open(QIODevice::ReadOnly) ? roots.readAll() : QByteArray();
}

} // namespace

// Starts from the default endpoints and replaces those for which a variable is set; an unset and
// an empty variable both leave the default. A value that does not pass throws, so a wrong setting
// shows at once and not at the first connection.
LiveCaptionsEndpoints LiveCaptionsEndpoints::fromEnvironment()
{
    LiveCaptionsEndpoints endpoints;
    const QString speech = qEnvironmentVariable("MIREL_SPEECH_ENDPOINT");
    if (!speech.isEmpty()) {
        // Called only for its exception; the endpoint is stored as text and split again in
        // connect.
        splitEndpoint(speech);
        endpoints.speechEndpoint = speech;
    }
    const QString root = qEnvironmentVariable("MIREL_TRANSLATION_ROOT");
    if (!root.isEmpty()) {
        // Strict mode rejects malformed text, where the tolerant default would try to repair it.
        // QUrl gives the scheme in lower case, so the comparisons below need not care about case.
        const QUrl url(root, QUrl::StrictMode);
        const bool https = url.scheme() == QLatin1String("https");
        const bool plainLoopback = url.scheme() == QLatin1String("http") && isLoopbackHostName(url.host());
        if (!url.isValid() || url.host().isEmpty() || !(https || plainLoopback))
            throw std::invalid_argument("MIREL_TRANSLATION_ROOT must be https (http only on loopback)");
        endpoints.translationRoot = url;
    }
    return endpoints;
}

namespace {

// The gRPC library's entry point, from `file`, or else from libMirelSpeechStream beside libApp (it
// keeps threads of its own, so it stays loaded).
speech::OpenStreamFunction openStreamFunction(const QString &file)
{
    return reinterpret_cast<speech::OpenStreamFunction>(
        resolveOwnLibrary(speech::kLibraryFileName, speech::kOpenStreamSymbol, "the speech library", file));
}

} // namespace

OpenAIRealtimeClient::OpenAIRealtimeClient(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    // The clock is used without further tests for item ids, connection times and the renewal
    // timer, so a client without one is refused here.
    if (!m_options.clock)
        throw std::invalid_argument("OpenAIRealtimeClient needs a clock");
}

OpenAIRealtimeClient::~OpenAIRealtimeClient()
{
    *m_alive = false;
    // Renewal goes first, then the stream is cancelled and deleted at once. The stream's callbacks
    // hold a bare pointer to this object, so it must not outlive it. The flag cleared above is
    // what a translation still in flight looks at when it resumes.
    m_renewal.reset();
    if (m_stream)
        m_stream->cancelAll();
    m_stream.reset();
}

// Gives the clock text and the total seconds. Minutes wrap at the hour while the second value does
// not: 3,725,000 ms is 3725 s, which gives "02:05" and "3725".
std::pair<QString, QString> OpenAIRealtimeClient::recorderTimeText(std::chrono::milliseconds elapsed)
{
    const qint64 total = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    const qint64 minutes = (total / 60) % 60;
    const qint64 seconds = total % 60;
    return {QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0')),
            QString::number(total)};
}

std::pair<QString, std::optional<QString>> OpenAIRealtimeClient::recorderTime() const
{
    // Without a time source, or when the source has no time to give, the caption gets an empty
    // time and no timestamp. upsert lets a later value fill such a gap.
    if (!m_recorderTime)
        return {QString(), std::nullopt};
    const std::optional<std::chrono::milliseconds> elapsed = m_recorderTime();
    if (!elapsed)
        return {QString(), std::nullopt};
    auto [time, timestamp] = recorderTimeText(*elapsed);
    return {time, timestamp};
}

QString OpenAIRealtimeClient::generateItemId()
{
    // Microseconds since the epoch; the clock reads milliseconds, so ids minted within one
    // millisecond are kept apart by counting on from the last one.
    qint64 micros = m_options.clock->now().toMSecsSinceEpoch() * 1000;
    // At clock reading 1000 ms the first id is 1000000 and the next within that millisecond is
    // 1000001. The same rule keeps ids rising if the clock is set back. Captions are matched by
    // id, so a repeated one would overwrite another caption.
    if (micros <= m_lastItemMicros)
        micros = m_lastItemMicros + 1;
    m_lastItemMicros = micros;
    return QString::number(micros);
}

void OpenAIRealtimeClient::setLanguageCodes(const QStringList &codes)
{
    // Read when connect builds the stream's setup, so a change made during a connection takes
    // effect with the next connect.
    m_languageCodes = codes;
    RT_DEBUG(QStringLiteral("🔧 Language codes updated: [") + codes.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

void OpenAIRealtimeClient::setTranslationTargetLanguage(const std::optional<QString> &code)
{
    // Read for each final result, so a change applies from the next finished utterance on. Without
    // a target nothing is translated.
    m_translationTarget = code;
    RT_DEBUG(QStringLiteral("🔧 Translation target language updated: ") + code.value_or(QStringLiteral("null")));
}

// Emits on every call, also when the state stays the same, so listeners may be told false twice in
// a row.
void OpenAIRealtimeClient::setConnected(bool connected)
{
    m_connected = connected;
    emit connectionStateChanged(connected);
}

// Opens a new connection and replaces a present one. The body never suspends, but as a coroutine
// it delivers its exceptions through the returned task. The two argument checks come before the
// try block: they change nothing and signal nothing, whereas a later failure also reports the
// state as disconnected.
QCoro::Task<void> OpenAIRealtimeClient::connect(QString sttToken, QString projectId, std::optional<QString> sessionId)
{
    if (sttToken.isEmpty())
        throw std::invalid_argument("STT token is required but was null or empty");
    if (projectId.isEmpty())
        throw std::invalid_argument("Project ID is required but was null or empty");
    m_projectId = projectId;
    try {
        if (m_connected) {
            RT_DEBUG(QStringLiteral("⚠️ Already connected, closing existing connection first..."));
            // Run before the new session is noted, so that the time of the old connection is still
            // added to the old session.
            cleanup();
        }
        if (sessionId && !sessionId->isEmpty()) {
            if (!m_durationsLoaded) {
                m_durationsLoaded = true;
                if (m_options.durations) {
                    // A store that cannot be read costs only the earlier total; the connection
                    // goes ahead.
                    try {
                        m_durationTotals[*sessionId] = m_options.durations->getSessionDuration(*sessionId);
                    } catch (const std::exception &e) {
                        RT_WARN(QStringLiteral("⚠️ Error loading session duration: ") + QString::fromUtf8(e.what()));
                    }
                }
            }
            m_trackedSession = *sessionId;
            m_connectionStart = m_options.clock->now();
            RT_DEBUG(QStringLiteral("📊 Started tracking connection duration for session: ") + *sessionId
                     + QStringLiteral(" (existing cumulative: ") + QString::number(m_durationTotals.value(*sessionId, 0))
                     + QStringLiteral("s)"));
        } else {
            // Without a session id neither connection time nor translated characters are counted.
            m_trackedSession.reset();
            m_connectionStart.reset();
        }
        // Emptied without a signal: listeners see the new list with the first caption. A
        // translation still pending from the old connection no longer finds its caption here and
        // is dropped in handleFinal.
        m_captions.clear();
        m_currentItemId.reset();
        m_currentPartialText.clear();
        RT_DEBUG(QStringLiteral("🎤 Google Speech: Initializing with project ID: ") + projectId);

        speech::StreamSetup setup;
        setup.endpoint = m_options.endpoints.speechEndpoint;
        // Encryption is given up only for a loopback host; for others the system's root
        // certificates are loaded as well. Splitting the endpoint again also throws if it was set
        // badly by other means than the environment.
        setup.plaintext = isLoopbackHostName(splitEndpoint(setup.endpoint).first);
        if (!setup.plaintext)
            setup.rootCertificates = systemRootCertificates();
        setup.token = sttToken;
        setup.recognizer = QStringLiteral("projects/") + projectId + QStringLiteral("/locations/global/recognizers/_");
        setup.languageCodes = m_languageCodes;
        setup.sampleRateHertz = kSampleRateHertz;
        setup.maxAudioRequestBytes = kMaxAudioRequestBytes;
        // A function and not a fixed value, so the log category is looked up at each call and can
        // be switched while the stream runs.
        setup.wantsResponseJson = [] { return lcMirelNetworkBody().isDebugEnabled(); };
        speech::StreamEvents events;
        events.response = [this](const std::vector<speech::StreamResult> &results, const QByteArray &body) {
            onResponse(results, body);
        };
        events.error = [this](const QString &error) { onStreamError(error); };
        events.end = [this] { onStreamEnd(); };
        const speech::OpenStreamFunction open = openStreamFunction(m_options.streamLibrary);
        // The client owns the stream from here on. The events are moved in, so they must be
        // complete before this call.
        m_stream.reset(open(setup, std::move(events)));
        // A renewal period of zero or less turns renewal off. The stream is tested again inside
        // because cleanup may have let it go.
        if (m_options.streamRenewal.count() > 0) {
            m_renewal = m_options.clock->schedule(m_options.streamRenewal, true, [this] {
                if (m_stream)
                    m_stream->renew();
            });
        }

        if (m_translation)
            m_translation->close();
        // Built anew because it carries the token of this connection. A request still running on
        // the old client keeps it alive through its own shared pointer.
        m_translation = std::make_shared<TranslationClient>(m_options.endpoints.translationRoot, sttToken);
        // Comes last, so listeners hear of the connection only once stream and translation are in
        // place. onResponse drops results for as long as this flag is false.
        setConnected(true);
        RT_DEBUG(QStringLiteral("✅ Google Speech-to-Text connected successfully with STT token"));
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("❌ Error connecting Google Speech-to-Text: ") + QString::fromUtf8(e.what()));
        // Reports the state and then passes the exception on, so the caller awaiting the task
        // learns the cause.
        setConnected(false);
        throw;
    }
    co_return;
}

void OpenAIRealtimeClient::sendAudio(const QByteArray &packet)
{
    // Audio that comes before the stream is open, or after it has gone, is dropped silently; it is
    // not kept for later.
    if (!m_connected || !m_stream || !m_stream->isOpen())
        return;
    // Building the array from pointer and size makes a deep copy, so the stream does not depend on
    // the caller's buffer. A refused packet means that the stream has closed, and the connection
    // is then torn down.
    if (!m_stream->add(QByteArray(packet.constData(), packet.size()))) {
        RT_WARN(QStringLiteral("⚠️ Error adding audio to stream: the stream is closed"));
        RT_WARN(QStringLiteral("⚠️ Audio stream is closed, cleaning up connection"));
        cleanup();
    }
}

QCoro::Task<void> OpenAIRealtimeClient::close()
{
    try {
        cleanup();
        // Only close lets the translation client go. cleanup leaves it, so an utterance that was
        // finished just before the stream ended can still get its translation.
        if (m_translation) {
            m_translation->close();
            m_translation.reset();
        }
        RT_DEBUG(QStringLiteral("🔌 Google Speech-to-Text closed"));
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("⚠️ Error closing Google Speech-to-Text: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

// May run several times for one connection, for example on an error and then on the stream's end.
// The later runs find neither session nor stream and only report the state again.
void OpenAIRealtimeClient::cleanup()
{
    try {
        if (m_trackedSession && m_connectionStart) {
            const QString id = *m_trackedSession;
            const qint64 seconds = m_connectionStart->secsTo(m_options.clock->now());
            // The running total is raised in memory, while the store is handed just this
            // connection's share. With 120 s so far and a connection of 45 s, the total becomes
            // 165 and saveDuration gets 45.
            m_durationTotals[id] += seconds;
            if (m_options.durations) {
                try {
                    m_options.durations->saveDuration(id, seconds);
                } catch (const std::exception &e) {
                    RT_WARN(QStringLiteral("⚠️ Error saving session duration: ") + QString::fromUtf8(e.what()));
                }
            }
            RT_DEBUG(QStringLiteral("📊 Connection duration for session ") + id + QStringLiteral(": ")
                     + QString::number(seconds) + QStringLiteral(" seconds (cumulative: ")
                     + QString::number(m_durationTotals.value(id)) + QStringLiteral("s)"));
            // Clearing both marks the time as counted; without it a second cleanup would add the
            // same span again.
            m_trackedSession.reset();
            m_connectionStart.reset();
        }
        m_renewal.reset();
        if (m_stream) {
            // This may run inside one of the stream's own callbacks: let it go after that.
            speech::Stream *stream = m_stream.release();
            // The member is already empty at this point, so a callback set off by the cancelling
            // finds no stream and cannot cancel or delete it twice.
            stream->cancelAll();
            stream->deleteLater();
        }
        setConnected(false);
        RT_DEBUG(QStringLiteral("🧹 Cleaned up existing connection"));
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("⚠️ Error during cleanup: ") + QString::fromUtf8(e.what()));
    }
}

void OpenAIRealtimeClient::onStreamError(const QString &error)
{
    // Only the wording depends on the state; cleanup follows in either case.
    if (m_connected)
        RT_WARN(QStringLiteral("❌ Google Speech Error: ") + error);
    else
        RT_WARN(QStringLiteral("⚠️ Google Speech Error (connection already closed): ") + error);
    cleanup();
}

void OpenAIRealtimeClient::onStreamEnd()
{
    if (m_connected)
        RT_DEBUG(QStringLiteral("🔌 Google Speech stream closed"));
    cleanup();
}

void OpenAIRealtimeClient::onResponse(const std::vector<speech::StreamResult> &results, const QByteArray &bodyForLog)
{
    // Results may still arrive after cleanup; they belong to a finished connection and would start
    // new captions.
    if (!m_connected)
        return;
    try {
        RT_SPEECH(QStringLiteral("✅ Google Speech Success: ") + QString::fromUtf8(bodyForLog));
        if (results.empty())
            return;
        QString partial;
        bool finalSeen = false;
        // QCoro tasks start at once, so each final result takes its caption id and clears the
        // current one before the loop goes on. Two finals in one response thus become two
        // captions.
        for (const auto &result : results) {
            if (result.transcript.isEmpty())
                continue;
            if (result.isFinal) {
                // Not awaited: results that arrive while it translates are handled at once.
                spawn(handleFinal(result.transcript, result.languageCode), [](std::exception_ptr error) {
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception &e) {
                        RT_WARN(QStringLiteral("❌ Error handling Google Speech response: ") + QString::fromUtf8(e.what()));
                    } catch (...) {
                    }
                });
                finalSeen = true;
            } else {
                partial += result.transcript;
            }
        }
        // Interim pieces of one response are joined into one text. They are dropped if the
        // response also has a final result: an interim "hel" beside a final "hello" leaves only
        // "hello".
        if (!finalSeen && !partial.isEmpty())
            handleInterim(partial);
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("❌ Error handling Google Speech response: ") + QString::fromUtf8(e.what()));
    }
}

void OpenAIRealtimeClient::handleInterim(const QString &text)
{
    RT_SPEECH(QStringLiteral("google transcript: ") + text);
    RT_SPEECH(QStringLiteral("Partial text: ") + text);
    // The id is made at the first interim text and kept until the utterance is final. "hel" and
    // then "hello" therefore rewrite one caption, and the final text lands on it too.
    if (!m_currentItemId)
        m_currentItemId = generateItemId();
    m_currentPartialText = text;
    const auto [time, timestamp] = recorderTime();
    upsert(OpenAiTextModel{*m_currentItemId, text, QString(), time, timestamp});
}

QCoro::Task<void> OpenAIRealtimeClient::handleFinal(QString text, QString languageCode)
{
    if (text.isEmpty())
        co_return;
    // A final result with no interim text before it starts a caption of its own.
    const QString itemId = m_currentItemId.value_or(generateItemId());
    // Taken once, before the translation, so the caption keeps the time at which it was spoken and
    // not the time at which its translation came back.
    const auto [time, timestamp] = recorderTime();
    const std::optional<QString> target = m_translationTarget;
    // Compares the part before the hyphen: "en-US" with target "en" needs no translation, "es-ES"
    // does. A result without a language code is not translated.
    const bool needsTranslation = target && !languageCode.isEmpty()
        && languageCode.section(QLatin1Char('-'), 0, 0).toLower() != target->toLower();
    // Shown at once without a translation; the translation is added to the same caption later.
    upsert(OpenAiTextModel{itemId, text, QString(), time, timestamp});
    // The utterance is finished: what arrives while its translation is pending belongs to the next
    // one and gets an item of its own.
    m_currentItemId.reset();
    m_currentPartialText.clear();
    if (!needsTranslation)
        co_return;

    // Copies held by the coroutine itself. After the wait this object may be gone, so the flag is
    // read through its own shared pointer before any member is touched; and cleanup may have
    // cleared the tracked session, so the characters are counted for the session in which they
    // were spoken.
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> session = m_trackedSession;
    auto translation = translate(languageCode, *target, text);
    const QString translated = co_await translation;
    if (!*alive)
        co_return;
    if (session) {
        const qint64 count = text.size(); // UTF-16 code units
        saveTranslationCharacters(*session, count);
        RT_DEBUG(QStringLiteral("📊 Tracked translation characters: ") + QString::number(count)
                 + QStringLiteral(" for session ") + *session);
    }
    // A reconnect in the meantime emptied the list: the caption belongs to the old one.
    const bool listed = std::any_of(m_captions.cbegin(), m_captions.cend(),
                                    [&itemId](const OpenAiTextModel &c) { return c.itemId == itemId; });
    if (listed)
        upsert(OpenAiTextModel{itemId, text, translated, time, timestamp});
}

// Failure is logged and returned as an empty text and never as an exception. upsert treats an
// empty translation as nothing new, so the caption simply stays as it is.
QCoro::Task<QString> OpenAIRealtimeClient::translate(QString source, QString target, QString text)
{
    if (!m_projectId || !m_translation) {
        RT_WARN(QStringLiteral("❌ Translation failed: Project ID is not set"));
        co_return QString();
    }
    // Keep the client alive across the request even when a reconnect replaces it.
    const std::shared_ptr<TranslationClient> client = m_translation;
    try {
        auto request = client->translateText(*m_projectId, source, target, text);
        QString translated = co_await request;
        co_return translated;
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("❌ Translation failed: ") + QString::fromUtf8(e.what()));
    }
    co_return QString();
}

void OpenAIRealtimeClient::saveTranslationCharacters(const QString &sessionId, qint64 count)
{
    // Without a store the count is kept in memory only.
    if (!m_options.durations) {
        m_characterTotals[sessionId] += count;
        return;
    }
    try {
        if (!m_charactersLoaded) {
            m_charactersLoaded = true;
            // The stored total is read before the new count is saved, so that the count is not
            // taken in twice. The flag is set before the read, so a read that fails is not tried
            // again.
            m_characterTotals[sessionId] = m_options.durations->getSessionTranslationCharacters(sessionId);
        }
        m_options.durations->saveTranslationCharacters(sessionId, count);
        // Reached only if the store took the count; when saving throws, the total in memory stays
        // as it was.
        m_characterTotals[sessionId] += count;
    } catch (const std::exception &e) {
        RT_WARN(QStringLiteral("⚠️ Error saving translation characters: ") + QString::fromUtf8(e.what()));
    }
}

// Adds a caption or merges into the one with the same id. The text is replaced, an empty
// translation leaves the present one, the first time that is not empty stays, and a timestamp is
// replaced only by another one. Captions keep the order in which they were first added.
void OpenAIRealtimeClient::upsert(const OpenAiTextModel &item)
{
    auto found = std::find_if(m_captions.begin(), m_captions.end(),
                              [&item](const OpenAiTextModel &c) { return c.itemId == item.itemId; });
    if (found == m_captions.end()) {
        m_captions.append(item);
    } else {
        *found = found->copyWith(item.actualText, item.translation.isEmpty() ? found->translation : item.translation,
                                 found->time.isEmpty() ? item.time : found->time,
                                 item.timestamp ? item.timestamp : found->timestamp);
    }
    emit transcriptChanged(m_captions);
}

} // namespace mirel

/*
 * Finds out which applications begin and stop capturing audio by comparing each process snapshot
 * with the last, and reports the differences over a channel. Starting installs the source's
 * listener, starts a poll and scans at once; after that both the source's change signal and the
 * poll lead to scan(). The first snapshot just sets a baseline, so captures already running are
 * not announced. Between scans the monitor keeps the capturing keys and their identifiers, and
 * stopping clears both.
 */
#include "host/meeting_process_monitor.h"

#include "engine/engine.h"
#include "host/host_context.h"
#include "host/meeting_detection_log.h"
#include "host/meeting_identities.h"
#include "host/pulse_process_source.h"

#include <QPointer>

namespace mirel::host {

namespace {

MeetingProcessMonitor *g_shared = nullptr;

// The poll runs beside the listener, not just in its absence, so detection goes on when the
// listener fails.
constexpr std::chrono::milliseconds kPollInterval(1500);

// This application's own identifier (its desktop id).
const QString kOwnBundleId = QStringLiteral("mirel");

} // namespace

// Compared as whole identifiers. The host's own is among them, so its own recording is not
// reported as a meeting.
const QSet<QString> &MeetingProcessMonitor::ignoredBundleIDs()
{
    static const QSet<QString> ids{
        kOwnBundleId,
        QStringLiteral("com.apple.assistantd"),
        QStringLiteral("com.apple.assistant_service"),
        QStringLiteral("com.apple.Siri"),
        QStringLiteral("com.apple.siri.embeddedspeech"),
        QStringLiteral("com.apple.SiriNCService"),
        QStringLiteral("com.apple.corespeechd"),
        QStringLiteral("com.apple.CoreSpeech"),
        QStringLiteral("com.apple.speech.SpeechRecognitionCore.speechrecognitiond"),
        QStringLiteral("com.apple.SpeechRecognitionCore"),
        QStringLiteral("com.apple.SpeechAnalysisServer"),
        QStringLiteral("com.apple.SpeechSynthesisServer"),
        QStringLiteral("com.apple.dictationservice"),
        QStringLiteral("com.apple.dictation"),
        QStringLiteral("com.apple.DictationIM"),
        QStringLiteral("com.apple.accessibility.LiveTranscriptionAgent"),
        QStringLiteral("com.apple.Settings.SoundSettings.SoundExtension"),
        QStringLiteral("com.apple.systempreferences"),
        QStringLiteral("com.apple.Settings"),
        QStringLiteral("com.apple.dock"),
        QStringLiteral("com.apple.WindowServer"),
        QStringLiteral("com.apple.audio.AudioComponentRegistrar"),
        QStringLiteral("com.apple.audio.ComponentHelper"),
        QStringLiteral("com.apple.VoiceMemos"),
        QStringLiteral("com.apple.Music"),
        QStringLiteral("com.spotify.client"),
        QStringLiteral("com.apple.Podcasts"),
        QStringLiteral("com.apple.TV"),
    };
    return ids;
}

// Matching is case-sensitive, and a final dot matters: "com.apple.Settings." covers identifiers
// below that name but not "com.apple.Settings" itself, which the set above lists.
const QStringList &MeetingProcessMonitor::ignoredBundlePrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("com.apple.speech."),
        QStringLiteral("com.apple.SpeechRecognition"),
        QStringLiteral("com.apple.corespeech"),
        QStringLiteral("com.apple.Settings."),
        QStringLiteral("com.apple.systempreferences."),
    };
    return prefixes;
}

// Expects the identifier from bundleIdOf, not the raw identity, so the file's ignore list is
// matched against names after "reportAs" has been applied.
bool MeetingProcessMonitor::isIgnored(const QString &bundleId)
{
    if (ignoredBundleIDs().contains(bundleId) || MeetingIdentities::builtIn().ignores(bundleId))
        return true;
    for (const QString &prefix : ignoredBundlePrefixes())
        if (bundleId.startsWith(prefix))
            return true;
    return false;
}

MeetingProcessMonitor *MeetingProcessMonitor::shared() { return g_shared; }

MeetingProcessMonitor *MeetingProcessMonitor::registerWith(engine::Engine &mainEngine, Clock &clock)
{
    if (!g_shared) {
        g_shared = new MeetingProcessMonitor(mainEngine.messenger(), clock,
                                             std::make_unique<PulseProcessSource>(clock), &mainEngine);
        MIREL_DETECTION_LOG << "MeetingProcessMonitor channel registered";
    }
    return g_shared;
}

MeetingProcessMonitor::MeetingProcessMonitor(engine::Messenger *messenger, Clock &clock,
                                             std::unique_ptr<ProcessSource> source, QObject *parent)
    : QObject(parent)
    , m_channel(messenger, QStringLiteral("mirel/meeting_detection"), engine::Side::Host)
    , m_clock(clock)
    , m_source(std::move(source))
{
    serveChannel(m_channel, this, &MeetingProcessMonitor::handle);
    connect(m_source.get(), &ProcessSource::listenerStatus, this, &MeetingProcessMonitor::onListenerStatus);
    connect(m_source.get(), &ProcessSource::processesChanged, this, &MeetingProcessMonitor::scan);
}

MeetingProcessMonitor::~MeetingProcessMonitor()
{
    if (g_shared == this)
        g_shared = nullptr;
    m_channel.setMethodCallHandler({});
    m_pollTimer.reset();
    // The signals are cut before the listener is removed, so nothing the source emits while
    // shutting down reaches a monitor that is being destroyed.
    m_source->disconnect(this);
    m_source->removeListener();
}

void MeetingProcessMonitor::handle(const engine::MethodCall &call, engine::MethodResultPtr result)
{
    const QVariantMap ok{{QStringLiteral("success"), true}};
    if (call.method == QLatin1String("startMonitoring")) {
        // A repeated start succeeds but changes nothing; the baseline and the running poll are
        // kept.
        if (!m_monitoring) {
            // Set before the calls below, because onListenerStatus and scan both return at once
            // while it is false.
            m_monitoring = true;
            MIREL_DETECTION_LOG << "MeetingProcessMonitor.startMonitoring() called";
            installListener();
            startPollTimer();
            scan();
        }
        result->success(ok);
    } else if (call.method == QLatin1String("stopMonitoring")) {
        stopMonitoring();
        result->success(ok);
    } else {
        result->notImplemented();
    }
}

void MeetingProcessMonitor::installListener()
{
    if (m_listenerInstalled)
        return;
    // The outcome comes through the listenerStatus signal, so m_listenerInstalled is set there and
    // not here.
    m_source->installListener();
}

void MeetingProcessMonitor::onListenerStatus(int status)
{
    // A status arriving after a stop is dropped; taken as success, it would make the next start
    // skip installing the listener.
    if (!m_monitoring)
        return;
    if (status == 0) {
        if (!m_listenerInstalled) {
            m_listenerInstalled = true;
            MIREL_DETECTION_LOG << "process-list listener installed";
        }
        return;
    }
    // Monitoring stays on after a failure, carried by the poll, and a later status of 0 sets the
    // flag again.
    m_listenerInstalled = false;
    MIREL_DETECTION_WARN << QStringLiteral("failed to install process-list listener (err=%1)").arg(status);
}

void MeetingProcessMonitor::startPollTimer()
{
    QPointer<MeetingProcessMonitor> weak(this);
    m_pollTimer = m_clock.schedule(kPollInterval, true, [weak] {
        if (!weak)
            return;
        weak->m_source->refresh();
        weak->scan();
    });
}

// Captures still running get no "onMeetingAppEnded". The next start takes a new baseline, so they
// are not announced again either.
void MeetingProcessMonitor::stopMonitoring()
{
    m_monitoring = false;
    // The source is let go even when its listener never came up: it may still be trying.
    m_source->removeListener();
    m_listenerInstalled = false;
    m_pollTimer.reset();
    m_didSeedBaseline = false;
    m_activeAudioObjects.clear();
    m_bundleCache.clear();
}

QString MeetingProcessMonitor::bundleIdOf(const AudioProcess &process) const
{
    // An empty result is the sign for scan() that the process cannot be named and is not to be
    // announced.
    if (process.identity.isEmpty())
        return {};
    return MeetingIdentities::builtIn().reportedIdentifier(process.identity);
}

// Takes the first name that is not empty: the source's display name, the process's own hint, then
// the identifier.
QString MeetingProcessMonitor::appName(const AudioProcess &process, const QString &bundleId)
{
    const QString name = m_source->displayName(process.identity, process.binary);
    if (!name.isEmpty())
        return name;
    if (!process.nameHint.isEmpty())
        return process.nameHint;
    return bundleId;
}

void MeetingProcessMonitor::scan()
{
    if (!m_monitoring)
        return;
    // Before the first complete snapshot nothing is known: no baseline, no reports.
    const std::optional<ProcessSnapshot> snapshot = m_source->snapshot();
    if (!snapshot)
        return;

    QSet<quint32> capturing;
    // The pointers lead into `snapshot`, so that local has to stay alive and unchanged until the
    // pass ends.
    QHash<quint32, const AudioProcess *> byKey;
    for (const AudioProcess &process : *snapshot) {
        byKey.insert(process.key, &process);
        if (process.runningInput)
            capturing.insert(process.key);
    }

    // Logged on a change only, or the poll would add a line every 1.5 seconds.
    if (capturing != m_activeAudioObjects)
        MIREL_DETECTION_LOG << QStringLiteral("scan: %1 processes, %2→%3 capturing")
                                   .arg(int(snapshot->size()))
                                   .arg(m_activeAudioObjects.size())
                                   .arg(capturing.size());

    if (!m_didSeedBaseline) {
        m_didSeedBaseline = true;
        // The identifiers are stored although no start is reported, because the end of these
        // captures is reported later.
        for (quint32 key : capturing) {
            const QString bundleId = bundleIdOf(*byKey.value(key));
            if (!bundleId.isEmpty())
                m_bundleCache.insert(key, bundleId);
        }
        m_activeAudioObjects = capturing;
        MIREL_DETECTION_LOG << QStringLiteral("baseline seeded with %1 capturing process(es)").arg(capturing.size());
        return;
    }

    // If keys 3 and 5 were capturing and now 5 and 8 are, 8 has started and 3 has ended; 5 is in
    // both sets and causes no report.
    const QSet<quint32> started = capturing - m_activeAudioObjects;
    const QSet<quint32> ended = m_activeAudioObjects - capturing;

    for (quint32 key : started) {
        // The lookup cannot give null: each key in `capturing` was put into byKey from the same
        // snapshot.
        const AudioProcess &process = *byKey.value(key);
        const QString bundleId = bundleIdOf(process);
        if (bundleId.isEmpty()) {
            MIREL_DETECTION_LOG << QStringLiteral("new process %1 has no bundle ID").arg(key);
            continue;
        }
        // Stored before the ignore check and kept for the end of the capture, when the process may
        // no longer be in the snapshot to be named.
        m_bundleCache.insert(key, bundleId);
        if (isIgnored(bundleId)) {
            MIREL_DETECTION_LOG << QStringLiteral("new process bundle=%1 (ignored)").arg(bundleId);
            continue;
        }
        MIREL_DETECTION_LOG << QStringLiteral("onMeetingAppDetected bundle=%1").arg(bundleId);
        const QString name = appName(process, bundleId);
        m_channel.invokeMethod(QStringLiteral("onMeetingAppDetected"),
                               QVariantMap{{QStringLiteral("bundleId"), bundleId},
                                           {QStringLiteral("appName"), name}});
    }

    for (quint32 key : ended) {
        // Taking the entry out keeps a later process with the same key from inheriting this
        // identifier.
        const QString bundleId = m_bundleCache.take(key);
        if (isIgnored(bundleId))
            continue;
        m_channel.invokeMethod(QStringLiteral("onMeetingAppEnded"),
                               QVariantMap{{QStringLiteral("bundleId"), bundleId}});
    }

    // Ignored and unnamed processes are kept here too, so each is handled once per capture and not
    // on each scan.
    m_activeAudioObjects = capturing;
}

} // namespace mirel::host

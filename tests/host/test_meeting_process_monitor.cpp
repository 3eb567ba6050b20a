// The meeting process monitor over a scripted process source: what it reports on
// "mirel/meeting_detection" and what it logs as snapshots come and go, plus the identity file and
// the desktop-entry names it reports applications under.
#include "host/desktop_entry_names.h"
#include "host/meeting_identities.h"
#include "host/meeting_process_monitor.h"
#include "host/pulse_process_source.h"
#include "support/manual_clock.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::engine;
using namespace mirel::host;

namespace {

// The monitor's log lines ("warn " before warnings), only those of its category.
QStringList *g_log = nullptr;
// The handler that was active before init; recordLog passes on to it what it does not keep, and
// cleanup puts it back.
QtMessageHandler g_previous = nullptr;
// Lines of the two wanted categories go to g_log while a test has set it. With g_log null, or for
// another category, the message goes on to the earlier handler, so unrelated warnings still reach
// the test output.
void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_log && qstrcmp(context.category, "mirel.MeetingDetection") == 0)
        g_log->append((type == QtWarningMsg ? QStringLiteral("warn ") : QString()) + message);
    else if (g_log && qstrcmp(context.category, "fake") == 0)
        g_log->append(message);
    else if (g_previous)
        g_previous(type, context, message);
}

// The fake source logs through a category of its own, so its calls land in the same list as the
// monitor's lines and their relative order can be compared.
Q_LOGGING_CATEGORY(lcFake, "fake")

class FakeSource final : public ProcessSource {
public:
    // nullopt means the source has nothing to tell yet; an empty snapshot means it knows that no
    // process is there. The monitor treats the two differently: only the second lets it seed a
    // baseline.
    std::optional<ProcessSnapshot> current;
    // The status the next installListener reports: 0 for success, anything else for the error
    // number that the monitor logs.
    int installStatus = 0;
    int removals = 0;
    // Off by default, so the transcripts show the monitor's own lines only; startAndStopSteps
    // turns it on.
    bool journal = false;
    QHash<QString, QString> desktopNames; // identity -> name

    // The status is emitted before this method returns, so the monitor has its answer about the
    // listener before it goes on with the start.
    void installListener() override
    {
        if (journal)
            qCInfo(lcFake) << "install";
        emit listenerStatus(installStatus);
    }
    void removeListener() override { ++removals; }
    // Nothing to fetch: a test changes current directly, and the monitor sees the change at its
    // next scan.
    void refresh() override {}
    std::optional<ProcessSnapshot> snapshot() const override
    {
        if (journal)
            qCInfo(lcFake) << "snapshot";
        return current;
    }
    // An identity without an entry gives a null string, which makes the monitor fall back to the
    // client's name and then to the identifier.
    QString displayName(const QString &identity, const QString &) override { return desktopNames.value(identity); }
};

// "*7=us.zoom.Zoom/Zoom Meetings": key 7, recording, identity, name hint (all but the key optional).
ProcessSnapshot parseSnapshot(const QString &text)
{
    ProcessSnapshot snapshot;
    // Empty parts are skipped, so the text after a bare "snap " gives an empty snapshot and not
    // one process with key 0.
    for (QString token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        AudioProcess process;
        process.runningInput = token.startsWith(QLatin1Char('*'));
        if (process.runningInput)
            token.remove(0, 1);
        // Only the first slash separates the name hint, so a hint may hold more of them:
        // "org.example.Meet/Meet_<b>client</b>" keeps its closing tag. An identity cannot contain
        // a slash in this notation.
        const qsizetype slash = token.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            // Spaces separate the processes, so a hint is written with underscores:
            // "Zoom_Workplace" becomes "Zoom Workplace".
            process.nameHint = token.mid(slash + 1).replace(QLatin1Char('_'), QLatin1Char(' '));
            token.truncate(slash);
        }
        // Without "=" the index is -1, and left(-1) returns the whole text. "*7" thus gives key 7,
        // recording, and an empty identity.
        const qsizetype eq = token.indexOf(QLatin1Char('='));
        process.key = token.left(eq).toUInt();
        if (eq >= 0)
            process.identity = token.mid(eq + 1);
        snapshot.push_back(process);
    }
    return snapshot;
}

} // namespace

// Most behaviour is tested by transcripts, which replay written steps against a fresh Rig and
// compare what the monitor logs and calls. The remaining tests check the order of the start steps,
// the identity file, and the functions that read sound-server clients, streams and desktop
// entries.
class MeetingProcessMonitorTest : public QObject {
    Q_OBJECT

    struct Rig {
        // The clock and the messenger are declared before the monitor, which is built on them.
        // Members are destroyed in reverse order, so both outlive it.
        test::ManualClock clock;
        Messenger messenger{QStringLiteral("main")};
        // The monitor owns this object through the unique_ptr below. The plain pointer is kept to
        // script the source and is valid for as long as the monitor lives.
        FakeSource *source = new FakeSource;
        MeetingProcessMonitor monitor{&messenger, clock, std::unique_ptr<ProcessSource>(source)};
        // The logic's end of the channel on the same messenger. It sends the start and stop
        // methods and receives the monitor's calls, so the tests use the same route as the logic.
        MethodChannel logic{&messenger, QStringLiteral("mirel/meeting_detection"), Side::Logic};
        QStringList calls;
        QList<Reply> replies;

        Rig()
        {
            // Turns a call into one transcript line, for example: detected "us.zoom.xos" "Zoom
            // Workplace". A method with another name is written as it is, so an unexpected call
            // shows up in the comparison.
            logic.setMethodCallHandler([this](const MethodCall &call, MethodResultPtr) {
                const QVariantMap args = call.arguments.toMap();
                QString line = call.method == QLatin1String("onMeetingAppDetected") ? QStringLiteral("detected")
                               : call.method == QLatin1String("onMeetingAppEnded")  ? QStringLiteral("ended")
                                                                                     : call.method;
                line += QStringLiteral(" \"%1\"").arg(args.value(QStringLiteral("bundleId")).toString());
                // The name is written only if the argument exists. An "ended" call that carried a
                // name would therefore differ from its expected line.
                if (args.contains(QStringLiteral("appName")))
                    line += QStringLiteral(" \"%1\"").arg(args.value(QStringLiteral("appName")).toString());
                calls << line;
            });
        }
        void send(const QString &method)
        {
            logic.invokeMethod(method, {}, [this](const Reply &r) { replies << r; });
        }
        // Handling one message can post another, such as a reply or a call back to the logic, so a
        // single pass may not be enough. Manual time does not move here, so the poll does not
        // fire.
        void settle()
        {
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
        }
    };

    // Lines of a step's outcome that arrive in no defined order are sorted: log lines, and runs
    // of calls of one method (starts of one scan among themselves, ends among themselves).
    static QStringList normalised(QStringList logs, QStringList calls)
    {
        std::sort(logs.begin(), logs.end());
        // Each round sorts one run of neighbouring lines with the same first word, then jumps to
        // the next run. "detected b, detected a, ended c" becomes "detected a, detected b, ended
        // c"; an end that came before a start would stay before it and fail the comparison.
        for (qsizetype i = 0; i < calls.size();) {
            qsizetype j = i;
            const QString method = calls[i].section(QLatin1Char(' '), 0, 0);
            while (j < calls.size() && calls[j].section(QLatin1Char(' '), 0, 0) == method)
                ++j;
            std::sort(calls.begin() + i, calls.begin() + j);
            i = j;
        }
        QStringList out;
        for (const QString &line : logs)
            out << QStringLiteral("  ") + line;
        for (const QString &line : calls)
            out << QStringLiteral("  -> ") + line;
        return out;
    }

private slots:
    // QtTest calls init and cleanup around each test function and each data row. The handler is in
    // place from here on, but nothing is kept until a test sets g_log.
    void init()
    {
        g_previous = qInstallMessageHandler(recordLog);
    }
    void cleanup()
    {
        // This also runs after a failed check has left the test early. g_log points to a list
        // local to the test, so it must not keep its value into the next one.
        qInstallMessageHandler(g_previous);
        g_log = nullptr;
    }

    // Each row is a transcript: an action line, then (indented) the monitor's log lines and,
    // after "->", the calls it makes. Actions: "snap <processes>" replaces the source's snapshot
    // ("none": no snapshot yet), "start"/"stop" send the channel methods, "wait <ms>" moves the
    // clock (the poll scans every 1500 ms), "event" is the process-list listener firing,
    // "listener fails <err>" makes the next installation fail.
    void transcripts_data()
    {
        QTest::addColumn<QStringList>("transcript");
        const QString started = "  [Mirel] MeetingProcessMonitor.startMonitoring() called";
        const QString installed = "  [Mirel] process-list listener installed";

        // A process in the baseline is not announced, but its stop is. The totals count both
        // processes while the arrow counts only recording ones. The first wait has no lines under
        // it because a poll that finds the same set logs nothing.
        QTest::newRow("already capturing at start: nothing, then ended at its stop") << QStringList{
            "snap *4=us.zoom.Zoom 9=firefox",
            "start", started, installed,
            "  [Mirel] scan: 2 processes, 0→1 capturing",
            "  [Mirel] baseline seeded with 1 capturing process(es)",
            "wait 1500",
            "snap 4=us.zoom.Zoom 9=firefox",
            "wait 1500",
            "  [Mirel] scan: 2 processes, 1→0 capturing",
            "  -> ended \"us.zoom.xos\""};

        // The two waits add up to exactly 1500 ms, so the process is found by the first poll and
        // not a millisecond earlier. The stop is found through "event", without waiting for the
        // next poll.
        QTest::newRow("start and stop of a meeting app, first poll 1.5 s after the start") << QStringList{
            "snap ",
            "start", started, installed,
            "  [Mirel] baseline seeded with 0 capturing process(es)",
            "snap *31=zoom/Zoom_Workplace",
            "wait 1499",
            "wait 1",
            "  [Mirel] scan: 1 processes, 0→1 capturing",
            "  [Mirel] onMeetingAppDetected bundle=us.zoom.xos",
            "  -> detected \"us.zoom.xos\" \"Zoom Workplace\"",
            "wait 1500",
            "snap ",
            "event",
            "  [Mirel] scan: 0 processes, 1→0 capturing",
            "  -> ended \"us.zoom.xos\""};

        // An empty identity cannot be announced, but the process still counts as capturing. Its
        // stop is therefore reported with an empty bundleId, and the logic has to accept that.
        QTest::newRow("no identity: no detection, ended with empty text") << QStringList{
            "snap ",
            "start", started, installed,
            "  [Mirel] baseline seeded with 0 capturing process(es)",
            "snap *7",
            "event",
            "  [Mirel] scan: 1 processes, 0→1 capturing",
            "  [Mirel] new process 7 has no bundle ID",
            "snap 7",
            "event",
            "  [Mirel] scan: 1 processes, 1→0 capturing",
            "  -> ended \"\""};

        // com.apple.Settings has to be on the exact list, as the prefix "com.apple.Settings." ends
        // in a dot and does not match it. When the seven stop, only the scan line appears: an
        // ignored process gives no "ended" call either.
        QTest::newRow("ignored ids, prefixes and Linux entries: silent both ways") << QStringList{
            "snap ",
            "start", started, installed,
            "  [Mirel] baseline seeded with 0 capturing process(es)",
            "snap *1=com.apple.Settings.Foo *2=com.apple.Settings *3=pavucontrol *4=com.spotify.client "
            "*5=mirel *6=com.apple.speech.x *7=Mirel",
            "event",
            "  [Mirel] scan: 7 processes, 0→7 capturing",
            "  [Mirel] new process bundle=com.apple.Settings.Foo (ignored)",
            "  [Mirel] new process bundle=com.apple.Settings (ignored)",
            "  [Mirel] new process bundle=pavucontrol (ignored)",
            "  [Mirel] new process bundle=com.spotify.client (ignored)",
            "  [Mirel] new process bundle=mirel (ignored)",
            "  [Mirel] new process bundle=com.apple.speech.x (ignored)",
            "  [Mirel] new process bundle=Mirel (ignored)",
            "snap ",
            "event",
            "  [Mirel] scan: 0 processes, 7→0 capturing"};

        // Key 1 is still listed but no longer records, so it counts as ended. One left and two
        // came, hence 1→2. No desktop entry or client name is known here, so the identifier is
        // reported as the name as well.
        QTest::newRow("two starts in one scan; starts before ends") << QStringList{
            "snap *1=slack",
            "start", started, installed,
            "  [Mirel] scan: 1 processes, 0→1 capturing",
            "  [Mirel] baseline seeded with 1 capturing process(es)",
            "snap 1=slack *2=Discord *3=org.example.Talk",
            "event",
            "  [Mirel] scan: 3 processes, 1→2 capturing",
            "  [Mirel] onMeetingAppDetected bundle=com.hnc.Discord",
            "  [Mirel] onMeetingAppDetected bundle=org.example.Talk",
            "  -> detected \"com.hnc.Discord\" \"com.hnc.Discord\"",
            "  -> detected \"org.example.Talk\" \"org.example.Talk\"",
            "  -> ended \"com.tinyspeck.slackmacgap\""};

        // While stopped, neither 3000 ms of clock time nor an event causes a scan. The next scan
        // line starts from 0 because stop cleared the known set, and process 5 goes into the new
        // baseline without being announced again.
        QTest::newRow("stop then start re-seeds; stop forgets what was learned") << QStringList{
            "snap ",
            "start", started, installed,
            "  [Mirel] baseline seeded with 0 capturing process(es)",
            "snap *5=msedge",
            "event",
            "  [Mirel] scan: 1 processes, 0→1 capturing",
            "  [Mirel] onMeetingAppDetected bundle=com.microsoft.edgemac",
            "  -> detected \"com.microsoft.edgemac\" \"com.microsoft.edgemac\"",
            "stop",
            "wait 3000",
            "event",
            "start", started, installed,
            "  [Mirel] scan: 1 processes, 0→1 capturing",
            "  [Mirel] baseline seeded with 1 capturing process(es)",
            "snap *5=msedge *6=teams",
            "stop",
            "start", started, installed,
            "  [Mirel] scan: 2 processes, 0→2 capturing",
            "  [Mirel] baseline seeded with 2 capturing process(es)",
            "snap ",
            "event",
            "  [Mirel] scan: 0 processes, 2→0 capturing",
            "  -> ended \"com.microsoft.edgemac\"",
            "  -> ended \"com.microsoft.teams\""};

        // Two silent newcomers raise the total from 1 to 3 without a line, as they do not record.
        // Later the count stays at 1→1 while the recorder changes from key 1 to key 2, so the sets
        // have to be compared, not their sizes.
        QTest::newRow("scan line only when the capturing set changes") << QStringList{
            "snap *1=zoom",
            "start", started, installed,
            "  [Mirel] scan: 1 processes, 0→1 capturing",
            "  [Mirel] baseline seeded with 1 capturing process(es)",
            "snap *1=zoom 2=firefox 3=chrome",
            "event",
            "wait 1500",
            "snap *2=chrome",
            "event",
            "  [Mirel] scan: 1 processes, 1→1 capturing",
            "  [Mirel] onMeetingAppDetected bundle=com.google.Chrome",
            "  -> detected \"com.google.Chrome\" \"com.google.Chrome\"",
            "  -> ended \"us.zoom.xos\""};

        // A stop while idle and a second start both do nothing that can be seen. Process 2 shows
        // that the second start does not seed again: a new baseline would have taken it in and it
        // would not have been detected.
        QTest::newRow("second start and a stop while idle") << QStringList{
            "stop",
            "snap *1=zoom",
            "start", started, installed,
            "  [Mirel] scan: 1 processes, 0→1 capturing",
            "  [Mirel] baseline seeded with 1 capturing process(es)",
            "snap *1=zoom *2=skypeforlinux",
            "start",
            "event",
            "  [Mirel] scan: 2 processes, 1→2 capturing",
            "  [Mirel] onMeetingAppDetected bundle=com.skype.skype",
            "  -> detected \"com.skype.skype\" \"com.skype.skype\""};

        // Without a snapshot neither the poll nor an event has anything to compare. The first one
        // that arrives becomes the baseline, so zoom, already recording in it, is not taken for a
        // new start.
        QTest::newRow("no snapshot yet: no baseline and no report until the first one") << QStringList{
            "snap none",
            "start", started, installed,
            "wait 3000",
            "event",
            "snap *1=zoom",
            "event",
            "  [Mirel] scan: 1 processes, 0→1 capturing",
            "  [Mirel] baseline seeded with 1 capturing process(es)",
            "snap *1=zoom *2=brave",
            "event",
            "  [Mirel] scan: 2 processes, 1→2 capturing",
            "  [Mirel] onMeetingAppDetected bundle=com.brave.Browser",
            "  -> detected \"com.brave.Browser\" \"com.brave.Browser\""};

        // Firefox also has a client name, but the desktop entry set up in transcripts() wins. The
        // second name shows that markup in a client's name is passed on unchanged, so whoever
        // displays it has to escape it.
        QTest::newRow("name: desktop entry, else the client's name, else the identifier") << QStringList{
            "snap ",
            "start", started, installed,
            "  [Mirel] baseline seeded with 0 capturing process(es)",
            "snap *1=firefox/Firefox_client *2=org.example.Meet/Meet_<b>client</b> *3=webex",
            "event",
            "  [Mirel] scan: 3 processes, 0→3 capturing",
            "  [Mirel] onMeetingAppDetected bundle=org.mozilla.firefox",
            "  [Mirel] onMeetingAppDetected bundle=org.example.Meet",
            "  [Mirel] onMeetingAppDetected bundle=com.cisco.webexmeetingsapp",
            "  -> detected \"org.mozilla.firefox\" \"Firefox Web Browser\"",
            "  -> detected \"org.example.Meet\" \"Meet <b>client</b>\"",
            "  -> detected \"com.cisco.webexmeetingsapp\" \"com.cisco.webexmeetingsapp\""};

        // A failed listener does not stop the start: the baseline is still seeded and the poll is
        // running, so the recorder is found 1500 ms later.
        QTest::newRow("listener fails: logged as a warning, the poll still reports") << QStringList{
            "listener fails 6",
            "snap ",
            "start", started,
            "  warn [Mirel] failed to install process-list listener (err=6)",
            "  [Mirel] baseline seeded with 0 capturing process(es)",
            "snap *3=us.zoom.Zoom",
            "wait 1500",
            "  [Mirel] scan: 1 processes, 0→1 capturing",
            "  [Mirel] onMeetingAppDetected bundle=us.zoom.xos",
            "  -> detected \"us.zoom.xos\" \"us.zoom.xos\""};
    }
    // Plays a row line by line and builds two lists, both with the action lines in them. actual
    // gets what the monitor did after each action, expected what the row says, both put through
    // normalised(). They are compared once at the end, so a step that says too much or too little
    // shifts the rest.
    void transcripts()
    {
        QFETCH(QStringList, transcript);
        Rig rig;
        // The key is the identity as the sound server gives it, not the identifier it is reported
        // under, org.mozilla.firefox.
        rig.source->desktopNames.insert("firefox", "Firefox Web Browser");
        QStringList log;
        g_log = &log;

        QStringList actual;
        QStringList expectedOut;
        QStringList expected;
        auto closeExpected = [&] {
            std::sort(expectedOut.begin(), expectedOut.end(), [](const QString &a, const QString &b) {
                const bool ca = a.startsWith("  -> "), cb = b.startsWith("  -> ");
                return ca != cb ? cb : (ca ? false : a < b); // log lines sorted, calls kept in order
            });
            QStringList logs, calls;
            // The marks are cut off here, five characters for a call and two for a log line,
            // because normalised() adds them again. The arrow must be tested for first: a call
            // line starts with two spaces as well.
            for (const QString &line : expectedOut)
                (line.startsWith("  -> ") ? calls : logs) << line.mid(line.startsWith("  -> ") ? 5 : 2);
            expected << normalised(logs, calls);
            expectedOut.clear();
        };
        for (const QString &line : transcript) {
            // Two leading spaces mark an outcome. It is only collected here, as the step it
            // belongs to is complete when the next action line appears.
            if (line.startsWith("  ")) {
                expectedOut << line;
                continue;
            }
            // Finishes the previous action's expectations before this action is added. Before the
            // first action there is nothing collected, so nothing is added.
            closeExpected();
            expected << line;
            actual << line;
            // Emptied before each action, so lines left from an earlier step are not counted for
            // this one.
            log.clear();
            rig.calls.clear();
            // Replacing the snapshot does not notify the monitor. The row needs an "event", a
            // "wait" or a "start" afterwards for it to be looked at.
            if (line.startsWith("snap ")) {
                const QString what = line.mid(5);
                rig.source->current = what == "none" ? std::nullopt : std::optional(parseSnapshot(what));
            } else if (line == "start" || line == "stop") {
                rig.send(line + "Monitoring");
            } else if (line.startsWith("wait ")) {
                rig.clock.advance(std::chrono::milliseconds(line.mid(5).toInt()));
            } else if (line == "event") {
                emit rig.source->processesChanged();
            } else if (line.startsWith("listener fails ")) {
                // Takes effect at the next "start"; a listener that is already installed is not
                // touched.
                rig.source->installStatus = line.mid(15).toInt();
            } else {
                // A mistyped action fails the row, where skipping it would let the row pass
                // without testing that step.
                QFAIL(qPrintable("unknown action: " + line));
            }
            rig.settle();
            actual << normalised(log, rig.calls);
        }
        // The last action has no following action line to finish its expectations, so it is done
        // here.
        closeExpected();
        g_log = nullptr;
        QCOMPARE(actual, expected);
        // Every channel call was answered {"success": true}.
        for (const Reply &reply : rig.replies) {
            // "start" and "stop" get the same answer whatever state the monitor is in: the second
            // start and the stop while idle succeed too.
            QCOMPARE(reply.kind, Reply::Kind::Success);
            QCOMPARE(reply.value, QVariant(QVariantMap{{"success", true}}));
        }
    }

    // The start's steps run in the documented order; stop lets the source go and ends the poll.
    void startAndStopSteps()
    {
        Rig rig;
        // The fake's "install" and "snapshot" lines now appear among the monitor's, which makes
        // the order of the steps visible.
        rig.source->journal = true;
        // A snapshot that exists but is empty lets the baseline be seeded within the start itself,
        // without waiting for the first scan.
        rig.source->current = ProcessSnapshot{};
        QStringList log;
        g_log = &log;
        rig.send("startMonitoring");
        rig.settle();
        // The list is compared unsorted, since order is the point here. The listener comes before
        // the snapshot, so a change right after the snapshot still gives an event. There is no
        // scan line because the capturing set stays empty.
        QCOMPARE(log, (QStringList{"[Mirel] MeetingProcessMonitor.startMonitoring() called", "install",
                                   "[Mirel] process-list listener installed", "snapshot",
                                   "[Mirel] baseline seeded with 0 capturing process(es)"}));
        // The single timer is the poll.
        QCOMPARE(rig.clock.activeTimers(), 1);
        QVERIFY(rig.monitor.isListenerInstalled());

        log.clear();
        rig.send("stopMonitoring");
        rig.settle();
        g_log = nullptr;
        QVERIFY(log.isEmpty());
        QCOMPARE(rig.source->removals, 1);
        // A poll timer left running would keep scanning a source that has been let go.
        QCOMPARE(rig.clock.activeTimers(), 0);
        QVERIFY(!rig.monitor.isListenerInstalled());
        QVERIFY(!rig.monitor.isMonitoring());
        QCOMPARE(rig.calls, QStringList());
    }

    // An unknown method has to be answered with NotImplemented and not left without a reply, so
    // that the caller can tell it from a success.
    void unknownMethodIsNotImplemented()
    {
        Rig rig;
        rig.send("pauseMonitoring");
        rig.settle();
        QCOMPARE(rig.replies.size(), 1);
        QCOMPARE(rig.replies[0].kind, Reply::Kind::NotImplemented);
    }

    void builtInIgnoreLists()
    {
        // Only the number is pinned: adding or removing an identifier needs a change here, while
        // replacing one by another goes unnoticed by this line.
        QCOMPARE(MeetingProcessMonitor::ignoredBundleIDs().size(), 28);
        // A trailing dot matters. "com.apple.systempreferences." does not cover
        // com.apple.systempreferencesX, which identityFile expects to be reported, while an entry
        // without a dot also matches longer names that begin with it.
        QCOMPARE(MeetingProcessMonitor::ignoredBundlePrefixes(),
                 (QStringList{"com.apple.speech.", "com.apple.SpeechRecognition", "com.apple.corespeech",
                              "com.apple.Settings.", "com.apple.systempreferences."}));
    }

    // The built-in identity file: identity in, reported identifier (or "ignored") out.
    void identityFile_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("reported");
        const QList<std::pair<const char *, const char *>> rows{
            {"zoom", "us.zoom.xos"}, {"us.zoom.Zoom", "us.zoom.xos"},
            {"chrome", "com.google.Chrome"}, {"google-chrome", "com.google.Chrome"},
            {"com.google.Chrome", "com.google.Chrome"},
            {"firefox", "org.mozilla.firefox"}, {"firefox-esr", "org.mozilla.firefox"},
            {"org.mozilla.firefox", "org.mozilla.firefox"},
            {"msedge", "com.microsoft.edgemac"}, {"com.microsoft.Edge", "com.microsoft.edgemac"},
            {"teams-for-linux", "com.microsoft.teams"}, {"slack", "com.tinyspeck.slackmacgap"},
            {"com.slack.Slack", "com.tinyspeck.slackmacgap"}, {"Discord", "com.hnc.Discord"},
            {"com.discordapp.Discord", "com.hnc.Discord"}, {"brave", "com.brave.Browser"},
            {"CiscoCollabHost", "com.cisco.webexmeetingsapp"}, {"skypeforlinux", "com.skype.skype"},
            {"Zoom", "Zoom"},                       // exact, case-sensitive
            {"chromium", "chromium"},               // not a known meeting app: its own identity
            {"mirel", "ignored"}, {"Mirel", "ignored"}, {"orca", "ignored"},
            {"speech-dispatcher", "ignored"}, {"gnome-control-center", "ignored"},
            {"systemsettings", "ignored"}, {"pipewire", "ignored"}, {"wireplumber", "ignored"},
            {"Xwayland", "ignored"}, {"xdg-desktop-portal", "ignored"}, {"easyeffects", "ignored"},
            {"noisetorch", "ignored"}, {"gnome-sound-recorder", "ignored"}, {"vlc", "ignored"},
            {"rhythmbox", "ignored"}, {"totem", "ignored"}, {"spotify", "ignored"},
            {"com.apple.Settings.Sound", "ignored"}, {"com.apple.systempreferencesX", "com.apple.systempreferencesX"},
        };
        // The identity doubles as the row's name, so a failure shows at once which one is wrong.
        for (const auto &[identity, reported] : rows)
            QTest::newRow(identity) << QString(identity) << QString(reported);
    }
    void identityFile()
    {
        QFETCH(QString, identity);
        QFETCH(QString, reported);
        // Two steps, in this order: the identity is translated first and the result is then
        // checked against the ignore lists. "zoom" becomes us.zoom.xos and passes; an identity
        // without a translation, such as "chromium", is checked as it is.
        const QString id = MeetingIdentities::builtIn().reportedIdentifier(identity);
        QCOMPARE(MeetingProcessMonitor::isIgnored(id) ? QString("ignored") : id, reported);
    }

    void identityFileFormat_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("minimal") << QByteArray(R"({"meetingApps": [], "ignore": []})") << true;
        QTest::newRow("not JSON") << QByteArray("meetingApps") << false;
        QTest::newRow("no ignore list") << QByteArray(R"({"meetingApps": []})") << false;
        // The same identity under two applications would leave open which one to report, so the
        // whole file is refused rather than one entry chosen.
        QTest::newRow("identity twice") << QByteArray(R"({"meetingApps": [{"reportAs": "a", "identities": ["x"]},
            {"reportAs": "b", "identities": ["x"]}], "ignore": []})") << false;
        QTest::newRow("identity not text") << QByteArray(R"({"meetingApps": [{"reportAs": "a", "identities": [1]}], "ignore": []})") << false;
        QTest::newRow("no reportAs") << QByteArray(R"({"meetingApps": [{"identities": ["x"]}], "ignore": []})") << false;
    }
    void identityFileFormat()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QString error;
        QCOMPARE(MeetingIdentities::fromJson(json, &error).has_value(), valid);
        // The error text has to be filled exactly when reading fails: a caller can rely on it to
        // explain a missing result, and it stays empty after a success.
        QCOMPARE(error.isEmpty(), valid);
    }

    // What a sound-server client says of its process: key, identity and whether it is this one.
    void pulseClients_data()
    {
        QTest::addColumn<QString>("properties"); // "key=value;key=value"
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("own");
        // Only the last part of the binary's path is used: /opt/zoom/zoom gives "zoom", the form
        // the identity file knows.
        QTest::newRow("binary only") << "application.process.id=4321;application.process.binary=/opt/zoom/zoom"
                                     << 4321u << "zoom" << "" << false;
        QTest::newRow("application.id over the binary") << "application.process.id=5;application.id=us.zoom.Zoom;"
                                                           "application.process.binary=zoom;application.name=Zoom"
                                                        << 5u << "us.zoom.Zoom" << "Zoom" << false;
        // For a sandboxed application the id given by the portal outranks the one the client
        // states about itself.
        QTest::newRow("portal app id over application.id") << "application.process.id=5;application.id=x;"
                                                              "pipewire.access.portal.app_id=com.slack.Slack"
                                                           << 5u << "com.slack.Slack" << "" << false;
        // pipewire.sec.pid wins over application.process.id, which is the client's own claim: 77
        // becomes the key and 100 is dropped.
        QTest::newRow("credential pid over the claimed one") << "pipewire.sec.pid=77;application.process.id=100;"
                                                                "application.process.binary=mirel-host"
                                                             << 77u << "mirel-host" << "" << false;
        // With client index 9 the key is 9 + 2147483648 = 2147483657. Process ids stay far below
        // the top bit, so such a key cannot equal that of a process with a known id.
        QTest::newRow("no pid: the client index, top bit set") << "application.process.binary=zoom"
                                                               << (9u | 0x80000000u) << "zoom" << "" << false;
        QTest::newRow("a pid that is not a number") << "application.process.id=abc"
                                                    << (9u | 0x80000000u) << "" << "" << false;
        // A client is this process only if both the pid and the binary's name match. The next two
        // rows change one of them each, and neither then counts as own.
        QTest::newRow("this process") << "application.process.id=1000;application.process.binary=/usr/bin/Mirel"
                                      << 1000u << "Mirel" << "" << true;
        QTest::newRow("our pid, another binary") << "application.process.id=1000;application.process.binary=zoom"
                                                 << 1000u << "zoom" << "" << false;
        QTest::newRow("our binary, another pid") << "application.process.id=1001;application.process.binary=Mirel"
                                                 << 1001u << "Mirel" << "" << false;
        // The claimed pid 5 would make this a foreign client. The credential pid 1000 replaces it
        // before ownership is decided, so it is recognised as own.
        QTest::newRow("credential pid decides ownership") << "pipewire.sec.pid=1000;application.process.id=5;"
                                                             "application.process.binary=Mirel"
                                                          << 1000u << "Mirel" << "" << true;
    }
    void pulseClients()
    {
        QFETCH(QString, properties);
        QFETCH(quint32, key);
        QFETCH(QString, identity);
        QFETCH(QString, name);
        QFETCH(bool, own);
        QHash<QString, QString> props;
        // Everything after the first "=" is the value, so a value may contain further equals
        // signs.
        for (const QString &pair : properties.split(';', Qt::SkipEmptyParts))
            props.insert(pair.section('=', 0, 0), pair.section('=', 1));
        // Client index 9, own pid 1000 and own binary "Mirel" are fixed, so the rows do not depend
        // on the process that runs the test.
        const PulseClientFacts facts = describePulseClient(9, props, QString(), 1000, "Mirel");
        QCOMPARE(facts.key, key);
        QCOMPARE(facts.identity, identity);
        QCOMPARE(facts.name, name);
        QCOMPARE(facts.own, own);
    }

    void pulseStreams_data()
    {
        QTest::addColumn<bool>("hasClient");
        QTest::addColumn<bool>("onMonitor");
        QTest::addColumn<bool>("corked");
        QTest::addColumn<QString>("resample");
        QTest::addColumn<QString>("peaksProperty");
        QTest::addColumn<bool>("microphone");
        // The only row that counts as microphone use. Each later one changes a fact that is enough
        // to rule the stream out, so the conditions have to hold together.
        QTest::newRow("a recording") << true << false << false << "speex-float-1" << "" << true;
        QTest::newRow("no client") << false << false << false << "" << "" << false;
        QTest::newRow("an output's monitor") << true << true << false << "" << "" << false;
        QTest::newRow("corked") << true << false << true << "" << "" << false;
        QTest::newRow("a peak meter") << true << false << false << "peaks" << "" << false;
        // Here the resample method only says "PipeWire", so the peak meter can be told just by the
        // resample.peaks property.
        QTest::newRow("a peak meter on PipeWire") << true << false << false << "PipeWire" << "true" << false;
    }
    void pulseStreams()
    {
        PulseStreamFacts stream;
        QFETCH(bool, hasClient);
        QFETCH(bool, onMonitor);
        QFETCH(bool, corked);
        QFETCH(QString, resample);
        QFETCH(QString, peaksProperty);
        QFETCH(bool, microphone);
        stream.hasClient = hasClient;
        stream.onMonitorSource = onMonitor;
        stream.corked = corked;
        stream.resampleMethod = resample;
        // The property is left out, not set to an empty text, in the rows that do not name it, as
        // a client that lacks it would.
        if (!peaksProperty.isEmpty())
            stream.properties.insert("resample.peaks", peaksProperty);
        QCOMPARE(streamUsesMicrophone(stream), microphone);
    }

    // Names from desktop entries: by desktop id first, else the entry whose Exec runs the binary;
    // the first folder wins.
    void desktopEntryNames_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QString>("name");
        // The entry also has a Name[fr] line before the plain one. Taking the first line that
        // begins with "Name" would give "Zoom FR".
        QTest::newRow("by id") << "us.zoom.Zoom" << "zoom" << "Zoom Workplace";
        QTest::newRow("by id, the first folder wins") << "org.mozilla.firefox" << "" << "Firefox (user)";
        // The file is chat.desktop, so the lookup by id finds nothing. In "env BAMF=1
        // /usr/bin/slack --s %U" the env command and its assignment are skipped and the path is
        // cut to "slack".
        QTest::newRow("by Exec, past env and a path") << "slack" << "slack" << "Slack";
        QTest::newRow("by Exec, quoted with arguments") << "CiscoCollabHost" << "CiscoCollabHost" << "Webex";
        // odd.desktop is found by its id, but its [Desktop Entry] group has no Name. The Name and
        // the Exec=odd in the action group must not be used, so the result is empty.
        QTest::newRow("another group's Name is not read") << "odd" << "odd" << "";
        QTest::newRow("nothing") << "teams" << "teams" << "";
        // Joined to a folder, this text would lead to the existing
        // user/org.mozilla.firefox.desktop. An empty result shows that it is not used as a path.
        QTest::newRow("an id with a slash is not a path") << "../user/org.mozilla.firefox" << "" << "";
    }
    void desktopEntryNames()
    {
        QFETCH(QString, identity);
        QFETCH(QString, binary);
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The folders are made first because opening a file for writing does not create them.
        const auto write = [&dir](const QString &path, const QByteArray &text) {
            QDir().mkpath(QFileInfo(dir.filePath(path)).path());
            QFile file(dir.filePath(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write("user/org.mozilla.firefox.desktop", "[Desktop Entry]\nName=Firefox (user)\nExec=firefox %u\n");
        write("system/org.mozilla.firefox.desktop", "[Desktop Entry]\nName=Firefox\nName[de]=Feuerfuchs\n");
        write("system/us.zoom.Zoom.desktop", "[Desktop Entry]\nName[fr]=Zoom FR\nName=Zoom Workplace\n");
        write("system/chat.desktop", "[Desktop Entry]\nName=Slack\nExec=env BAMF=1 /usr/bin/slack --s %U\n");
        write("system/webex.desktop", "[Desktop Entry]\nExec=\"/opt/Webex/bin/CiscoCollabHost\" -x\nName=Webex\n");
        write("system/odd.desktop", "[Desktop Action x]\nName=Wrong\nExec=odd\n[Desktop Entry]\nExec=/bin/true\n");
        // The order of the folders is their rank: user comes before system, so the Firefox entry
        // in user hides the one in system.
        const DesktopEntryNames names({dir.filePath("user"), dir.filePath("system")});
        QCOMPARE(names.nameFor(identity, binary), name);
    }
};

QTEST_GUILESS_MAIN(MeetingProcessMonitorTest)
#include "test_meeting_process_monitor.moc"

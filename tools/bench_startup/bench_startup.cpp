// mirel-bench-startup: how long the real Mirel (in demo mode) takes from launch to the first frame
// of its main window's root, and how much memory it holds once started, beside a bare four-window
// Qt Quick program measured the same way in the same run.
//
// Each run starts a program with the "mirel.startup" logging category on, times from the
// QProcess start to its "first frame of main root" line, lets it settle, reads VmRSS and VmHWM
// from /proc/<pid>/status and stops it. Both programs get the same platform, private instance,
// config, data, cache and runtime folders and no session bus; Mirel also gets its own demo fake
// service per run and the demo sign-in variables. Runs alternate between the two programs so that
// drift in the machine's load hits both alike.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr auto kFirstFrameLine = "first frame of main root";

struct Sample {
    double firstFrameMs = 0;
    double rssMiB = 0;
    double peakMiB = 0;
    QByteArray smaps; // /proc/<pid>/smaps at the same moment, with --breakdown
};

struct Options {
    int runs = 5;
    int settleMs = 1000;
    int timeoutMs = 30000;
    int breakdown = 0; // the largest mappings listed for the last run of each program
    QString platform;
    QString mirel;
    QString bare;
    QString service;
};

void say(const QString &text) { std::fprintf(stderr, "mirel-bench-startup: %s\n", qPrintable(text)); }

// One kibibyte figure ("VmRSS:	  12345 kB") of /proc/<pid>/status, in MiB.
std::optional<double> statusMiB(const QByteArray &status, const QByteArray &key)
{
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith(key + ':'))
            continue;
        const QList<QByteArray> parts = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const double kib = parts.value(0).toDouble(&ok);
        if (ok)
            return kib / 1024.0;
    }
    return std::nullopt;
}

void stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

// Reads the process's output until `done` says so or the deadline passes; answers whether it did.
template <typename Done>
bool readUntil(QProcess &p, QByteArray &seen, QDeadlineTimer deadline, Done done)
{
    for (;;) {
        seen += p.readAll();
        if (done(seen))
            return true;
        if (deadline.hasExpired() || p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

QString tail(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    QStringList last;
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - 15); i < lines.size(); ++i)
        last << QString::fromLocal8Bit(lines[i]);
    return last.join(QLatin1Char('\n'));
}

// Private folders for one run: nothing of the user's settings, stores or instance lock is touched.
struct RunFolders {
    QTemporaryDir root; // 0700
    bool ok = false;
    RunFolders()
    {
        ok = root.isValid();
        for (const char *name : {"instance", "config", "data", "cache", "runtime"}) {
            ok = ok && QDir(root.path()).mkdir(QString::fromLatin1(name))
                 && QFile::setPermissions(path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner);
        }
    }
    QString path(const char *name) const { return root.filePath(QString::fromLatin1(name)); }
};

QProcessEnvironment baseEnvironment(const Options &options, const RunFolders &folders)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), options.platform);
    QString rules = env.value(QStringLiteral("QT_LOGGING_RULES"));
    rules += (rules.isEmpty() ? QString() : QStringLiteral(";")) + QStringLiteral("mirel.startup.info=true");
    env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    env.insert(QStringLiteral("MIREL_INSTANCE_DIR"), folders.path("instance"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folders.path("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folders.path("data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folders.path("cache"));
    // A desktop session always has a runtime folder. Without one the sound server's client library
    // makes a fallback folder under /tmp on every start (left behind, and timed as start-up), and
    // Qt warns; a private one also keeps the runs off the user's sound server.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders.path("runtime"));
    env.remove(QStringLiteral("PULSE_SERVER"));
    // No session bus (an address where none listens): the runs never reach the user's keyring,
    // tray or notification services, whatever the demo sign-in stores.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + folders.root.filePath(QStringLiteral("no-session-bus")));
    return env;
}

// Starts the demo fake service and adds the variables that point Mirel at it (as scripts/demo.sh
// does). Answers false, with the reason said, when it gives no addresses in time.
bool startService(QProcess &service, const Options &options, QProcessEnvironment &env)
{
    service.setProcessChannelMode(QProcess::SeparateChannels);
    service.setReadChannel(QProcess::StandardOutput);
    service.setStandardErrorFile(QProcess::nullDevice());
    service.start(options.service, {});
    QByteArray out;
    const bool ok = readUntil(service, out, QDeadlineTimer(10000), [](const QByteArray &seen) {
        return seen.contains("\nws ") && seen.endsWith('\n');
    });
    if (!ok) {
        say(QStringLiteral("the demo fake service gave no addresses (%1)").arg(service.errorString()));
        return false;
    }
    QString http, ws;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("http "))
            http = QString::fromUtf8(line.mid(5).trimmed());
        else if (line.startsWith("ws "))
            ws = QString::fromUtf8(line.mid(3).trimmed());
    }
    env.insert(QStringLiteral("MIREL_API_ROOT"), http + QLatin1Char('/'));
    env.insert(QStringLiteral("MIREL_CHAT_ROOT"), http + QLatin1Char('/'));
    env.insert(QStringLiteral("MIREL_SOCKET_ROOT"), ws + QLatin1Char('/'));
    env.insert(QStringLiteral("MIREL_TOKEN_JSON"),
               QStringLiteral(R"({"access_token":"demo-access-token","access_token_expires_at":"2099-01-01T00:00:00"})"));
    env.insert(QStringLiteral("MIREL_USER_JSON"),
               QStringLiteral(R"({"name":"Dana Demo","email":"dana@demo.mirel.example"})"));
    return true;
}

std::optional<Sample> measure(const QString &program, const QProcessEnvironment &env, const Options &options)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;

    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    const bool shown = readUntil(p, output, QDeadlineTimer(options.timeoutMs),
                                 [](const QByteArray &seen) { return seen.contains(kFirstFrameLine); });
    const double firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    if (!shown) {
        say(QStringLiteral("%1 showed no first frame within %2 ms (%3); its last output:\n%4")
                .arg(program)
                .arg(options.timeoutMs)
                .arg(p.state() == QProcess::NotRunning ? QStringLiteral("it exited") : QStringLiteral("still running"))
                .arg(tail(output)));
        stop(p);
        return std::nullopt;
    }

    // Let the rest of start-up (panels, first requests) finish; keep draining its output so that
    // a full pipe never stalls it.
    readUntil(p, output, QDeadlineTimer(options.settleMs), [](const QByteArray &) { return false; });
    if (p.state() == QProcess::NotRunning) {
        say(QStringLiteral("%1 exited during start-up; its last output:\n%2").arg(program, tail(output)));
        return std::nullopt;
    }
    QFile statusFile(QStringLiteral("/proc/%1/status").arg(p.processId()));
    const QByteArray status = statusFile.open(QIODevice::ReadOnly) ? statusFile.readAll() : QByteArray();
    QByteArray smaps;
    if (options.breakdown > 0) {
        QFile smapsFile(QStringLiteral("/proc/%1/smaps").arg(p.processId()));
        if (smapsFile.open(QIODevice::ReadOnly))
            smaps = smapsFile.readAll();
    }
    stop(p);
    const auto rss = statusMiB(status, "VmRSS");
    const auto peak = statusMiB(status, "VmHWM");
    if (!rss || !peak) {
        say(QStringLiteral("cannot read the memory figures of %1").arg(program));
        return std::nullopt;
    }
    return Sample{firstFrameMs, *rss, *peak, smaps};
}

std::optional<Sample> runMirel(const Options &options)
{
    RunFolders folders;
    if (!folders.ok) {
        say(QStringLiteral("cannot make private folders"));
        return std::nullopt;
    }
    auto env = baseEnvironment(options, folders);
    QProcess service;
    if (!startService(service, options, env)) {
        stop(service);
        return std::nullopt;
    }
    auto sample = measure(options.mirel, env, options);
    stop(service);
    return sample;
}

std::optional<Sample> runBare(const Options &options)
{
    RunFolders folders;
    if (!folders.ok) {
        say(QStringLiteral("cannot make private folders"));
        return std::nullopt;
    }
    return measure(options.bare, baseEnvironment(options, folders), options);
}

struct Stats {
    double median = 0, min = 0, max = 0;
};

Stats statsOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

Stats statsOf(const std::vector<Sample> &samples, double Sample::*field)
{
    std::vector<double> values;
    for (const auto &s : samples)
        values.push_back(s.*field);
    return statsOf(std::move(values));
}

void printRow(const char *label, const std::vector<Sample> &samples)
{
    const Stats frame = statsOf(samples, &Sample::firstFrameMs);
    const Stats rss = statsOf(samples, &Sample::rssMiB);
    const Stats peak = statsOf(samples, &Sample::peakMiB);
    std::printf("%-20s %8.1f  %8.1f-%-8.1f %8.1f  %6.1f-%-6.1f %8.1f\n", label, frame.median, frame.min,
                frame.max, rss.median, rss.min, rss.max, peak.median);
}

// Resident memory by what is mapped (a file, or [heap], [stack], anonymous memory), from
// /proc/<pid>/smaps: the totals of mapped files and of the rest, then the `top` largest.
void printBreakdown(const char *label, const QByteArray &smaps, int top)
{
    std::map<QByteArray, double> byName; // KiB
    QByteArray current;
    for (const QByteArray &line : smaps.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            current = fields.size() >= 6 ? fields.mid(5).join(' ') : QByteArray("[anonymous]");
        } else if (line.startsWith("Rss:") && fields.size() >= 2) {
            byName[current] += fields[1].toDouble();
        }
    }
    // The JavaScript heaps are anonymous memory under a file's name (/memfd:...).
    const auto isFile = [](const QByteArray &name) { return name.startsWith('/') && !name.startsWith("/memfd:"); };
    double files = 0, rest = 0;
    std::vector<std::pair<double, QByteArray>> sorted;
    for (const auto &[name, kib] : byName) {
        (isFile(name) ? files : rest) += kib;
        sorted.emplace_back(kib, name);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("\n%s, last run: %.1f MiB in mapped files (%zu), %.1f MiB other (heap, stacks, JS heaps, anonymous)\n",
                label, files / 1024.0, size_t(std::count_if(byName.begin(), byName.end(), [&](const auto &e) {
                    return isFile(e.first);
                })), rest / 1024.0);
    for (int i = 0; i < top && i < int(sorted.size()); ++i)
        std::printf("  %8.1f MiB  %s\n", sorted[size_t(i)].first / 1024.0, sorted[size_t(i)].second.constData());
}

QString defaultPlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return qEnvironmentVariable("QT_QPA_PLATFORM");
    return qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen") : QStringLiteral("xcb");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times Mirel (demo mode) and a bare four-window Qt Quick program from launch to the first "
        "frame of the main window's root, and reads their resident memory after start-up."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each program (5)."),
                                        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption settleOption(QStringLiteral("settle-ms"),
                                          QStringLiteral("Wait after the first frame before reading memory (1000)."),
                                          QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption mirelOption(QStringLiteral("mirel"), QStringLiteral("The Mirel binary."),
                                         QStringLiteral("path"), here + QStringLiteral("/../../host/Mirel"));
    const QCommandLineOption bareOption(QStringLiteral("bare"), QStringLiteral("The bare four-window program."),
                                        QStringLiteral("path"), here + QStringLiteral("/mirel-bare-four-windows"));
    const QCommandLineOption serviceOption(
        QStringLiteral("service"), QStringLiteral("The demo fake service."), QStringLiteral("path"),
        here + QStringLiteral("/../fake_service/mirel-demo-service"));
    const QCommandLineOption breakdownOption(
        QStringLiteral("breakdown"),
        QStringLiteral("After the figures, list the N largest resident mappings of each program's last run (0)."),
        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({runsOption, settleOption, mirelOption, bareOption, serviceOption, breakdownOption});
    parser.process(app);

    Options options;
    bool runsOk = false, settleOk = false, breakdownOk = false;
    options.runs = parser.value(runsOption).toInt(&runsOk);
    options.settleMs = parser.value(settleOption).toInt(&settleOk);
    options.breakdown = parser.value(breakdownOption).toInt(&breakdownOk);
    if (!runsOk || options.runs < 1 || !settleOk || options.settleMs < 0 || !breakdownOk || options.breakdown < 0) {
        say(QStringLiteral("--runs takes a whole number from 1, --settle-ms and --breakdown one from 0"));
        return 2;
    }
    options.platform = defaultPlatform();
    options.mirel = QFileInfo(parser.value(mirelOption)).absoluteFilePath();
    options.bare = QFileInfo(parser.value(bareOption)).absoluteFilePath();
    options.service = QFileInfo(parser.value(serviceOption)).absoluteFilePath();
    for (const QString &binary : {options.mirel, options.bare, options.service}) {
        if (!QFileInfo(binary).isExecutable()) {
            say(QStringLiteral("no program at %1 (build the tree first)").arg(binary));
            return 2;
        }
    }

    std::vector<Sample> mirel, bare;
    for (int run = 1; run <= options.runs; ++run) {
        const auto m = runMirel(options);
        if (!m)
            return 1;
        mirel.push_back(*m);
        const auto b = runBare(options);
        if (!b)
            return 1;
        bare.push_back(*b);
        say(QStringLiteral("run %1/%2: Mirel %3 ms %4 MiB, bare %5 ms %6 MiB")
                .arg(run)
                .arg(options.runs)
                .arg(m->firstFrameMs, 0, 'f', 1)
                .arg(m->rssMiB, 0, 'f', 1)
                .arg(b->firstFrameMs, 0, 'f', 1)
                .arg(b->rssMiB, 0, 'f', 1));
    }

    std::printf("start-up, %d run%s each, platform %s, memory read %d ms after the first frame\n",
                options.runs, options.runs == 1 ? "" : "s", qPrintable(options.platform), options.settleMs);
    std::printf("%-20s %8s  %-17s %8s  %-13s %8s\n", "", "frame ms", "min-max", "RSS MiB", "min-max",
                "peak MiB");
    printRow("Mirel (demo)", mirel);
    printRow("bare four windows", bare);
    const Stats mf = statsOf(mirel, &Sample::firstFrameMs), bf = statsOf(bare, &Sample::firstFrameMs);
    const Stats mr = statsOf(mirel, &Sample::rssMiB), br = statsOf(bare, &Sample::rssMiB);
    const Stats mp = statsOf(mirel, &Sample::peakMiB), bp = statsOf(bare, &Sample::peakMiB);
    std::printf("%-20s %+8.1f  %-17s %+8.1f  %-13s %+8.1f\n", "difference (medians)", mf.median - bf.median,
                "", mr.median - br.median, "", mp.median - bp.median);
    std::printf("%-20s %7.2fx  %-17s %7.2fx  %-13s %7.2fx\n", "ratio (medians)", mf.median / bf.median, "",
                mr.median / br.median, "", mp.median / bp.median);
    if (options.breakdown > 0) {
        printBreakdown("Mirel (demo)", mirel.back().smaps, options.breakdown);
        printBreakdown("bare four windows", bare.back().smaps, options.breakdown);
    }
    return 0;
}

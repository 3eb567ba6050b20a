/*
 * Runs the recording tool as a child process against a fake service and turns its output into
 * something a test can wait on and compare. A RecordWorld supplies folders and environment;
 * RecordProcess starts the tool with them, cuts its standard output into JSON events and keeps
 * them in arrival order. The waits poll that list while the event loop runs, because both the
 * pipes and the fake service are served from it. The remaining functions make input audio that can
 * be recognised by its bytes and work out which stretches of it were lost.
 */
#include "record_process.h"

#include "data/services/local_recording_archiver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <cstring>

namespace mirel::test {

RecordWorld::RecordWorld()
{
    if (!service.start())
        qFatal("the fake service did not start");
    QDir().mkpath(documentsDir());
    QDir().mkpath(dataDir());
}

QProcessEnvironment RecordWorld::environment() const
{
    // The base is copied first and the world's values are inserted over it, so an inherited HOME
    // or service address cannot lead the tool out of the temporary folder or to another server.
    QProcessEnvironment env = baseEnvironment.value_or(QProcessEnvironment::systemEnvironment());
    const QString home = dir.filePath(QStringLiteral("home"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("MIREL_API_ROOT"), service.baseUrl().toString());
    env.insert(QStringLiteral("MIREL_SOCKET_ROOT"), service.socketUrl().toString() + QLatin1Char('/'));
    env.insert(QStringLiteral("MIREL_ONLINE_PROBE_URL"), service.baseUrl().toString() + QStringLiteral("/health"));
    env.insert(QStringLiteral("MIREL_TOKEN_JSON"),
               QStringLiteral(R"({"access_token": "%1", "refresh_token": "r", "access_token_expires_at": "2099-01-01T00:00:00"})")
                   .arg(QLatin1String(kAccessToken)));
    // A value inherited from the developer's shell would otherwise reach the tool and make runs
    // differ between machines.
    env.remove(QStringLiteral("MIREL_RECORDER_INPUT"));
    // The fake service shares a loaded machine with the tool: its answer to the online check at a
    // stop can take longer than the app's 3 s, which the stop would take for being offline. The
    // scenarios that want the service unreachable drop the check's connection instead.
    env.insert(QStringLiteral("MIREL_PROBE_TIMEOUT_MS"), QStringLiteral("30000"));
    return env;
}

QStringList RecordWorld::withFolders(const QStringList &args) const
{
    // The folder options go in front of the command: {"record", "--progress"} becomes --documents
    // D --data E record --progress.
    return QStringList{QStringLiteral("--documents"), documentsDir(), QStringLiteral("--data"), dataDir()} + args;
}

// The readers are connected before the start, so output is collected from the first byte.
// Arguments are kept with the folders added, as describe() prints the command that was really run.
RecordProcess::RecordProcess(const RecordWorld &world, const QStringList &args) : m_args(world.withFolders(args))
{
    m_process.setProcessEnvironment(world.environment());
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &RecordProcess::readOut);
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] { m_err += m_process.readAllStandardError(); });
    m_process.start(QStringLiteral(MIREL_RECORD_TOOL), m_args);
    m_process.waitForStarted(10000);
}

// Ends a tool that a failed test left running, and waits for it, so it does not go on writing into
// the world's folders while they are removed.
RecordProcess::~RecordProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Output arrives in pieces that may end inside a line. Complete lines are taken out and the rest
// stays in m_partial: after `{"a":1}` with its line break and then `{"b"`, one event is handled
// and `{"b"` waits for the next read.
void RecordProcess::readOut()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype start = 0;
    for (qsizetype end; (end = m_partial.indexOf('\n', start)) >= 0; start = end + 1) {
        const QByteArray line = m_partial.mid(start, end - start);
        m_out += line + '\n';
        // A line that is not a JSON object, or is an empty one, parses to an empty object. It
        // stays in m_out for the failure message but is no event.
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.isEmpty())
            continue;
        if (onEvent)
            onEvent(event);
        m_events.append(event);
    }
    m_partial.remove(0, start);
}

void RecordProcess::signal(int signalNumber)
{
    // processId() is 0 when nothing runs, and kill(0, ...) signals the caller's whole process
    // group, the test itself included.
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), signalNumber);
}

void RecordProcess::writeLine(const QByteArray &line)
{
    m_process.write(line + '\n');
}

// `seen` lives across the polls, so an event is offered to `matches` once per call of this
// function. A match stops with `seen` at its index, below the size; a process that ended without
// one leaves it equal to the size. The last comparison tells these two apart.
bool RecordProcess::waitForEvent(const std::function<bool(const QJsonObject &)> &matches, int timeoutMs)
{
    qsizetype seen = 0;
    return QTest::qWaitFor([&] {
        for (; seen < m_events.size(); ++seen) {
            if (matches(m_events[seen]))
                return true;
        }
        // After the process has ended, unread output may still hold the event. readOut() fetches
        // it; if that added events, the condition is false and the next poll scans them before
        // giving up.
        return m_process.state() == QProcess::NotRunning && (readOut(), seen == m_events.size());
    }, timeoutMs) && seen < m_events.size();
}

bool RecordProcess::waitForEvent(const QString &name, int timeoutMs)
{
    return waitForEvent([name](const QJsonObject &e) { return e.value(QStringLiteral("event")).toString() == name; }, timeoutMs);
}

bool RecordProcess::waitForExit(int timeoutMs)
{
    // Waiting through QTest keeps the event loop running. QProcess::waitForFinished() would block
    // it, and the tool could then hang on a request that the fake service never gets to answer.
    const bool ended = QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    readOut();
    m_err += m_process.readAllStandardError();
    return ended;
}

QList<QJsonObject> RecordProcess::events(const QString &name) const
{
    QList<QJsonObject> out;
    for (const QJsonObject &e : m_events) {
        if (e.value(QStringLiteral("event")).toString() == name)
            out.append(e);
    }
    return out;
}

std::optional<QJsonObject> RecordProcess::last(const QString &name) const
{
    const QList<QJsonObject> all = events(name);
    if (all.isEmpty())
        return std::nullopt;
    return all.last();
}

int RecordProcess::exitCode() const
{
    // A killed process can still report some number as its exit code, so the exit status is asked
    // first.
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QString RecordProcess::describe() const
{
    // The events are mostly "captured" lines; the log on standard error says why a run ended.
    return QStringLiteral("mirel-record %1\n--- stdout (tail)\n%2--- stderr (tail)\n%3")
        .arg(m_args.join(QLatin1Char(' ')), QString::fromUtf8(m_out.right(1500)), QString::fromUtf8(m_err.right(8000)));
}

ToolResult runToolToEnd(const RecordWorld &world, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(world.environment());
    p.start(QStringLiteral(MIREL_RECORD_TOOL), world.withFolders(args));
    // The tool finds the end of its standard input at once and cannot sit waiting for a line.
    p.closeWriteChannel();
    ToolResult result;
    if (!p.waitForStarted(10000) || !QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    // A run that was killed after the timeout ends as a crash and gives -1, so it is not mistaken
    // for a status of the tool.
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.out = p.readAllStandardOutput();
    result.err = p.readAllStandardError();
    return result;
}

QByteArray recognisablePcm(qint64 bytes)
{
    // An odd count is rounded down to whole samples: 1001 gives 1000 bytes. The loop below fills
    // every byte of the uninitialised array.
    QByteArray pcm(bytes - bytes % 2, Qt::Uninitialized);
    // The start value must not be zero, as xorshift never leaves zero. Being fixed, it gives the
    // same bytes on every run.
    quint32 state = 0x9e3779b9u;
    for (qint64 i = 0; i + 1 < pcm.size(); i += 2) {
        // xorshift32: 16 samples in a row repeat nowhere in a file of this size.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        qToLittleEndian<quint16>(quint16(state >> 16), pcm.data() + i);
    }
    return pcm;
}

bool writeWav(const QString &path, const QByteArray &pcm)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(LocalRecordingArchiver::wavHeader(quint64(pcm.size()))) == 44
           && file.write(pcm) == pcm.size();
}

// Walks both arrays with p in `got` and q in `input`. Take 1000 input bytes of which 400 to 499
// were lost: the common run normally ends at p = q = 400, the probe is found at 500, the gap {400,
// 100} is noted and q jumps to 500. The next run ends both arrays, p at 900 and q at 1000.
Alignment alignWithGaps(const QByteArray &input, const QByteArray &got, qint64 maxGap)
{
    // Longer than the 16 bytes that identify a place in recognisablePcm(), so a hit is the real
    // continuation. Near the end of `got` the probe is shorter.
    constexpr qint64 kProbe = 32;
    Alignment result;
    qint64 p = 0, q = 0;
    const qint64 gotSize = got.size(), inputSize = input.size();
    while (p < gotSize) {
        // The common run from here.
        qint64 run = 0;
        const qint64 most = qMin(gotSize - p, inputSize - q);
        while (run < most && got[p + run] == input[q + run])
            ++run;
        p += run;
        q += run;
        if (p >= gotSize)
            break;
        // A gap: the next bytes of `got` must start again further on in the input.
        const QByteArray probe = got.mid(p, kProbe);
        // The byte at q has just failed to match, or the input is used up, so the search begins
        // one further on. Looking only forward is what makes a repeated stretch an error.
        const qint64 found = input.indexOf(probe, q + 1);
        if (found < 0 || found - q > maxGap) {
            // Searched from the start only to word the error: found nowhere, found earlier, or
            // found further on but beyond maxGap.
            const qint64 anywhere = input.indexOf(probe);
            result.error = QStringLiteral("byte %1 of %2 received: %3 (input at %4)")
                               .arg(p)
                               .arg(gotSize)
                               .arg(anywhere < 0       ? QStringLiteral("found nowhere in the input")
                                    : anywhere < q     ? QStringLiteral("input from %1 again, a repeat or out of order").arg(anywhere)
                                                       : QStringLiteral("input from %1, a gap of %2 bytes").arg(anywhere).arg(anywhere - q))
                               .arg(q);
            return result;
        }
        result.gaps.append(Gap{q, found - q});
        q = found;
    }
    // A cut-off end is a gap as well and is held to the same limit. Nothing after it would reveal
    // it in the loop.
    if (q < inputSize) {
        if (inputSize - q > maxGap) {
            result.error = QStringLiteral("the last %1 bytes of the input are missing").arg(inputSize - q);
            return result;
        }
        result.gaps.append(Gap{q, inputSize - q});
    }
    return result;
}

QString Alignment::describe() const
{
    if (!error.isEmpty())
        return error;
    QStringList parts;
    for (const Gap &gap : gaps)
        parts << QStringLiteral("%1 bytes at %2").arg(gap.length).arg(gap.inputOffset);
    return parts.isEmpty() ? QStringLiteral("no gaps") : QStringLiteral("gaps: ") + parts.join(QStringLiteral(", "));
}

} // namespace mirel::test

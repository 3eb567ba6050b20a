#pragma once
// Running `mirel-record record` as a process against a fake service in the test's process, and
// comparing what reached the service with what the input held.
//
//   test::RecordWorld world;                               // folders, fake service, environment
//   test::RecordProcess tool(world, {"record", "--input", "wav:" + file, "--progress"});
//   tool.onEvent = [&](const QJsonObject &e) { if (...) tool.signal(SIGKILL); };
//   QVERIFY(tool.waitForExit(30000));
//
// The fake answers from this process's event loop, so every wait keeps the loop running.

#include "tools/fake_service/fake_service.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace mirel::test {

struct RecordWorld {
    static constexpr const char *kAccessToken = "zero-loss.token";

    RecordWorld();
    QTemporaryDir dir;
    fake::FakeService service;
    // The tool's environment before the world's own variables (e.g. a private sound server's).
    std::optional<QProcessEnvironment> baseEnvironment;

    QString documentsDir() const { return dir.filePath(QStringLiteral("documents")); }
    QString dataDir() const { return dir.filePath(QStringLiteral("data")); }
    QProcessEnvironment environment() const;
    // The tool's arguments with the world's folders first.
    QStringList withFolders(const QStringList &args) const;
};

class RecordProcess : public QObject {
    Q_OBJECT
public:
    RecordProcess(const RecordWorld &world, const QStringList &args);
    ~RecordProcess() override;

    // Called for every event line as it arrives (before it is stored).
    std::function<void(const QJsonObject &event)> onEvent;

    void signal(int signalNumber);
    void writeLine(const QByteArray &line);
    // Waits until an event that `matches` has arrived (also one that came before); false on timeout
    // or when the process ended first.
    bool waitForEvent(const std::function<bool(const QJsonObject &)> &matches, int timeoutMs);
    bool waitForEvent(const QString &name, int timeoutMs);
    bool waitForExit(int timeoutMs);

    QList<QJsonObject> events() const { return m_events; }
    QList<QJsonObject> events(const QString &name) const;
    std::optional<QJsonObject> last(const QString &name) const;
    // The status, or -1 when the process did not end normally (killed, crashed, still running).
    int exitCode() const;
    bool killedBySignal() const { return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::CrashExit; }
    QByteArray standardError() const { return m_err; }
    QByteArray standardOutput() const { return m_out; }
    QString describe() const;   // arguments, stdout and stderr, for failure messages

private:
    void readOut();

    QProcess m_process;
    QStringList m_args;
    QByteArray m_out, m_err, m_partial;
    QList<QJsonObject> m_events;
};

// Runs a short mirel-record command (finish-pending, finalize) to its end.
struct ToolResult {
    int exitCode = -1;
    QByteArray out, err;
};
ToolResult runToolToEnd(const RecordWorld &world, const QStringList &args, int timeoutMs = 60000);

// A WAV file of 24 kHz mono 16-bit PCM whose every 16 consecutive bytes are, for all practical
// purposes, found nowhere else in it: a misplaced, repeated or lost stretch of it shows.
QByteArray recognisablePcm(qint64 bytes);
bool writeWav(const QString &path, const QByteArray &pcm);

// `got` read as `input` with stretches cut out: each gap is where it starts in the input and its
// length. An error text when `got` holds anything else (a byte out of order, a repeat, foreign
// bytes) or a gap longer than `maxGap`.
struct Gap {
    qint64 inputOffset = 0;
    qint64 length = 0;
};
struct Alignment {
    QList<Gap> gaps;
    QString error;   // empty: aligned
    QString describe() const;
};
Alignment alignWithGaps(const QByteArray &input, const QByteArray &got, qint64 maxGap);

} // namespace mirel::test

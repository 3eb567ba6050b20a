// Nothing captured is lost: mirel-record records a file of recognisable PCM through scripted
// faults (hard kills mid-chunk and mid-write, quits by SIGTERM and by stdin, connections dropped
// before their acks, refused upgrades, acks withheld, a silent service, the service unreachable
// at the stop), each killed or quit run followed by one that resumes the session and continues
// the input where the last run's `captured` left it. Once the end is acknowledged the fake
// service holds the input exactly once and in order, short of at most 48,000 bytes and one
// packet before each hard kill, and the WAV holds the same, short of at most one chunk more per
// hard kill; a chunk file torn after a kill costs only its lost samples, and no sample is ever
// shifted by a byte. (A full disk is covered in process, test_recorder_full_disk.cpp.)
#include "recording/record_process.h"
#include "tools/fake_service/upload_socket.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

using namespace mirel;

namespace {

constexpr qint64 kChunk = 882000;
constexpr qint64 kPacket = 4800;            // 100 ms at 24 kHz mono 16-bit
constexpr qint64 kDurableEvery = 48000;
constexpr qint64 kInputBytes = 4 * kChunk + kChunk / 2;
// Runs go at 40 times real time, except those with a hard kill: what a kill may lose is what the
// writer thread has not made durable yet, which is a matter of time (an fsync of 100 ms is 4,800
// bytes of capture in real time but 192,000 at 40 times), so they run near real time.
constexpr double kPace = 40;
constexpr double kKillPace = 3;

// One step of a run's script: `action@trigger`.
//   triggers  c<x>       the input is captured up to x chunks past where this run started
//             <event><n> this run's n-th event of that name (chunk, ack, paused, resumed)
//   actions   kill term   SIGKILL / SIGTERM
//             quit pause resume   stdin lines
//             withhold   the service stops acknowledging
//             drop       every connection is closed at its first data frame, before the ack
//             silent     the open connections close; the next 3 are accepted and never answered
//             refuse     the open connections close; upgrades are refused (503) for 3 s
//             down       the service is unreachable (socket upgrades refused, /health unanswered)
//             clear      all faults off, the service reachable again
struct Step {
    QString action;
    QString trigger;
    double chunks = 0;
    int count = 0;
    bool done = false;
};

QList<Step> parseScript(const QString &script)
{
    QList<Step> steps;
    static const QRegularExpression item(QStringLiteral("^(\\w+)@(c|chunk|ack|paused|resumed)([0-9.]+)$"));
    for (const QString &word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto m = item.match(word);
        if (!m.hasMatch())
            qFatal("bad script step %s", qPrintable(word));
        Step step{m.captured(1), m.captured(2)};
        if (step.trigger == QLatin1String("c"))
            step.chunks = m.captured(3).toDouble();
        else
            step.count = m.captured(3).toInt();
        steps.append(step);
    }
    return steps;
}

class Driver {
public:
    Driver(test::RecordWorld &world, const QString &input) : m_world(world), m_input(input) {}

    // Runs one script; the run ends by itself (input end, a kill or a quit).
    bool run(const QString &script, bool resume, QString *why)
    {
        QList<Step> steps = parseScript(script);
        QStringList args{QStringLiteral("record"), QStringLiteral("--input"), m_input, QStringLiteral("--pace"),
                         QString::number(script.contains(QLatin1String("kill@")) ? kKillPace : kPace),
                         QStringLiteral("--offset"), QString::number(m_offset),
                         QStringLiteral("--stop-at-end"), QStringLiteral("--progress"), QStringLiteral("--title"),
                         QStringLiteral("Zero loss")};
        if (resume)
            args << QStringLiteral("--resume");
        test::RecordProcess tool(m_world, args);
        const qint64 start = m_offset;
        QHash<QString, int> seen;   // events of this run by name
        QString expectedEnd;   // "killed", "left", "done"
        tool.onEvent = [&](const QJsonObject &event) {
            const QString name = event.value(QStringLiteral("event")).toString();
            ++seen[name];
            if (name == QLatin1String("captured"))
                m_offset = event.value(QStringLiteral("inputOffset")).toInteger();
            else if (name == QLatin1String("started") || name == QLatin1String("restored"))
                m_sessionId = event.value(QStringLiteral("sessionId")).toString();
            else if (name == QLatin1String("uploaded"))
                m_endAcknowledged = event.value(QStringLiteral("endAcknowledged")).toBool();
            for (Step &step : steps) {
                if (step.done)
                    continue;
                const bool due = step.trigger == QLatin1String("c")
                                     ? name == QLatin1String("captured") && m_offset >= start + qint64(step.chunks * kChunk)
                                                                          : seen.value(step.trigger) >= step.count;
                if (!due)
                    continue;
                step.done = true;
                act(tool, step.action, expectedEnd);
            }
        };
        const bool ended = tool.waitForExit(150000);
        m_log += tool.describe() + QLatin1Char('\n');
        if (!ended) {
            *why = QStringLiteral("the run did not end: ") + script;
            return false;
        }
        for (const Step &step : steps) {
            if (!step.done)
                return *why = QStringLiteral("%1@%2 never came: %3").arg(step.action, step.trigger, script), false;
        }
        if (expectedEnd == QLatin1String("killed")) {
            ++m_kills;
            if (!tool.killedBySignal())
                return *why = QStringLiteral("the run was not killed: ") + script, false;
            return true;
        }
        const int want = expectedEnd == QLatin1String("left") || m_down ? 3 : 0;
        if (tool.exitCode() != want)
            return *why = QStringLiteral("exit %1, not %2: %3").arg(tool.exitCode()).arg(want).arg(script), false;
        if (want == 0 && !m_endAcknowledged)
            return *why = QStringLiteral("the end was not acknowledged: ") + script, false;
        return true;
    }

    QString sessionId() const { return m_sessionId; }
    int kills() const { return m_kills; }
    bool down() const { return m_down; }
    QString log() const { return m_log; }

private:
    void act(test::RecordProcess &tool, const QString &action, QString &expectedEnd)
    {
        auto &socket = m_world.service.uploadSocket();
        fake::UploadSocketFaults faults = socket.faults();
        if (action == QLatin1String("kill")) {
            tool.signal(SIGKILL);
            expectedEnd = QStringLiteral("killed");
        } else if (action == QLatin1String("term")) {
            tool.signal(SIGTERM);
            expectedEnd = QStringLiteral("left");
        } else if (action == QLatin1String("quit") || action == QLatin1String("pause") || action == QLatin1String("resume")) {
            tool.writeLine(action.toUtf8());
            if (action == QLatin1String("quit"))
                expectedEnd = QStringLiteral("left");
        } else if (action == QLatin1String("withhold")) {
            faults.withholdAcks = true;
            socket.setFaults(faults);
        } else if (action == QLatin1String("drop")) {
            faults.closeAfterDataFrames = 1;
            socket.setFaults(faults);
        } else if (action == QLatin1String("silent")) {
            faults.silentOpens = 3;
            socket.setFaults(faults);
            socket.closeAllNow();
        } else if (action == QLatin1String("refuse")) {
            faults.refuseOpensForMs = 3000;
            socket.setFaults(faults);
            socket.closeAllNow();
        } else if (action == QLatin1String("down")) {
            faults.refuseOpens = 1000000;
            socket.setFaults(faults);
            m_world.service.clearAnswers("GET", QStringLiteral("/health"));
            m_world.service.on("GET", QStringLiteral("/health"), fake::Answer::dropped());
            socket.closeAllNow();
            m_down = true;
        } else if (action == QLatin1String("clear")) {
            socket.clearFaults();
            m_world.service.clearAnswers("GET", QStringLiteral("/health"));
            m_world.service.on("GET", QStringLiteral("/health"), fake::Answer::json(R"({"status":"ok"})"));
            m_down = false;
        } else {
            qFatal("unknown action %s", qPrintable(action));
        }
    }

    test::RecordWorld &m_world;
    QString m_input;
    qint64 m_offset = 0;
    QString m_sessionId;
    bool m_endAcknowledged = false;
    bool m_down = false;
    int m_kills = 0;
    QString m_log;
};

QByteArray wavData(const QString &folder)
{
    const QStringList wavs = QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files);
    if (wavs.size() != 1)
        return {};
    QFile file(QDir(folder).filePath(wavs.first()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().mid(44);
}

} // namespace

class TestRecordZeroLoss : public QObject {
    Q_OBJECT
private slots:
    void zeroLoss_data()
    {
        // Each string is one run; every run after the first resumes the stored session.
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("hard kills mid-chunk and mid-write")
            << QStringList{"kill@c1.4", "kill@c1.006", "kill@chunk1", ""};
        QTest::newRow("quits by SIGTERM and stdin, with a pause")
            << QStringList{"term@c1.3", "pause@c0.2 resume@paused1 quit@c1.1", ""};
        QTest::newRow("connections dropped before their acks, then refused")
            << QStringList{"drop@c0.1 clear@c2.2 refuse@c2.4"};
        QTest::newRow("acks withheld, then a silent service")
            << QStringList{"withhold@c0.1 clear@c1.5 silent@c1.6 clear@c2.8"};
        QTest::newRow("kills and quits while acks are withheld or connections drop")
            << QStringList{"withhold@c0.05 kill@c1.2", "drop@c0.1 term@c1.1", "clear@c0.05"};
        QTest::newRow("unreachable at the stop, finished by finish-pending")
            << QStringList{"down@c2.9", "finish-pending"};
        // The service unreachable, so the chunk is only on disk; between the runs the oldest
        // pending chunk file is cut to 500,001 bytes, as a disk that lost the end of a write
        // after the kill would leave it.
        QTest::newRow("a pending chunk torn after a hard kill")
            << QStringList{"down@c0.05 kill@c1.2", "tear", "clear@c0.05"};
    }
    void zeroLoss()
    {
        QFETCH(QStringList, runs);
        test::RecordWorld world;
        const QByteArray input = test::recognisablePcm(kInputBytes);
        const QString wav = world.dir.filePath(QStringLiteral("input.wav"));
        QVERIFY(test::writeWav(wav, input));
        Driver driver(world, QStringLiteral("wav:") + wav);

        bool first = true;
        int tears = 0;
        for (QString script : runs) {
            QString why;
            if (script == QLatin1String("tear")) {
                const QDir chunks(QDir(world.documentsDir()).filePath(QStringLiteral("audio_raw/") + driver.sessionId()));
                const QStringList pending = chunks.entryList({QStringLiteral("*.raw")}, QDir::Files, QDir::Name);
                QVERIFY2(!pending.isEmpty(), "no pending chunk file to tear");
                QFile torn(chunks.filePath(pending.first()));
                QCOMPARE(torn.size(), kChunk);
                QVERIFY(torn.resize(500001));
                ++tears;
                continue;
            }
            if (script == QLatin1String("finish-pending")) {
                // The service is back; what the stop could not finish, the start-up pass does.
                world.service.uploadSocket().clearFaults();
                world.service.clearAnswers("GET", QStringLiteral("/health"));
                world.service.on("GET", QStringLiteral("/health"), fake::Answer::json(R"({"status":"ok"})"));
                const test::ToolResult result = test::runToolToEnd(world, {QStringLiteral("finish-pending")});
                QVERIFY2(result.exitCode == 0, (result.out + result.err.right(3000)).constData());
                continue;
            }
            if (!driver.run(script, !first, &why)) {
                // QtTest cuts a failure message short: the runs' logs go out whole first.
                qInfo().noquote() << driver.log();
                QFAIL(qPrintable(why));
            }
            first = false;
        }

        const QString sid = driver.sessionId();
        QVERIFY(!sid.isEmpty());
        const auto session = world.service.uploadSocket().session(sid);
        QVERIFY(session);
        QVERIFY2(!session->ends.isEmpty(), qPrintable(driver.log()));
        QVERIFY(!session->cancelled);

        const qint64 perKill = kDurableEvery + kPacket;
        const QByteArray served = world.service.uploadSocket().audio(sid);
        const test::Alignment onService = test::alignWithGaps(input, served, tears > 0 ? kChunk : perKill);
        QVERIFY2(onService.error.isEmpty(), qPrintable(onService.describe() + QLatin1Char('\n') + driver.log()));
        QVERIFY2(onService.gaps.size() <= driver.kills() + tears, qPrintable(onService.describe()));
        // Whatever is missing is whole samples: every later sample keeps its place, none is
        // shifted by a byte.
        QCOMPARE(served.size() % 2, 0);
        for (const test::Gap &gap : onService.gaps)
            QVERIFY2(gap.inputOffset % 2 == 0 && gap.length % 2 == 0, qPrintable(onService.describe()));
        qInfo().noquote() << "service:" << onService.describe();
        if (driver.kills() == 0)
            QCOMPARE(served.size(), input.size());

        // The WAV: the same bytes, short of at most a chunk more per hard kill.
        const QByteArray archived = wavData(QDir(world.documentsDir()).filePath(QStringLiteral("Mirel Recordings")));
        QVERIFY2(!archived.isEmpty(), "no single WAV in Mirel Recordings");
        const test::Alignment inWav = test::alignWithGaps(input, archived, perKill + kChunk);
        for (const test::Gap &gap : inWav.gaps)
            QVERIFY2(gap.inputOffset % 2 == 0 && gap.length % 2 == 0, qPrintable(inWav.describe()));
        QVERIFY2(inWav.error.isEmpty(), qPrintable(inWav.describe()));
        QVERIFY2(inWav.gaps.size() <= driver.kills(), qPrintable(inWav.describe()));
        qInfo().noquote() << "WAV:" << inWav.describe();
        if (driver.kills() == 0)
            QCOMPARE(archived, served);
    }

    // The comparison itself: it must see a repeat, a stretch out of order and a long gap.
    void alignmentFindsFaults_data()
    {
        QTest::addColumn<QByteArray>("got");
        QTest::addColumn<int>("gaps");
        QTest::addColumn<bool>("aligned");
        const QByteArray in = test::recognisablePcm(200000);
        QTest::newRow("whole") << in << 0 << true;
        QTest::newRow("one gap") << in.left(50000) + in.mid(90000) << 1 << true;
        QTest::newRow("tail lost") << in.left(190000) << 1 << true;
        QTest::newRow("gap too long") << in.left(50000) + in.mid(150000) << 0 << false;
        QTest::newRow("a repeat") << in.left(60000) + in.mid(50000) << 0 << false;
        QTest::newRow("out of order") << in.mid(100000) + in.left(100000) << 0 << false;
        QTest::newRow("foreign bytes") << in.left(50000) + QByteArray(4800, '\0') + in.mid(50000) << 0 << false;
    }
    void alignmentFindsFaults()
    {
        QFETCH(QByteArray, got);
        QFETCH(int, gaps);
        QFETCH(bool, aligned);
        const test::Alignment a = test::alignWithGaps(test::recognisablePcm(200000), got, 52800);
        QCOMPARE(a.error.isEmpty(), aligned);
        if (aligned)
            QCOMPARE(a.gaps.size(), gaps);
    }
};

QTEST_GUILESS_MAIN(TestRecordZeroLoss)
#include "test_record_zero_loss.moc"

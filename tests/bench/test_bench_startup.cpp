// The start-up benchmark runs end to end once: Mirel in demo mode and the bare program both reach
// their first frame, the table has a row of figures for each, and the runs leave nothing behind
// in the temporary folder (the programs get private folders, a runtime folder among them).
#include <QtTest>

class BenchStartupTest : public QObject {
    Q_OBJECT
private slots:
    void oneRunPrintsBothRows()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QProcess bench;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        bench.setProcessEnvironment(env);
        bench.start(qEnvironmentVariable("MIREL_BENCH"), {QStringLiteral("--runs"), QStringLiteral("1")});
        QVERIFY2(bench.waitForFinished(50000), "the benchmark did not finish in time");
        const QString out = QString::fromLocal8Bit(bench.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(bench.readAllStandardError());
        QVERIFY2(bench.exitStatus() == QProcess::NormalExit && bench.exitCode() == 0, qPrintable(err));
        for (const char *row : {"Mirel \\(demo\\)", "bare four windows"}) {
            const QRegularExpression figures(QStringLiteral("^%1 +\\d+\\.\\d +\\d+\\.\\d-\\d+\\.\\d +\\d+\\.\\d")
                                                 .arg(QLatin1String(row)),
                                             QRegularExpression::MultilineOption);
            QVERIFY2(figures.match(out).hasMatch(), qPrintable(out + err));
        }
        const QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(BenchStartupTest)
#include "test_bench_startup.moc"

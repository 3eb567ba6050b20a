// `mirel-host shell` as a process: JSON lines in, the host's answers out, input it cannot read
// reported and skipped, end of input ends it.
#include <QProcess>
#include <QtTest>

// Each test starts the program named by MIREL_HOST_TOOL as a child process and judges it by its
// exit code and output alone. One test sends its whole input through run, which hands back the
// non-empty lines of standard output. The usage test starts the process itself, since it needs
// standard error.
class ShellToolTest : public QObject {
    Q_OBJECT

    static QStringList run(const QByteArray &input, int *exitCode)
    {
        QProcess shell;
        shell.start(qEnvironmentVariable("MIREL_HOST_TOOL"), {QStringLiteral("shell")});
        if (!shell.waitForStarted(5000))
            return {QStringLiteral("<did not start>")};
        shell.write(input);
        // Gives the child its end of input once the written bytes are out; a shell still waiting
        // for more would run into the timeout below.
        shell.closeWriteChannel();
        if (!shell.waitForFinished(20000)) {
            shell.kill();
            return {QStringLiteral("<did not end>")};
        }
        *exitCode = shell.exitCode();
        return QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void linesInAnswersOut()
    {
        // Seven lines: four get answers, two count as input errors (the non-JSON one and the one
        // without a channel), and the blank one gets neither. The last has no newline, so end of
        // input must finish it.
        const QByteArray input =
            R"({"channel":"mirel/system_notifications","method":"requestPermission"})" "\n"
            "not json\n"
            R"({"method":"show"})" "\n"
            R"({"channel":"mirel/nowhere","method":"x","arguments":[1,2.5,null]})" "\n"
            R"({"channel":"mirel/tray_native","method":"unknownMethod","arguments":{"icon":{"$base64":"AAEC"}}})" "\n"
            "\n"
            R"({"channel":"mirel/system_notifications","method":"showMeetingDetected","arguments":{"bundleId":"b","appName":"N"}})";
        // run leaves this untouched when the process does not start or end, so -1 then fails the
        // check for 0.
        int exitCode = -1;
        const QStringList lines = run(input, &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(lines.value(0), QStringLiteral(R"({"started":true})"));
        // The unreadable lines are reported as they are read; answers follow in order.
        QVERIFY2(lines.filter(QStringLiteral("inputError")).size() == 2, qPrintable(lines.join('\n')));
        QCOMPARE(lines.filter(QStringLiteral("\"answer\"")),
                 (QStringList{
                     R"({"answer":{"channel":"mirel/system_notifications","method":"requestPermission","result":{"granted":true}}})",
                     R"({"answer":{"channel":"mirel/nowhere","method":"x","missingHandler":true}})",
                     R"({"answer":{"channel":"mirel/tray_native","method":"unknownMethod","notImplemented":true}})",
                     R"({"answer":{"channel":"mirel/system_notifications","method":"showMeetingDetected","result":{"success":true}}})",
                 }));
    }

    void usage()
    {
        QProcess shell;
        shell.start(qEnvironmentVariable("MIREL_HOST_TOOL"), {QStringLiteral("shell"), QStringLiteral("--bogus")});
        // Standard input stays open here, so a shell that accepted the option and waited for lines
        // would fail this wait.
        QVERIFY(shell.waitForFinished(10000));
        QCOMPARE(shell.exitCode(), 2);
        QVERIFY(shell.readAllStandardError().contains("usage: mirel-host"));
    }
};

QTEST_GUILESS_MAIN(ShellToolTest)
#include "test_shell_tool.moc"

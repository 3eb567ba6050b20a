// The real Mirel binary: a second launch activates the first and exits 0; a crashed copy's
// lock does not block the next start.
#include <QtTest>

#include <csignal>

class SingleInstanceTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    std::unique_ptr<QProcess> launch()
    {
        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("MIREL_INSTANCE_DIR", m_dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("XDG_RUNTIME_DIR", m_dir.path());
        env.insert("HOME", m_dir.path());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(qEnvironmentVariable("MIREL_BINARY"), {});
        return p;
    }
    static bool waitForOutput(QProcess &p, const QByteArray &text, QByteArray *seen, int ms = 10000)
    {
        return QTest::qWaitFor([&] {
            *seen += p.readAll();
            return seen->contains(text);
        }, ms);
    }

private slots:
    void secondLaunchActivatesFirstAndExits()
    {
        auto first = launch();
        QByteArray out1;
        QVERIFY2(waitForOutput(*first, "MeetingDetectedPanel initialized", &out1), out1.constData());

        auto second = launch();
        QVERIFY(second->waitForFinished(5000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QByteArray out2 = second->readAll();
        QVERIFY2(!out2.contains("MeetingDetectedPanel initialized"), out2.constData()); // built nothing

        QVERIFY2(waitForOutput(*first, "asked to show the main window", &out1), out1.constData());
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY2(!out1.contains("QML warning"), out1.constData());
        first->terminate();
        first->waitForFinished(3000);
    }

    void staleLockDoesNotBlockTheNextStart()
    {
        auto crashed = launch();
        QByteArray out;
        QVERIFY(waitForOutput(*crashed, "MeetingDetectedPanel initialized", &out));
        ::kill(pid_t(crashed->processId()), SIGKILL);
        QVERIFY(crashed->waitForFinished(3000));
        QVERIFY(QFile::exists(m_dir.filePath("instance.lock")));

        auto next = launch();
        QByteArray out2;
        QVERIFY2(waitForOutput(*next, "MeetingDetectedPanel initialized", &out2), out2.constData());
        QCOMPARE(next->state(), QProcess::Running);
        next->terminate();
        next->waitForFinished(3000);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"

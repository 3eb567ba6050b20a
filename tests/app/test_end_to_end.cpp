// The real Mirel, offscreen, signed in for one run against the fake service: links from a second
// launch open their pages in the first, the sign-in return is never printed, and no token reaches
// the analytics or crash-report files.
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;

namespace {

// noTokenInAnyFileOrOutput searches for these two token values by their text. Change them in both
// places, or that test looks for strings the app was never given.
const QByteArray kToken = R"({"access_token":"demo-access-token","refresh_token":"demo-refresh-token","access_token_expires_at":"2099-01-01T00:00:00"})";
const QByteArray kUser = R"({"name":"Dana Demo","email":"dana@demo.mirel.example"})";

} // namespace

// One app process serves the whole run, and the test functions build on each other: Qt Test runs
// them in the order they are declared, and the last one inspects what the links and the sign-in
// before it left behind.
class EndToEndTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    fake::FakeService m_service;
    std::unique_ptr<QProcess> m_first;
    // Only ever grows. A test notes its size before acting and searches from there, so older
    // output can't satisfy a new expectation.
    QByteArray m_firstOut;

    // Starts the app with its home, settings, data and cache inside the temporary directory. The
    // service must already be started, as its addresses are read here.
    std::unique_ptr<QProcess> launch(const QStringList &arguments)
    {
        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        const QString dir = m_dir.path();
        // Both launches get the same instance directory; a second one with its own could not hand
        // its link to the first.
        env.insert("MIREL_INSTANCE_DIR", dir + "/instance");
        env.insert("XDG_RUNTIME_DIR", dir + "/instance");
        env.insert("HOME", dir);
        env.insert("XDG_CONFIG_HOME", dir + "/config");
        env.insert("XDG_DATA_HOME", dir + "/data");
        env.insert("XDG_CACHE_HOME", dir + "/cache");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir + "/no-bus");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("QT_LOGGING_RULES", "mirel.router.debug=true");
        env.insert("MIREL_API_ROOT", m_service.baseUrl().toString() + "/");
        env.insert("MIREL_SOCKET_ROOT", m_service.socketUrl().toString() + "/");
        env.insert("MIREL_TOKEN_JSON", QString::fromUtf8(kToken));
        env.insert("MIREL_USER_JSON", QString::fromUtf8(kUser));
        p->setProcessEnvironment(env);
        // Puts standard error into the same stream as standard output, so the searches for tokens
        // and the code cover both.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(qEnvironmentVariable("MIREL_BINARY"), arguments);
        return p;
    }

    // Searches the collected output rather than the latest chunk, so a text split over two reads
    // is still found. The wait keeps the event loop running, which QProcess needs to take in new
    // output.
    bool firstSays(const QByteArray &text, qsizetype from, int ms = 15000)
    {
        return QTest::qWaitFor([&] {
            m_firstOut += m_first->readAll();
            return m_firstOut.indexOf(text, from) >= 0;
        }, ms);
    }

    // A second launch with `link`: it exits 0 at once.
    QByteArray secondLaunch(const QString &link)
    {
        auto second = launch({link});
        // On failure a short description takes the place of the output, and the caller has to
        // check for it. A process still running here is killed when `second` is destroyed.
        if (!second->waitForFinished(10000))
            return "did not finish";
        if (second->exitStatus() != QProcess::NormalExit || second->exitCode() != 0)
            return "exit " + QByteArray::number(second->exitCode());
        return second->readAll();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        fake::installDemoRoutes(m_service);
        QDir(m_dir.path()).mkpath("instance");
        // An XDG runtime directory must be accessible to its owner alone, so this has to come
        // before the launch that uses it.
        QFile::setPermissions(m_dir.path() + "/instance", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_first = launch({});
        // Waits until the first app shows its root, so that the later launches find it running.
        QVERIFY2(firstSays("initial root /", 0), m_firstOut.constData());
        QVERIFY(m_firstOut.contains("demo run: signed in for this run only"));
    }

    void cleanupTestCase()
    {
        // Null when initTestCase failed before its launch.
        if (m_first) {
            m_first->terminate();
            m_first->waitForFinished(5000);
        }
    }

    void linksOpenTheirPages_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("navigation");
        QTest::newRow("meeting") << "mirelapp://x/meetings/demo-meeting-1" << QByteArray("go meeting-detail /meetings/demo-meeting-1");
        // The link carries a share id and the expected page a meeting id, so this row also covers
        // looking up the one from the other.
        QTest::newRow("shared meeting") << "mirelapp://x/share/share-demo-meeting-2"
                                        << QByteArray("go meeting-detail /meetings/demo-meeting-2");
        QTest::newRow("space") << "mirelapp://x/spaces/demo-space-1"
                               << QByteArray("go space-detail /spaces/space-detail/demo-space-1/:more/");
    }
    void linksOpenTheirPages()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, navigation);
        // Taken before the second launch: the first app may print the navigation before that
        // launch has exited.
        const qsizetype from = m_firstOut.size();
        const QByteArray out = secondLaunch(link);
        QVERIFY2(!out.startsWith("exit") && out != "did not finish", out.constData());
        QVERIFY2(firstSays(navigation, from), m_firstOut.mid(from).constData());
    }

    void signInReturnIsNeverPrinted()
    {
        const qsizetype from = m_firstOut.size();
        const QByteArray out = secondLaunch("mirel://oauth-callback?code=SECRET-ONE-TIME-123&state=s");
        QVERIFY2(firstSays("passed a sign-in callback to the main engine", from), m_firstOut.mid(from).constData());
        // The code could still be printed after the callback was passed on, so output is collected
        // a little longer before the search.
        QTest::qWait(200);
        m_firstOut += m_first->readAll();
        QVERIFY(!out.contains("SECRET-ONE-TIME-123"));
        QVERIFY(!m_firstOut.contains("SECRET-ONE-TIME-123"));
    }

    void noTokenInAnyFileOrOutput()
    {
        QTest::qWait(200);
        m_firstOut += m_first->readAll();
        QVERIFY(!m_firstOut.contains("demo-access-token"));
        QVERIFY(!m_firstOut.contains("demo-refresh-token"));
        int files = 0;
        // Hidden files count too, as the app's home is this directory and dot files may land in
        // it.
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            ++files;
            const QByteArray bytes = f.readAll();
            QVERIFY2(!bytes.contains("demo-access-token") && !bytes.contains("demo-refresh-token"),
                     qPrintable(it.filePath()));
            // Means something only after signInReturnIsNeverPrinted has sent the code through the
            // app; run alone, this function would find nothing to object to.
            QVERIFY2(!bytes.contains("SECRET-ONE-TIME-123"), qPrintable(it.filePath()));
        }
        // The analytics file exists (the links above were reported) and is the owner's alone.
        const QString analytics = m_dir.path() + "/data/Mirel/Mirel/analytics.jsonl";
        QVERIFY2(QFile::exists(analytics), qPrintable(analytics));
        QCOMPARE(QFile::permissions(analytics) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
        // A demo run writes no preferences file.
        QVERIFY(!QDir(m_dir.path() + "/config").exists() || QDir(m_dir.path() + "/config").isEmpty());
    }
};

QTEST_MAIN(EndToEndTest)
#include "test_end_to_end.moc"

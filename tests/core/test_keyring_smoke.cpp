// The preferences store against a real desktop keyring: a private D-Bus session with
// gnome-keyring-daemon (skipped when either is not installed), and a session bus that does not
// answer at all.
#include "data/datasource/local/app_model.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace mirel;

namespace {
// Checks that secrets survive a restart through a keyring and stay out of the settings file, and
// that they last only as long as the model when no keyring answers. A restart is imitated by
// building a new AppModel on the same preferences file. The round trip runs in two processes: the
// outer one prepares a private session and starts this binary again inside it, and the inner one,
// recognised by an environment variable, does the actual storing and reading.
const QString kAccess = "smoke-access-7d1f";
const QString kService = "MirelTest";

AppToken token()
{
    AppToken t;
    t.accessToken = kAccess;
    t.refreshToken = "smoke-refresh-2b9e";
    return t;
}

std::unique_ptr<AppModel> startModel(const QString &file)
{
    auto model = std::make_unique<AppModel>(std::make_unique<SettingsKeyValueStore>(file),
                                            std::make_unique<KeychainSecretStore>(kService));
    // Blocks until the asynchronous start is done, so callers can read tokens and the storage
    // state straight away.
    QCoro::waitFor(model->init());
    return model;
}

bool insideKeyringSession() { return qEnvironmentVariableIsSet("MIREL_KEYRING_SESSION"); }
} // namespace

class KeyringSmokeTest : public QObject {
    Q_OBJECT
private slots:
    void realKeyringRoundTrip()
    {
        if (!insideKeyringSession()) {
            const QString dbus = QStandardPaths::findExecutable("dbus-run-session");
            const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
            if (dbus.isEmpty() || keyring.isEmpty())
                QSKIP("dbus-run-session or gnome-keyring-daemon is not installed");
            // Run this test again inside a private session bus with an unlocked keyring whose
            // files live in a temporary directory.
            QTemporaryDir data;
            QProcess inner;
            auto env = QProcessEnvironment::systemEnvironment();
            // Marks the inner process, which then skips this branch instead of starting yet
            // another session.
            env.insert("MIREL_KEYRING_SESSION", "1");
            env.insert("XDG_DATA_HOME", data.path());
            inner.setProcessEnvironment(env);
            inner.setProcessChannelMode(QProcess::MergedChannels);
            // The binary's path is passed as the argument after the script, so the shell sees it
            // as $0. Because of exec the test replaces the shell, and its exit code becomes the
            // one checked below.
            inner.start(dbus, {"--", "sh", "-c",
                               "printf test | gnome-keyring-daemon --unlock --components=secrets "
                               ">/dev/null 2>&1; exec \"$0\" realKeyringRoundTrip",
                               QCoreApplication::applicationFilePath()});
            QVERIFY(inner.waitForFinished(60000));
            const QByteArray output = inner.readAll();
            QVERIFY2(inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == 0, output.constData());
            // A skipped test also exits with 0, so the PASS line is needed to prove that the inner
            // run really took place.
            QVERIFY2(output.contains("PASS   : KeyringSmokeTest::realKeyringRoundTrip()"), output.constData());
            return;
        }

        QTemporaryDir dir;
        const QString file = dir.filePath("preferences.ini");
        {
            auto model = startModel(file);
            // Without this check the model could be keeping secrets in memory only, and the later
            // failure to read them back would be harder to explain.
            QVERIFY2(!model->secretsInMemoryOnly(), "the keyring of the private session did not answer");
            QCoro::waitFor(model->saveAppToken(token()));
            QCoro::waitFor(model->saveFCMToken("smoke-fcm"));
            QCoro::waitFor(model->saveTranscriptionLanguageCode("de"));
        }
        {
            auto model = startModel(file);
            // The first model is gone by now, so the token can only come from persistent storage.
            QCOMPARE(model->getAppToken(), std::optional<AppToken>(token()));
            QCOMPARE(model->getFCMToken(), std::optional<QString>("smoke-fcm"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The access token must not appear as plain text in the preferences file.
            QVERIFY(!f.readAll().contains(kAccess.toUtf8()));
            QCoro::waitFor(model->clearAllData());
        }
        // A third model shows that clearing reached the stored data and not just the second
        // model's memory.
        auto model = startModel(file);
        QVERIFY(!model->getAppToken());
        QVERIFY(!model->getFCMToken());
    }

    void sessionBusThatDoesNotAnswerKeepsSecretsInMemory()
    {
        if (insideKeyringSession())
            QSKIP("runs outside the keyring session");
        const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mirel-test-bus");
        // A failing QVERIFY returns early, so the address is put back by a scope guard rather than
        // by a last statement.
        auto restore = qScopeGuard([&] { qputenv("DBUS_SESSION_BUS_ADDRESS", saved); });
        QTemporaryDir dir;
        // Expects one warning per model start, hence the second call before the next startModel.
        // Qt Test fails the test if an expected message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no keyring service answered"));
        auto model = startModel(dir.filePath("preferences.ini"));
        QVERIFY(model->secretsInMemoryOnly());
        QVERIFY(!model->secureStorageNotice().isEmpty());
        QCoro::waitFor(model->saveAppToken(token()));
        QCOMPARE(model->getAppToken(), std::optional<AppToken>(token()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no keyring service answered"));
        // Same file, new model: the token saved above is absent because it lived only in the
        // previous model.
        QVERIFY(!startModel(dir.filePath("preferences.ini"))->getAppToken());
    }
};

QTEST_GUILESS_MAIN(KeyringSmokeTest)
#include "test_keyring_smoke.moc"

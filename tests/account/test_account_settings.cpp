// The web, integration and sign-in settings: environment first, then the settings file, then the
// defaults; host names stay host names, addresses follow the API root's rule (plain http only on
// this machine), and the sign-in time-out is a whole number of seconds within bounds.
#include "ground/config/app_configuration.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;

namespace {
// A test that sets a further variable must add its name here. clearEnvironment() unsets just
// these, and a leftover value would win over the defaults in the tests that run later.
const char *const kVariables[] = {"MIREL_WEB_APP_HOST", "MIREL_WEB_APP_STAGING_HOST", "MIREL_SLACK_HOST",
                                  "MIREL_JIRA_HOST",    "MIREL_PRODUCT_SITE",         "MIREL_PRIVACY_URL",
                                  "MIREL_SIGN_IN_TIMEOUT_S"};
void clearEnvironment()
{
    for (const char *v : kVariables)
        qunsetenv(v);
}
// Joins the settings with single spaces in a fixed order, so a row can look for one value by its
// neighbouring blanks. The web host comes first and has no blank before it; the time-out comes
// last and has none after it.
QString describe(const AppConfiguration &c)
{
    return QStringList{c.webAppHost, c.webAppStagingHost, c.slackRoot.toString(), c.jiraRoot.toString(),
                       c.productSite.toString(), c.privacyUrl.toString(), QString::number(c.signInTimeout().count())}
        .join(' ');
}
} // namespace

class AccountSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when a failed check has
    // left the function early, so a value set with qputenv() does not reach the next row.
    void cleanup() { clearEnvironment(); }

    void defaults()
    {
        // cleanup() runs only after a test, so variables inherited from the shell that started the
        // program have to go here first.
        clearEnvironment();
        QCOMPARE(describe(AppConfiguration::load()),
                 QString("app.mirel.example staging.app.mirel.example https://slack.integrations.mirel.example "
                         "https://jira.integrations.mirel.example https://www.mirel.example/ "
                         "https://www.mirel.example/privacy 300"));
    }

    void values_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected"); // a part of describe(); empty: refused
        // The blank at the end pins the end of the host: "app.example.com.x" would not match. Only
        // the capitals differ between input and result.
        QTest::newRow("web host, case folded") << QByteArray("MIREL_WEB_APP_HOST") << QByteArray("App.Example.COM") << "app.example.com ";
        QTest::newRow("web host with a path") << QByteArray("MIREL_WEB_APP_HOST") << QByteArray("app.example/x") << "";
        QTest::newRow("web host as an address") << QByteArray("MIREL_WEB_APP_HOST") << QByteArray("https://app.example") << "";
        QTest::newRow("slack bare host means https") << QByteArray("MIREL_SLACK_HOST") << QByteArray("slack.example:8443") << " https://slack.example:8443 ";
        // Scheme, host and port are kept and the path is dropped, so "/ignored" must not appear
        // before the closing blank.
        QTest::newRow("slack on loopback over http") << QByteArray("MIREL_SLACK_HOST") << QByteArray("http://127.0.0.1:4711/ignored") << " http://127.0.0.1:4711 ";
        QTest::newRow("jira over http elsewhere") << QByteArray("MIREL_JIRA_HOST") << QByteArray("http://jira.example") << "";
        QTest::newRow("jira with user information") << QByteArray("MIREL_JIRA_HOST") << QByteArray("https://u:p@jira.example") << "";
        // The expected text spans two neighbouring fields. Only the product site is set, so the
        // privacy page has to be derived from it, and both change together.
        QTest::newRow("product site moves the privacy page") << QByteArray("MIREL_PRODUCT_SITE") << QByteArray("https://mirel.example") << " https://mirel.example/ https://mirel.example/privacy ";
        QTest::newRow("privacy page of its own") << QByteArray("MIREL_PRIVACY_URL") << QByteArray("https://legal.example/p") << " https://legal.example/p ";
        QTest::newRow("privacy page over http elsewhere") << QByteArray("MIREL_PRIVACY_URL") << QByteArray("http://legal.example/p") << "";
        QTest::newRow("privacy page not a link") << QByteArray("MIREL_PRIVACY_URL") << QByteArray("javascript:alert(1)") << "";
        // Blanks around the number are accepted. The default would give " 300", which does not
        // contain " 5", so the row shows that the variable was read.
        QTest::newRow("time-out") << QByteArray("MIREL_SIGN_IN_TIMEOUT_S") << QByteArray(" 5 ") << " 5";
        QTest::newRow("time-out zero") << QByteArray("MIREL_SIGN_IN_TIMEOUT_S") << QByteArray("0") << "";
        QTest::newRow("time-out not a number") << QByteArray("MIREL_SIGN_IN_TIMEOUT_S") << QByteArray("5s") << "";
        QTest::newRow("time-out too long") << QByteArray("MIREL_SIGN_IN_TIMEOUT_S") << QByteArray("3601") << "";
    }
    void values()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        clearEnvironment();
        qputenv(variable.constData(), value);
        // An empty expectation stands for a refusal: load() has to throw instead of falling back
        // to the default.
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AppConfiguration::load());
            return;
        }
        const QString got = describe(AppConfiguration::load());
        // The added blank lets a pattern that ends in one match the last field too. With the
        // time-out row the text ends in " 5 ", which contains " 5".
        QVERIFY2((got + ' ').contains(expected), qPrintable(got));
    }

    void environmentBeforeSettingsFile()
    {
        clearEnvironment();
        // Declared before the settings, so it is destroyed after them: QSettings may still write
        // its file when it goes, and the directory has to exist until then.
        QTemporaryDir dir;
        QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
        settings.setValue("links/webAppHost", "from-file.example");
        settings.setValue("integrations/slackHost", "slack-file.example");
        settings.setValue("signIn/timeoutSeconds", 42);
        // The web host is now set in both places with different values, while the Slack host and
        // the time-out stand in the file alone. One load() thus shows both the precedence and the
        // fallback.
        qputenv("MIREL_WEB_APP_HOST", "from-env.example");
        const AppConfiguration c = AppConfiguration::load(&settings);
        QCOMPARE(c.webAppHost, QString("from-env.example"));
        // A bare host from the file becomes an https root, as one from the environment does.
        QCOMPARE(c.slackRoot, QUrl("https://slack-file.example"));
        QCOMPARE(c.signInTimeout(), std::chrono::seconds(42));
    }
};

QTEST_GUILESS_MAIN(AccountSettingsTest)
#include "test_account_settings.moc"

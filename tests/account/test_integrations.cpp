// The tool rows' model: installer addresses, the return link in `state`, the one busy tool, and
// what connect and disconnect lead to.
#include "integrations_rig.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

class IntegrationsTest : public QObject {
    Q_OBJECT
private slots:
    void installerAddress_data()
    {
        QTest::addColumn<QUrl>("root");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");

        const QUrl slack("https://slack.integrations.mirel.example");
        const QString slackInstall = "https://slack.integrations.mirel.example/slack/oauth/install?state=";
        // The encoded tail that follows the e-mail: %7C is the bar that separates the two, and
        // %3A%2F%2F is "://" after the app's own scheme. The web host given to the function stands
        // in the middle.
        const QString returnLink = "%7Cmirelapp%3A%2F%2Fapp.mirel.example%2Fprofile";

        QTest::newRow("slack") << slack << "/slack/oauth/install" << "ada@example.com"
                               << slackInstall + "ada%40example.com" + returnLink;
        QTest::newRow("jira") << QUrl("https://jira.integrations.mirel.example") << "/jira/oauth/install"
                              << "ada@example.com"
                              << "https://jira.integrations.mirel.example/jira/oauth/install?state=ada%40example.com"
                                     + returnLink;
        QTest::newRow("no e-mail starts with the bar") << slack << "/slack/oauth/install" << ""
                                                       << slackInstall + returnLink;
        // Whatever the address holds stays inside the one `state` value.
        QTest::newRow("query characters encoded")
            << slack << "/slack/oauth/install" << "a+b&state=x#y@example.com"
            << slackInstall + "a%2Bb%26state%3Dx%23y%40example.com" + returnLink;
        // A blank becomes "+", and the row above shows a real plus becoming %2B, so the two cannot
        // be confused when read back. The characters "-", ".", "_" and "~" stay as they are.
        QTest::newRow("space as plus, unreserved kept") << slack << "/slack/oauth/install" << "a b-c._~@x"
                                                        << slackInstall + "a+b-c._~%40x" + returnLink;
        // The letter is encoded as its two UTF-8 bytes, C3 and B6, not as a single Latin-1 byte.
        QTest::newRow("UTF-8") << slack << "/slack/oauth/install" << QString("j\u00f6rg@x")
                               << slackInstall + "j%C3%B6rg%40x" + returnLink;
        // The percent sign itself is encoded, so "%20" becomes "%2520" and reads back as the three
        // characters that were given, not as a blank.
        QTest::newRow("a percent is not a space") << slack << "/slack/oauth/install" << "a%20b@x"
                                                  << slackInstall + "a%2520b%40x" + returnLink;
        // Scheme, host and port are taken from the root, while its path and query give way to the
        // installer's own.
        QTest::newRow("root's own path ignored") << QUrl("http://127.0.0.1:8123/some/where?q=1")
                                                 << "/slack/oauth/install" << "a@x"
                                                 << "http://127.0.0.1:8123/slack/oauth/install?state=a%40x"
                                                        + returnLink;
    }
    void installerAddress()
    {
        QFETCH(QUrl, root);
        QFETCH(QString, path);
        QFETCH(QString, email);
        // QTEST fetches the "expected" column itself and compares the first argument with it, so
        // no QFETCH is needed for that one.
        QTEST(integrationInstallerAddress(root, path, email, "app.mirel.example"), "expected");
    }

    // Which e-mail goes into `state`: the profile record's, else the stored user's, else none.
    void stateEmail_data()
    {
        QTest::addColumn<bool>("hasProfile");
        // Null and not empty text is the mark here, because the tests ask isNull(): a default
        // QString() means that there is nothing to set.
        QTest::addColumn<QString>("profileEmail"); // null: the record has none
        QTest::addColumn<QString>("storedEmail");  // null: no stored user
        QTest::addColumn<QString>("expected");

        // Both addresses are given and differ, so the result shows which one won. The closing %7C
        // proves that nothing follows the address before the bar.
        QTest::newRow("profile first") << true << "me@x" << "old@x" << "me%40x%7C";
        QTest::newRow("no profile: stored user") << false << QString() << "old@x" << "old%40x%7C";
        QTest::newRow("profile without e-mail: stored user") << true << QString() << "old@x" << "old%40x%7C";
        QTest::newRow("neither") << false << QString() << QString() << "%7C";
    }
    void stateEmail()
    {
        QFETCH(bool, hasProfile);
        QFETCH(QString, profileEmail);
        QFETCH(QString, storedEmail);
        std::optional<MeResponse> profile;
        // Having no record and having a record without an e-mail are separate cases, and both have
        // to lead on to the stored user.
        if (hasProfile)
            profile = profileWith(profileEmail.isNull() ? std::nullopt : std::optional(profileEmail));
        IntegrationsScreen screen(profile);
        // Set after the model has been built, so the model must ask for the stored address when it
        // needs it and not keep one from its construction.
        if (!storedEmail.isNull())
            screen.storedEmail = storedEmail;
        screen.model->activate("jira");
        // Has to hold before the first entry is read; a second window for one tap would fail it as
        // well.
        QCOMPARE(screen.browser.opened.size(), 1);
        // The encoded form is compared because the readable form of a QUrl may decode some of the
        // percent signs that this test is about.
        const QString opened = QString::fromLatin1(screen.browser.opened[0].toEncoded());
        QFETCH(QString, expected);
        // Adding the start of the return link closes the gap after the bar. With neither address
        // the text runs "state=%7Cmirelapp…", so the bar stands even when nothing comes before it.
        QVERIFY2(opened.startsWith("https://jira.integrations.mirel.example/jira/oauth/install?state=" + expected +
                                   "mirelapp%3A%2F%2F"),
                 qPrintable(opened));
    }

    void linkFlagsComeOnlyFromTheProfileRecord()
    {
        IntegrationsScreen screen;
        QVERIFY(!screen.model->isLinked("slack")); // no record yet: all "Connect"
        // The flags stand in the order WhatsApp, Slack, Jira, so this record has the first two
        // linked.
        screen.model->setProfile(profileWith("a@x", LinkedTools{true, true, false}));
        QVERIFY(screen.model->isLinked("whatsapp"));
        QVERIFY(screen.model->isLinked("slack"));
        QVERIFY(!screen.model->isLinked("jira"));

        screen.model->activate("slack"); // linked: disconnects
        QCOMPARE(screen.disconnected, QStringList{"slack"});
        // Lets the pending disconnect be answered. The model then asks for a refresh, and the flag
        // changes only through setProfile() with what that refresh brings.
        screen.clock.advance(1s);
        QVERIFY(screen.model->isLinked("slack")); // until a new record says otherwise
        QCOMPARE(screen.refreshes, 1);
        screen.model->setProfile(profileWith("a@x", LinkedTools{true, false, false}));
        QVERIFY(!screen.model->isLinked("slack"));
    }

    void busyToolSwitches()
    {
        IntegrationsScreen screen(profileWith("a@x", LinkedTools{false, true, true}));

        // The answers wait for the clock, which stands still until the end. All three disconnects
        // started below are therefore outstanding together.
        screen.model->activate("slack");
        QCOMPARE(screen.model->state().busyKey, QString("slack"));
        // The repeated call is swallowed without an error; the list of disconnects keeps its one
        // entry.
        screen.model->activate("slack"); // busy: the row does nothing
        QCOMPARE(screen.disconnected, QStringList{"slack"});

        screen.model->activate("jira"); // another tool still reacts and becomes the busy one
        QCOMPARE(screen.disconnected, (QStringList{"slack", "jira"}));
        QCOMPARE(screen.model->state().busyKey, QString("jira"));

        // Slack's first disconnect is still unanswered, but the guard looks at the one busy key,
        // which is now Jira's. So a second request for Slack goes out.
        screen.model->activate("slack"); // no longer busy: reacts again
        QCOMPARE(screen.model->state().busyKey, QString("slack"));
        QCOMPARE(screen.disconnected.size(), 3);

        // All three answers arrive within this second. Each one asks for a refresh, also those of
        // tools that had lost the busy mark, and in the end no tool is left busy.
        screen.clock.advance(1s);
        QCOMPARE(screen.model->state().busyKey, QString());
        QCOMPARE(screen.refreshes, 3);
        QVERIFY(screen.errors.isEmpty());
    }

    void installerIsBusyWhileOpening()
    {
        IntegrationsScreen screen(profileWith("a@x"));
        screen.model->activate("slack");
        // The key is noted while the address is being opened. After activate() returns it is
        // already empty again, so this is the one place where the busy state of a connect can be
        // seen.
        QCOMPARE(screen.busyWhileOpening, QStringList{"slack"});
        QCOMPARE(screen.model->state().busyKey, QString());
        QCOMPARE(screen.browser.opened.size(), 1);

        // A browser that declines leads to the same end as one that accepts: the busy mark goes
        // and no message appears.
        screen.browser.accept = false; // the result is not used either way
        screen.model->activate("jira");
        QCOMPARE(screen.busyWhileOpening, (QStringList{"slack", "jira"}));
        QCOMPARE(screen.model->state().busyKey, QString());
        QVERIFY(screen.errors.isEmpty() && screen.uncaught.isEmpty());
    }

    void openerErrorClearsBusyAndIsPassedOn()
    {
        IntegrationsScreen screen(profileWith("a@x"));
        // Throws from inside the opening, at the moment when Jira is marked busy. If the mark were
        // cleared only on the normal way out, the row would show its spinner from then on.
        screen.throwOnOpen = [] { throw std::runtime_error("no desktop"); };
        screen.model->activate("jira");
        QCOMPARE(screen.model->state().busyKey, QString());
        // The exception does not leave activate(), or the test would end there; it arrives once in
        // the list of uncaught errors.
        QCOMPARE(screen.uncaught.size(), 1);
        QVERIFY(screen.errors.isEmpty()); // no message shown
    }

    void refusedDisconnect()
    {
        IntegrationsScreen screen(profileWith("a@x", LinkedTools{true, false, false}));
        // The scripted answer for the next disconnect: false stands for a service that refused it.
        screen.answers = {false};
        screen.model->activate("whatsapp");
        QCOMPARE(screen.disconnected, QStringList{"whatsapp"});
        screen.clock.advance(1s);
        QCOMPARE(screen.errors, QStringList{"Failed to disconnect"});
        // Nothing changed at the service, so no new profile is fetched. The tool stays linked and
        // its row can be tried again, as the busy mark is gone.
        QCOMPARE(screen.refreshes, 0);
        QCOMPARE(screen.model->state().busyKey, QString());
        QVERIFY(screen.model->isLinked("whatsapp"));
    }

    void closedWhileDisconnecting()
    {
        // Both answers are tried, because a late success would ask for a refresh and a late
        // refusal would show a message. After close() neither may happen.
        for (bool success : {true, false}) {
            IntegrationsScreen screen(profileWith("a@x", LinkedTools{false, true, false}));
            screen.answers = {success};
            screen.model->activate("slack");
            // Comes after the request has gone out and before its answer, which is still delivered
            // below to a model that is closed but alive.
            screen.model->close();
            screen.clock.advance(1s);
            QVERIFY(screen.errors.isEmpty());
            QCOMPARE(screen.refreshes, 0);
        }
        // Destroyed rather than closed: the answer finds nothing to touch.
        IntegrationsScreen screen(profileWith("a@x", LinkedTools{false, true, false}));
        screen.model->activate("slack");
        // Destroys the model while the request is outstanding. The answer must not use the dead
        // object; doing so would be undefined behaviour, which a crash or a counted refresh can
        // reveal.
        screen.model.reset();
        screen.clock.advance(1s);
        QCOMPARE(screen.refreshes, 0);
    }

    void whatsAppConnectsThroughTheChat()
    {
        IntegrationsScreen screen(profileWith("a@x"));
        screen.model->activate("whatsapp");
        QCOMPARE(screen.chats, QStringList{"/whatsapp"});
        QCOMPARE(screen.model->state().busyKey, QString());
        // The chat takes the place of the browser for this tool. An opened address here would mean
        // that WhatsApp had been treated like the tools with an installer.
        QVERIFY(screen.browser.opened.isEmpty());
    }
};

QTEST_GUILESS_MAIN(IntegrationsTest)
#include "test_integrations.moc"

// Sorting the links the desktop hands over: which go to the logic, which are the sign-in return,
// which are refused; and what reaches the log (never the link).
#include "engine/facilities/link_facility.h"
#include "host/links.h"
#include "support/log_capture.h"

#include <QtTest>

using mirel::host::LinkKind;

// QtTest keeps the values of a data column in QVariant, so the enum must be a known metatype
// before addColumn and QFETCH can use it. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(mirel::host::LinkKind)

namespace {
const QString kShare = QStringLiteral("app.mirel.example");
// The port is part of the share host's text. With this value a link must carry :8443, and with
// kShare it must carry no port.
const QString kShareWithPort = QStringLiteral("app.mirel.example:8443");
} // namespace

class LinksTest : public QObject {
    Q_OBJECT
private slots:
    void classify_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("shareHost");
        QTest::addColumn<LinkKind>("kind");
        const auto app = LinkKind::AppLink;
        const auto signIn = LinkKind::SignInCallback;
        const auto refused = LinkKind::Refused;

        QTest::newRow("mirelapp with host and path") << "mirelapp://meeting/42?tab=notes" << kShare << app;
        // For mirelapp the scheme alone decides: this link has no "//" and no host, and the row
        // without a share host below is accepted too.
        QTest::newRow("mirelapp without authority") << "mirelapp:open" << kShare << app;
        QTest::newRow("mirelapp scheme in capitals") << "MIRELAPP://Meeting/42" << kShare << app;
        QTest::newRow("mirelapp without a share host") << "mirelapp://x" << QString() << app;
        QTest::newRow("https on the share host") << "https://app.mirel.example/share/abc" << kShare << app;
        QTest::newRow("share host in capitals") << "https://APP.Mirel.Example/share/abc?x=1#f" << kShare << app;
        QTest::newRow("share host, no path") << "https://app.mirel.example" << kShare << app;
        QTest::newRow("share host's own port") << "https://app.mirel.example:8443/share/a" << kShareWithPort << app;

        QTest::newRow("sign-in return") << "mirel://oauth-callback?code=abc&state=xyz" << kShare << signIn;
        // A lone slash counts as no path. Anything after it, as in the "callback with a path" row,
        // makes the link refused.
        QTest::newRow("sign-in return, slash") << "mirel://oauth-callback/?code=abc" << kShare << signIn;
        QTest::newRow("sign-in return, capitals") << "MIREL://OAUTH-CALLBACK?code=abc" << kShare << signIn;
        QTest::newRow("sign-in return, no query") << "mirel://oauth-callback" << kShare << signIn;

        QTest::newRow("http on the share host") << "http://app.mirel.example/share/abc" << kShare << refused;
        QTest::newRow("https elsewhere") << "https://other.example/share/abc" << kShare << refused;
        // This row and the next need the whole host to be compared. A startsWith test would accept
        // this link, and an endsWith test would accept the next one.
        QTest::newRow("share host as a prefix") << "https://app.mirel.example.evil.example/" << kShare << refused;
        QTest::newRow("share host as a suffix") << "https://evilapp.mirel.example/" << kShare << refused;
        QTest::newRow("share host in the query") << "https://evil.example/?app.mirel.example" << kShare << refused;
        QTest::newRow("user info") << "https://user@app.mirel.example/" << kShare << refused;
        // The @ alone is enough to refuse the link, even with nothing before it. A check for a
        // non-empty user name would let this one through.
        QTest::newRow("empty user info") << "https://@app.mirel.example/" << kShare << refused;
        QTest::newRow("user and password") << "https://u:p@app.mirel.example/" << kShare << refused;
        // The link holds a single backslash, escaped here for C++. URL readers differ on whether
        // it ends the host, so one may see evil.example and another app.mirel.example; the link
        // must be refused whichever reading is used.
        QTest::newRow("backslash before @") << "https://evil.example\\@app.mirel.example/" << kShare << refused;
        QTest::newRow("port the share host lacks") << "https://app.mirel.example:8443/" << kShare << refused;
        // 443 is the default port of https, yet the link is refused: the port is compared as
        // written, and kShare names none.
        QTest::newRow("explicit 443") << "https://app.mirel.example:443/" << kShare << refused;
        QTest::newRow("port missing") << "https://app.mirel.example/share/a" << kShareWithPort << refused;
        QTest::newRow("other port") << "https://app.mirel.example:9443/" << kShareWithPort << refused;
        // An empty share host switches https links off altogether; it must not be taken as
        // matching any host.
        QTest::newRow("no share host") << "https://app.mirel.example/share/a" << QString() << refused;
        QTest::newRow("file") << "file:///etc/passwd" << kShare << refused;
        QTest::newRow("javascript") << "javascript:alert(1)" << kShare << refused;
        QTest::newRow("mirel, other host") << "mirel://other?code=1" << kShare << refused;
        QTest::newRow("mirel, callback with a path") << "mirel://oauth-callback/evil?code=1" << kShare << refused;
        QTest::newRow("mirel, callback with a port") << "mirel://oauth-callback:99?code=1" << kShare << refused;
        QTest::newRow("mirel, callback with a user") << "mirel://u@oauth-callback?code=1" << kShare << refused;
        QTest::newRow("mirel, no authority") << "mirel:oauth-callback?code=1" << kShare << refused;
        QTest::newRow("empty") << "" << kShare << refused;
        QTest::newRow("words") << "not a link" << kShare << refused;
        QTest::newRow("no scheme") << "app.mirel.example/share/a" << kShare << refused;
        QTest::newRow("leading space") << " mirelapp://x" << kShare << refused;
        // The start alone would pass as a mirelapp link, so control characters have to be looked
        // for in the whole text, not just in the scheme.
        QTest::newRow("newline inside") << "mirelapp://x\nmirelapp://y" << kShare << refused;
        QTest::newRow("NUL inside") << QStringLiteral("mirelapp://x") + QChar(0) << kShare << refused;

        // The head is 13 characters long, so the next row adds 2035 letters to reach 2048 and the
        // one after adds 2036 to reach 2049. Together they pin the limit as inclusive.
        const QString head = QStringLiteral("mirelapp://x/");
        QTest::newRow("2 KiB exactly") << head + QString(2048 - head.size(), 'a') << kShare << app;
        QTest::newRow("one byte over 2 KiB") << head + QString(2049 - head.size(), 'a') << kShare << refused;
        // Fewer than 2048 characters, more than 2048 bytes.
        QTest::newRow("over 2 KiB in UTF-8") << head + QString(1100, QChar(0xe9)) << kShare << refused;
    }

    void classify()
    {
        QFETCH(QString, link);
        QFETCH(QString, shareHost);
        QFETCH(LinkKind, kind);
        QCOMPARE(mirel::host::classifyLink(link, shareHost), kind);
    }

    void launchArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link"); // null: none
        QTest::newRow("none") << QStringList{"Mirel"} << QString();
        QTest::newRow("link") << QStringList{"Mirel", "mirelapp://x"} << "mirelapp://x";
        // The program name and both options are skipped and the first plain argument is taken; the
        // "b" after it is ignored.
        QTest::newRow("after options") << QStringList{"Mirel", "--verbose", "-v", "mirelapp://x", "b"} << "mirelapp://x";
        QTest::newRow("only options") << QStringList{"Mirel", "--x"} << QString();
    }

    void launchArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        const auto found = mirel::host::launchLinkArgument(arguments);
        // A null string marks "no link expected", so the test asks isNull. An empty but non-null
        // string would still mean that a link was expected.
        QCOMPARE(found.has_value(), !link.isNull());
        if (found)
            QCOMPARE(*found, link);
    }

    // Each kind reaches its own signal; neither the sign-in code nor a refused link is logged.
    void passLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<LinkKind>("kind");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("app link") << "https://app.mirel.example/share/SHARE-ID-9" << LinkKind::AppLink
                                  << "[Mirel] passed a link to the main engine";
        QTest::newRow("sign-in return") << "mirel://oauth-callback?code=SECRET-ONE-TIME-123"
                                        << LinkKind::SignInCallback
                                        << "[Mirel] passed a sign-in callback to the main engine";
        QTest::newRow("refused") << "file:///home/REFUSED-PATH-77" << LinkKind::Refused
                                 << "[Mirel] refused a link of an unknown kind";
    }

    void passLink()
    {
        QFETCH(QString, link);
        QFETCH(LinkKind, kind);
        QFETCH(QString, logLine);
        mirel::engine::LinkFacility links;
        // The spies must be in place before passLink runs, since a signal emitted earlier would
        // not be recorded.
        QSignalSpy appLinks(&links, &mirel::engine::LinkFacility::linkReceived);
        QSignalSpy signIns(&links, &mirel::engine::LinkFacility::signInCallbackReceived);

        mirel::test::LogCapture log;
        QCOMPARE(mirel::host::passLink(links, link, kShare), kind);
        log.stop();

        // The whole log is compared with one fixed line, so an extra line that quoted the link
        // would fail here as well.
        QCOMPARE(log.lines(), QStringList{logLine});
        // Both spies are checked for each kind, so a link that reached the wrong signal, or both
        // signals, is caught. For a refused link both counts are 0.
        QCOMPARE(appLinks.size(), kind == LinkKind::AppLink ? 1 : 0);
        QCOMPARE(signIns.size(), kind == LinkKind::SignInCallback ? 1 : 0);
        if (!appLinks.isEmpty())
            QCOMPARE(appLinks.first().first().toString(), link);
        if (!signIns.isEmpty())
            QCOMPARE(signIns.first().first().toString(), link);
    }

    // A configuration that does not load leaves no share host, with one warning that names nothing.
    void badConfigurationMeansNoShareHost()
    {
        qputenv("MIREL_SHARE_HOST", "not a host/BAD-VALUE-5");
        mirel::test::LogCapture log;
        const QString host = mirel::host::shareHostForLinks();
        log.stop();
        // The variable is removed before the checks, because a failing QVERIFY returns at once and
        // would leave the bad value for the tests that follow.
        qunsetenv("MIREL_SHARE_HOST");
        QVERIFY(host.isEmpty());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(!log.all().contains("BAD-VALUE"), qPrintable(log.all()));

        qputenv("MIREL_SHARE_HOST", "Links.Example:8443");
        // The host comes back in lower case with its port kept: "Links.Example:8443" becomes
        // "links.example:8443".
        QCOMPARE(mirel::host::shareHostForLinks(), QStringLiteral("links.example:8443"));
        qunsetenv("MIREL_SHARE_HOST");
    }
};

QTEST_GUILESS_MAIN(LinksTest)
#include "test_links.moc"

// Links through the whole host in one process: the launch link reaches the main engine's link
// facility before or right after its entry runs, and a link relayed by a later launch (the second
// copy's own code path) arrives on the facility's signals.
#include "engine/facilities/link_facility.h"
#include "engine/facilities/window_facility.h"
#include "host/app_delegate.h"
#include "support/log_capture.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::engine;
using namespace mirel::host;

namespace {

// What the main engine's entry sees on its link facility.
struct Seen {
    bool entryRan = false;
    // Stays nullopt if the entry finds no initial link, so a sign-in or refused launch can be told
    // from one that delivered an app link.
    std::optional<QString> initialLink;
    QStringList links;
    QStringList signIns;
};

EntryTable entriesRecording(Seen &seen)
{
    EntryTable entries;
    entries.add("main", [&seen](Engine &engine) {
        LinkFacility *links = engine.objects().find<PlatformFacilities>()->links.get();
        seen.entryRan = true;
        seen.initialLink = links->initialLink();
        // The connection names no receiver object and the lambda keeps a reference to seen, so
        // seen must outlive the engine. Both tests declare it before the inner block that holds
        // the delegate.
        QObject::connect(links, &LinkFacility::linkReceived, [&seen](const QString &l) { seen.links << l; });
        QObject::connect(links, &LinkFacility::signInCallbackReceived,
                         [&seen](const QString &l) { seen.signIns << l; });
    });
    // The other entries do nothing, so what lands in seen comes from the main engine alone.
    for (const char *name : {"trayPopoverMain", "recordingPillMain", "meetingDetectedPopupMain"})
        entries.add(name, [](Engine &) {});
    return entries;
}

} // namespace

class LaunchLinksTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    void cases()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("kind"); // "app", "sign-in" or "refused"
        QTest::newRow("app link") << "mirelapp://meeting/42" << "app";
        QTest::newRow("share link") << "https://app.mirel.example/share/SHARE-9" << "app";
        QTest::newRow("sign-in return") << "mirel://oauth-callback?code=SECRET-ONE-TIME-123" << "sign-in";
        QTest::newRow("refused") << "http://app.mirel.example/share/REFUSED-7" << "refused";
    }

private slots:
    void initTestCase()
    {
        qputenv("MIREL_INSTANCE_DIR", m_dir.path().toLocal8Bit());
        // The share link row expects app.mirel.example to be accepted with this variable unset; a
        // value from the caller's environment could change its outcome.
        qunsetenv("MIREL_SHARE_HOST");
    }

    void launchLink_data() { cases(); }
    void launchLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, kind);
        Seen seen;
        test::LogCapture log;
        {
            AppDelegate delegate(entriesRecording(seen));
            delegate.setLaunchLink(link);
            QVERIFY(delegate.applicationWillFinishLaunching());
            delegate.applicationDidFinishLaunching();
            // The entry runs from the event loop, not inside the launch calls. The link was set
            // before them, so it is already there when the entry reads initialLink.
            QVERIFY(!seen.entryRan);
            QTRY_VERIFY(seen.entryRan);
            // A sign-in return comes as a signal, which the entry catches only after it has
            // connected. This pass lets such a delivery arrive before the lists are compared.
            QCoreApplication::processEvents();

            QCOMPARE(seen.initialLink, kind == "app" ? std::optional(link) : std::nullopt);
            QCOMPARE(seen.signIns, kind == "sign-in" ? QStringList{link} : QStringList{});
            QCOMPARE(seen.links, QStringList{});
        }
        log.stop();
        QVERIFY2(!log.all().contains(link), qPrintable(log.all()));
    }

    void relayedLink_data() { cases(); }
    void relayedLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, kind);
        Seen seen;
        test::LogCapture log;
        {
            AppDelegate delegate(entriesRecording(seen));
            QVERIFY(delegate.applicationWillFinishLaunching());
            delegate.applicationDidFinishLaunching();
            QTRY_VERIFY(seen.entryRan);
            QCOMPARE(seen.initialLink, std::nullopt);

            // A later launch, as the second process runs it.
            SingleInstanceGuard second(m_dir.path());
            // The delegate already holds the instance in this folder, so claim returns false and
            // the link given to it goes to the first copy.
            QVERIFY(!second.claim(link));
            QTRY_VERIFY(log.all().contains("asked to show the main window"));
            // "passed a" is the common start of the app link and sign-in messages. Without this
            // wait the refused row would compare lists that are empty anyway, before the link had
            // been handled.
            QTRY_VERIFY(log.all().contains(kind == "refused" ? "refused a link" : "passed a"));
            QCOMPARE(seen.links, kind == "app" ? QStringList{link} : QStringList{});
            QCOMPARE(seen.signIns, kind == "sign-in" ? QStringList{link} : QStringList{});
        }
        log.stop();
        QVERIFY2(!log.all().contains(link), qPrintable(log.all()));
    }
};

QTEST_MAIN(LaunchLinksTest)
#include "test_launch_links.moc"

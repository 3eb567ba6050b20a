// Web links from the service and the online check of the meeting lists.

#include "support/await_task.h"
#include "data/services/recording/connectivity_monitor.h"
#include "support/fake_url_facility.h"
#include "presentation/meetings/meeting_links.h"

#include "engine/engine.h"
#include "engine/facilities/window_facility.h"

#include <QtTest>
#include <stdexcept>

using namespace mirel;

class MeetingLinksTest : public QObject {
    Q_OBJECT
private slots:
    void webLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://meet.example.com/abc-defg" << true;
        QTest::newRow("http with spaces around") << "  http://example.com/x  " << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme") << "zoommtg://zoom.us/join?confno=1" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("user info") << "https://user:secret@example.com/" << false;
        QTest::newRow("not an address") << "meet at noon" << false;
    }
    void webLinks()
    {
        QFETCH(QString, text);
        QFETCH(bool, opens);
        QCOMPARE(webLinkOf(text).has_value(), opens);

        engine::EntryTable entries;
        engine::Engine engine(QStringLiteral("links"), QStringLiteral("none"), entries);
        auto facilities = std::make_unique<engine::PlatformFacilities>();
        auto urls = std::make_unique<test::FakeUrlFacility>();
        auto *fake = urls.get();
        facilities->urls = std::move(urls);
        engine.objects().put(std::move(facilities));
        QCOMPARE(openWebLink(engine, text), opens);
        QCOMPARE(fake->opened.size(), opens ? 1 : 0);
    }

    void onlineCheck()
    {
        ConnectivityMonitor yes([]() -> QCoro::Task<bool> { co_return true; });
        QCOMPARE(test::await(yes.checkOnline()), true);
        ConnectivityMonitor failing([]() -> QCoro::Task<bool> {
            throw std::runtime_error("probe broke");
            co_return true;
        });
        QCOMPARE(test::await(failing.checkOnline()), false);
    }
};

QTEST_GUILESS_MAIN(MeetingLinksTest)
#include "test_meeting_links.moc"

// What the Today tab and the notifications page find in the demo service, read through the
// client's own API functions: sections longer than the cut at three, details for every listed
// item, momentum details, a live meeting that can be switched off so the next one shows, items
// leaving the lists once done or removed, and thirty notifications paged by twelve over several
// days.
#include "api_rig.h"
#include "data/datasource/remote/account_api.h"
#include "data/datasource/remote/meeting_api.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <set>

using namespace mirel;
using namespace mirel::test;

namespace {

const QDateTime kDemoStart(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);

QList<TodayDashboardItem> allItems(const TodayDashboardResponse &today)
{
    return today.yourNext + today.dependencies + today.watch + today.cosNoticed;
}

// One raw request with the demo's bearer; the status and the JSON body.
std::pair<int, Json> call(fake::FakeService &service, const QByteArray &method, const QString &path,
                          const QByteArray &body = {})
{
    QNetworkAccessManager network;
    QUrl url = service.baseUrl();
    url.setPath(path);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QByteArray("Bearer ") + fake::kDemoAccessToken);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = method == "GET" ? network.get(request) : network.sendCustomRequest(request, method, body);
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
        qFatal("no answer");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const Json json = Json::parse(reply->readAll().toStdString(), nullptr, false);
    delete reply;
    return {status, json};
}

QStringList meetingIds(const Json &body)
{
    QStringList out;
    for (const Json &m : body.value("meetings", Json::array()))
        out << QString::fromStdString(m.value("id", std::string()));
    return out;
}

} // namespace

class DemoTodayTest : public QObject {
    Q_OBJECT
private slots:
    void sectionsDetailsAndMomentum()
    {
        ApiRig rig(kDemoStart, kDemoStart);
        const std::optional<TodayDashboardResponse> today = await(getTodayDashboard(rig.api()));
        QVERIFY(today);
        QVERIFY(today->momentumBar);
        QVERIFY(today->yourNext.size() > 3); // "View more" has something to show
        for (const auto *section : {&today->yourNext, &today->dependencies, &today->watch, &today->cosNoticed})
            QVERIFY(!section->isEmpty());

        std::set<QString> uuids;
        for (const TodayDashboardItem &item : allItems(*today)) {
            QVERIFY(item.itemUuid);
            QVERIFY2(uuids.insert(*item.itemUuid).second, qPrintable(*item.itemUuid));
            const auto details = await(getTodayDashboardDetails(rig.api(), *item.itemUuid));
            QVERIFY(details);
            // The item's own details, not the fallback of an unknown id.
            QCOMPARE(details->itemUuid, item.itemUuid);
            QCOMPARE(details->title, item.title);
            QVERIFY(details->meetings && !details->meetings->isEmpty());
            QVERIFY(details->meetingsCount.value_or(0) >= 1);
        }

        const auto momentum = await(getMomentumDetails(rig.api()));
        QVERIFY(momentum);
        QVERIFY(momentum->momentumBar);
        QVERIFY(momentum->keyFocusArea && momentum->keyTopicsDiscussed);
        QVERIFY(momentum->weekStart && momentum->weekEnd);
    }

    // "done" and "removed" take the item out of whichever section held it; the rest stays.
    void doneAndRemovedItemsLeaveTheLists()
    {
        ApiRig rig(kDemoStart, kDemoStart);
        const auto before = await(getTodayDashboard(rig.api()));
        QVERIFY(before);
        const int count = int(allItems(*before).size());
        const QString fromYourNext = *before->yourNext.first().itemUuid;
        const QString fromWatch = *before->watch.first().itemUuid;

        QVERIFY(await(updateTodayDashboardItemStatus(rig.api(), fromYourNext, QStringLiteral("done"))));
        QVERIFY(await(updateTodayDashboardItemStatus(rig.api(), fromWatch, QStringLiteral("removed"))));
        // Already gone, and a status the service does not know.
        QVERIFY(!await(updateTodayDashboardItemStatus(rig.api(), fromYourNext, QStringLiteral("done"))));
        QVERIFY(!await(updateTodayDashboardItemStatus(rig.api(), *before->dependencies.first().itemUuid,
                                                      QStringLiteral("snoozed"))));

        const auto after = await(getTodayDashboard(rig.api()));
        QVERIFY(after);
        QCOMPARE(int(allItems(*after).size()), count - 2);
        for (const TodayDashboardItem &item : allItems(*after))
            QVERIFY(item.itemUuid != fromYourNext && item.itemUuid != fromWatch);
    }

    // Today shows the live meeting while there is one, else the next upcoming one.
    void liveMeetingSwitch()
    {
        ApiRig rig(kDemoStart, kDemoStart);
        QCOMPARE(meetingIds(call(rig.service, "GET", "/meetings/ongoing").second), QStringList({"demo-meeting-live"}));
        QCOMPARE(call(rig.service, "PUT", "/demo/live-meeting", R"({"ongoing":false})").first, 200);
        QVERIFY(call(rig.service, "GET", "/meetings/ongoing").second["meetings"].empty());
        QVERIFY(!await(requestUpcomingMeetingsPage(rig.api(), {}, 1, 1)).meetings.isEmpty());
        QCOMPARE(call(rig.service, "PUT", "/demo/live-meeting", R"({"ongoing":"no"})").first, 422);
        QVERIFY(call(rig.service, "GET", "/meetings/ongoing").second["meetings"].empty());
        QCOMPARE(call(rig.service, "PUT", "/demo/live-meeting", R"({"ongoing":true})").first, 200);
        QCOMPARE(meetingIds(call(rig.service, "GET", "/meetings/ongoing").second), QStringList({"demo-meeting-live"}));
    }

    // Pages of twelve: 12, 12, 6, then none; newest first, no row twice, over at least five
    // days ending just before the demo started.
    void notificationsPageOverSeveralDays()
    {
        ApiRig rig(kDemoStart, kDemoStart);
        QList<NotificationDo> rows;
        QList<int> sizes;
        for (int page = 1; page <= 4; ++page) {
            QList<NotificationDo> got;
            await(callNotificationsAwait(rig.api(), [&got](QList<NotificationDo> l) { got = std::move(l); }, page));
            sizes << int(got.size());
            rows += got;
        }
        QCOMPARE(sizes, QList<int>({12, 12, 6, 0}));

        std::set<QString> ids;
        std::set<QDate> days;
        QDateTime previous = kDemoStart;
        for (const NotificationDo &n : std::as_const(rows)) {
            QVERIFY(n.id && ids.insert(*n.id).second);
            const QDateTime at = QDateTime::fromString(n.timestamp.value_or(QString()), Qt::ISODate);
            QVERIFY2(at.isValid(), qPrintable(n.timestamp.value_or(QString())));
            QVERIFY(at < previous);
            previous = at;
            days.insert(at.toUTC().date());
        }
        QVERIFY(days.count(kDemoStart.date()) == 1);
        QVERIFY(days.count(kDemoStart.date().addDays(-1)) == 1);
        QVERIFY(days.size() >= 5);
    }
};

QTEST_MAIN(DemoTodayTest)
#include "test_demo_today.moc"

// The space files tab and the meeting files page: end to end against the demo service (browse,
// upload read back through /_fake/requests, the list refreshed, delete; cancelling a slow upload
// whose late success still reloads), the delete confirmation, the offline retry, the count
// texts, and the views drawn offscreen.
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/files/file_picker_service.h"
#include "fake_spaces_repository.h"
#include "presentation/spaces/meeting_files_page.h"
#include "presentation/spaces/meeting_files_bloc.h"
#include "presentation/spaces/space_detail_bloc.h"
#include "presentation/spaces/space_files_tab.h"
#include "scripted_file_panel.h"
#include "spaces_rig.h"
#include "support/kit_harness.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_scripts.h"

#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// Returns the event names in the order they were recorded, repeats kept, since
// cancelDuringSlowUpload() counts them. The cast is unchecked: it holds because PageParts builds
// its analytics on a LocalAnalyticsSink, and analytics on another sink must not be passed here.
QStringList eventNames(AppAnalytics &analytics)
{
    QStringList out;
    for (const AnalyticsRecord &r : static_cast<LocalAnalyticsSink &>(analytics.sink()).records())
        out << r.name;
    return out;
}

// A row without a "name" still yields an entry, an empty string, so the size of the result is the
// number of rows.
QStringList names(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows)
        out << row.toMap().value("name").toString();
    return out;
}

// Wraps a ready value as the task a confirmation must return. The answer is taken by value, so the
// coroutine keeps its own copy and does not depend on the caller's variable.
QCoro::Task<std::optional<bool>> answerNow(std::optional<bool> answer) { co_return answer; }

// What a files page needs besides its repository: a scripted picker, analytics, a clock, the
// confirmation (answering `confirm`) and the snack bars, each written to `said`.
struct PageParts {
    // The PDFs written by pdf() live here and are removed with the parts, so the parts must stay
    // alive while a zone may still read a file.
    QTemporaryDir dir;
    ManualClock clock;
    // The concrete sink type matters: eventNames() casts back to it.
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    // Owned by `picker`, which wraps it in the unique_ptr below; this raw pointer only lets a test
    // answer the panel. It must stay declared before `picker`, whose initializer uses it.
    ScriptedPanel *panel = new ScriptedPanel;
    FilePickerService picker{std::unique_ptr<FilePanel>(panel)};
    // Read when the question is asked, not when confirmation() is called. True stands for Delete,
    // false for Cancel and nullopt for a dismissed dialog.
    std::optional<bool> confirm = true;
    QStringList said; // confirmations asked and snack bars shown

    // The snack callback captures `this`, so the parts must not be moved and must outlive every
    // zone built from these deps. The tests get that by declaring the parts before the page
    // models.
    DocumentUploadZone::Deps zoneDeps()
    {
        return DocumentUploadZone::Deps{picker, analytics, clock, [this](const QString &t) { said << "snack " + t; }, {}, {}};
    }
    // Writes the question down before answering it, so a cancelled or dismissed question is
    // recorded too. Title and subtitle are joined with " | ", the form the `asked` column of
    // deleteConfirmation_data() expects.
    ConfirmDocumentDelete confirmation()
    {
        return [this](QString title, QString subtitle) {
            said << title + " | " + subtitle;
            return answerNow(confirm);
        };
    }
    // The QFile closes when it goes out of scope, so the bytes are on disk before the caller hands
    // the path to the panel. Writing the same name again replaces the file.
    QString pdf(const QString &name)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(fake::demoPdf());
        return f.fileName();
    }
    // "Browse Files" on `zone`, answered with a new PDF named `name`.
    void browse(DocumentUploadZone &zone, const QString &name)
    {
        zone.browse();
        // The panel has to be open before it can be answered. When a check in this helper fails it
        // returns from the helper only, so the calling test is marked as failed but still runs on.
        QTRY_VERIFY(panel->isOpen);
        panel->answer(pdf(name));
        QTRY_COMPARE(zone.face(), QString("chosen"));
    }
};

// Either page over the demo service, reached through the properties both share.
struct DemoRig : SpacesApiRig {
    // Declared before `page`, as `network` is, so that the page is destroyed first and its
    // callbacks never reach parts that are gone.
    PageParts parts;
    NetworkObserver network{connectivity};
    // Held as a plain QObject so one test body can drive either model; the helpers below reach it
    // by property and method name.
    std::unique_ptr<QObject> page;
    // Points into the model that `page` owns and is valid only as long as that model.
    DocumentUploadZone *zone = nullptr;
    QNetworkAccessManager http;

    DemoRig(const QString &kind, const QString &owner)
    {
        // The routes go in before a page is built, because the models start their first fetch on
        // construction.
        fake::installDemoRoutes(service);
        // The requests sent through `http` by requestLog() and put() carry no bearer token, so the
        // service is told to accept such requests, whatever they ask for.
        service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        if (kind == u"space") {
            // The typed pointer is needed just long enough to take the zone's address; `page` then
            // takes ownership. Any kind other than "space" builds the meeting page.
            auto *tab = new SpaceFilesTabModel(owner, SpaceFilesTabModel::Deps{spaces, parts.analytics, network,
                                                                               parts.zoneDeps(), parts.confirmation(),
                                                                               [this](const QString &t) {
                                                                                   parts.said << "offline " + t;
                                                                               }});
            zone = &tab->uploadZone();
            page.reset(tab);
        } else {
            auto *files = new MeetingFilesPageModel(owner, MeetingFilesPageModel::Deps{spaces, parts.analytics,
                                                                                      parts.zoneDeps(),
                                                                                      parts.confirmation(), {}});
            zone = &files->uploadZone();
            page.reset(files);
        }
    }
    // The property is looked up by name at run time, so a renamed property gives an empty string
    // here instead of a compile error.
    QString view() const { return page->property("view").toString(); }
    QStringList rows() const { return names(page->property("documents").toList()); }
    // Only starts the delete. The question, the request and the reload follow as asynchronous
    // work, so callers wait for the rows to change.
    void deleteRow(int index) { QMetaObject::invokeMethod(page.get(), "deleteDocument", Q_ARG(int, index)); }

    // The service's request log, read over HTTP as tools outside the process read it.
    nlohmann::json requestLog()
    {
        QNetworkReply *reply = http.get(QNetworkRequest(service.baseUrl().resolved(QUrl("/_fake/requests"))));
        // On a timeout the result is a null json value. Iterating it finds nothing, so the search
        // in uploadThenDelete() ends at end() and its check fails there.
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000))
            return {};
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return nlohmann::json::parse(body.toStdString());
    }
    // Waits for the reply, so a fault set this way is in force on the service before the test
    // takes its next step.
    void put(const QString &path, const QByteArray &body)
    {
        QNetworkRequest request(service.baseUrl().resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = http.put(request, body);
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        reply->deleteLater();
    }
};

} // namespace

// The first two tests run a page against the demo service through DemoRig; the others use
// FakeSpacesRepository and script its answers, failures and delays. Each run builds its own parts,
// so nothing carries over between tests or data rows. A plain QCOMPARE right after an action
// claims that the state changed at once, while the QTRY forms let the event loop run until it
// does; swapping one for the other changes what is tested.
class FilesPagesTest : public QObject {
    Q_OBJECT
private slots:
    // Browse, upload (one multipart request read back from the service), the list refreshed,
    // then a confirmed delete of the new document.
    void uploadThenDelete_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("fields"); // source_type, meeting_id, space_id
        QTest::addColumn<QString>("countText");  // after the upload
        QTest::addColumn<QString>("confirmed");
        // Relies on the demo data: this space starts without documents and demo-meeting-1 with
        // one. The count texts follow from one upload, 0 + 1 = 1 and 1 + 1 = 2; the space heading
        // keeps "FILES" even for one.
        QTest::newRow("empty space") << "space" << "demo-space-2" << QStringList{}
                                     << QStringList{"space", "", "demo-space-2"} << "1 FILES IN THIS SPACE"
                                     << "space_file_delete_confirm";
        QTest::newRow("meeting with a file")
            << "meeting" << "demo-meeting-1" << QStringList{"sync-agenda.pdf"}
            << QStringList{"meeting", "demo-meeting-1", ""} << "2 files in this meeting" << "meeting_file_delete_confirm";
    }
    void uploadThenDelete()
    {
        QFETCH(QString, kind);
        QFETCH(QString, owner);
        QFETCH(QStringList, before);
        QFETCH(QStringList, fields);
        QFETCH(QString, countText);
        QFETCH(QString, confirmed);
        DemoRig rig(kind, owner);
        // The first fetch goes over HTTP, so the view has to be awaited. An empty answer leads to
        // "upload", a filled one to "list".
        QTRY_COMPARE(rig.view(), before.isEmpty() ? QString("upload") : QString("list"));
        QCOMPARE(rig.rows(), before);
        QCOMPARE(rig.zone->showEmptyState(), before.isEmpty());

        rig.parts.browse(*rig.zone, "Board deck.pdf");
        QCOMPARE(rig.zone->fileName(), QString("Board deck.pdf"));
        QCOMPARE(rig.view(), before.isEmpty() ? QString("upload") : QString("list")); // the list stays under the card
        // Drops the requests made while loading, so the POST found in the log below can only come
        // from this upload.
        rig.service.clearRequests();
        rig.zone->upload();
        // Checked without waiting: the face changes inside upload(), before any reply can arrive.
        QCOMPARE(rig.zone->face(), QString("uploading"));
        // The demo service lists the new document first. FakeSpacesRepository puts it last, which
        // is why uploadKeepsThePlace() looks for it at the other end.
        QTRY_COMPARE(rig.rows(), QStringList{"Board deck.pdf"} + before);
        QCOMPARE(rig.view(), QString("list"));
        QCOMPARE(rig.zone->face(), QString("drop"));
        // The two models name their count line differently: the tab has "heading", the meeting
        // page "countText".
        QCOMPARE(rig.page->property(kind == u"space" ? "heading" : "countText").toString(), countText);

        const nlohmann::json log = rig.requestLog();
        const auto upload = std::find_if(log.begin(), log.end(), [](const nlohmann::json &r) {
            return r["method"] == "POST" && r["path"] == "/documents/";
        });
        // Must come before the iterator is dereferenced, as the log may hold no such POST.
        QVERIFY(upload != log.end());
        const nlohmann::json &sent = (*upload)["parts"];
        // Three text fields and then the file. The order is part of the check, since the parts are
        // read by index.
        QCOMPARE(sent.size(), size_t(4));
        QStringList got;
        // An id that does not apply is still sent, as an empty field. The space row gives
        // "source_type=space", "meeting_id=" and "space_id=demo-space-2".
        for (int i = 0; i < 3; ++i)
            got << QString::fromStdString(sent[i]["name"].get<std::string>()) + "="
                       + QString::fromStdString(sent[i]["text"].get<std::string>());
        QCOMPARE(got, (QStringList{"source_type=" + fields[0], "meeting_id=" + fields[1], "space_id=" + fields[2]}));
        QCOMPARE(QString::fromStdString(sent[3]["fileName"].get<std::string>()), QString("Board deck.pdf"));
        QCOMPARE(QString::fromStdString(sent[3]["contentType"].get<std::string>()), QString("application/pdf"));
        // pdf() wrote exactly demoPdf(), so an equal size shows that the file was not cut short on
        // the way.
        QCOMPARE(sent[3]["size"].get<qint64>(), qint64(fake::demoPdf().size()));

        // Row 0 is the file just uploaded, so once it is deleted the rows must equal `before`
        // again.
        rig.deleteRow(0);
        QTRY_COMPARE(rig.rows(), before);
        QVERIFY(rig.parts.said.last().contains("Board deck.pdf"));
        QVERIFY(eventNames(rig.parts.analytics).contains(confirmed));
    }

    // "Cancel" during a slow upload shows the kept list at once; the upload goes on and its late
    // success reloads the list with the new document.
    void cancelDuringSlowUpload()
    {
        DemoRig rig("space", "demo-space-1");
        // The list must have loaded before it is copied, or `before` would be empty and the later
        // comparisons would mean nothing.
        QTRY_COMPARE(rig.rows().size(), 2);
        const QStringList before = rig.rows();
        // Holds the upload back for 600 ms, so it is still under way when it is cancelled. The
        // delay has to be set before upload() sends the request.
        rig.put("/demo/faults/upload-delay", R"({"delay_ms":600})");
        rig.parts.browse(*rig.zone, "late.pdf");
        rig.zone->upload();
        QCOMPARE(rig.zone->face(), QString("uploading"));
        rig.zone->cancelUpload();
        // These checks do not run the event loop, so they show that cancelUpload() itself restores
        // the drop face and keeps the list, without help from a reply.
        QCOMPARE(rig.zone->face(), QString("drop"));
        QCOMPARE(rig.view(), QString("list"));
        QCOMPARE(rig.rows(), before);
        // Nothing in the test asks for a reload, so the new row can appear only through the late
        // success. The limit of 5000 ms leaves ample room for the 600 ms delay and the fetch after
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(rig.rows(), QStringList{"late.pdf"} + before, 5000);
        QCOMPARE(rig.zone->face(), QString("drop"));
        // filter() matches part of a name, so every event containing "space_file_upload" counts. A
        // further one for the late success would make it three.
        QCOMPARE(eventNames(rig.parts.analytics).filter("space_file_upload").size(), 2); // tap and cancel
    }

    // The delete runs only on "Delete"; the event is logged for any confirmed row, but a document
    // without an id is never sent.
    void deleteConfirmation_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("answer"); // 1 Delete, 0 Cancel, -1 dismissed
        QTest::addColumn<bool>("withId");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("sent");
        const QString spaceAsked = "Delete this space file? | This will remove a.pdf from space file. You can't undo this.";
        const QString meetingAsked = "Delete this meeting file? | Are you sure you want to delete \"a.pdf\"?";
        QTest::newRow("space, delete") << "space" << 1 << true << spaceAsked << true << true;
        QTest::newRow("space, cancel") << "space" << 0 << true << spaceAsked << false << false;
        QTest::newRow("space, dismissed") << "space" << -1 << true << spaceAsked << false << false;
        QTest::newRow("space, no id") << "space" << 1 << false << spaceAsked << true << false;
        QTest::newRow("meeting, delete") << "meeting" << 1 << true << meetingAsked << true << true;
        QTest::newRow("meeting, no id") << "meeting" << 1 << false << meetingAsked << true << false;
    }
    void deleteConfirmation()
    {
        QFETCH(QString, kind);
        QFETCH(int, answer);
        QFETCH(bool, withId);
        QFETCH(QString, asked);
        QFETCH(bool, logged);
        QFETCH(bool, sent);
        PageParts parts;
        // Maps the column to the dialog's answer: -1 becomes nullopt, 0 becomes false and 1
        // becomes true. The explicit optional keeps a Cancel distinct from a dismissal.
        parts.confirm = answer < 0 ? std::nullopt : std::optional<bool>(answer == 1);
        FakeSpacesRepository repo(parts.clock);
        repo.documents = FakeSpacesRepository::listOf({"a.pdf", "b.pdf"});
        // Only the first row loses its id, the one deleted below. This must happen before the page
        // is built, because the page loads its list on construction.
        if (!withId)
            repo.documents.documents[0].documentId.reset();
        FakeConnectivity connectivity;
        NetworkObserver network(connectivity);
        std::unique_ptr<QObject> page;
        if (kind == u"space")
            page = std::make_unique<SpaceFilesTabModel>(
                "s1", SpaceFilesTabModel::Deps{repo, parts.analytics, network, parts.zoneDeps(), parts.confirmation(), {}});
        else
            page = std::make_unique<MeetingFilesPageModel>(
                "m1", MeetingFilesPageModel::Deps{repo, parts.analytics, parts.zoneDeps(), parts.confirmation(), {}});
        // No wait is needed: without a scripted latency the fake repository's answer is already in
        // place when the constructor returns.
        QCOMPARE(page->property("view").toString(), QString("list"));
        repo.calls.clear();
        QMetaObject::invokeMethod(page.get(), "deleteDocument", Q_ARG(int, 0));
        // Compares the whole list, so a snack bar or a second question at this point would fail
        // the test as well.
        QTRY_COMPARE(parts.said, QStringList{asked});
        // The question is recorded before its answer is given, so work may still be queued at this
        // point. Without this pass the rows that expect no call could succeed merely by looking
        // too early.
        QCoreApplication::processEvents();
        QCOMPARE(eventNames(parts.analytics).contains(kind + "_file_delete_confirm"), logged);
        // The fake gives a document the id "doc-" plus its name, hence "doc-a.pdf" for row 0.
        QCOMPARE(repo.calls.filter("deleteDocument"), sent ? QStringList{"deleteDocument doc-a.pdf"} : QStringList{});
    }

    // Offline at load: the offline view; "Retry" while still offline only shows the snack bar,
    // once back online it loads again.
    void offlineRetry()
    {
        PageParts parts;
        FakeSpacesRepository repo(parts.clock);
        // The failing fetch and the offline state are scripted separately, and both have to be
        // undone before the second retry can succeed.
        repo.failures.insert("fetchDocumentsBySpaceId", "Network is unreachable");
        FakeConnectivity connectivity;
        connectivity.setOffline();
        NetworkObserver network(connectivity);
        QStringList offline;
        SpaceFilesTabModel tab("s1", {repo, parts.analytics, network, parts.zoneDeps(), parts.confirmation(),
                                      [&offline](const QString &t) { offline << t; }});
        QTRY_COMPARE(tab.view(), QString("offline"));
        tab.retry();
        QCOMPARE(offline, QStringList{"No internet, mirels are on standby. Try again."});
        // The single call is the load made on construction; the retry while offline never reached
        // the repository.
        QCOMPARE(repo.calls.size(), 1);
        connectivity.setOnline();
        repo.failures.clear();
        tab.retry();
        // The fake holds no documents by default, so a successful load ends in "upload" with the
        // empty state shown. The second call is this retry.
        QTRY_COMPARE(tab.view(), QString("upload"));
        QCOMPARE(repo.calls.size(), 2);
        QVERIFY(tab.uploadZone().showEmptyState());
    }

    // The meeting page's count line reads the answer's total; the tab's heading counts rows. A
    // failed fetch leaves the meeting page empty (no error view).
    void countTexts_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("meetingCount");
        QTest::addColumn<QString>("spaceHeading");
        QTest::newRow("0 files") << 0 << qint64(0) << "0 files in this meeting" << "0 FILES IN THIS SPACE";
        QTest::newRow("1 file") << 1 << qint64(1) << "1 file in this meeting" << "1 FILES IN THIS SPACE";
        QTest::newRow("2 files") << 2 << qint64(2) << "2 files in this meeting" << "2 FILES IN THIS SPACE";
        // The row that tells the two sources apart: one row with a total of 3 reads "3 files" on
        // the meeting page but "1 FILES" in the tab.
        QTest::newRow("total beyond the rows") << 1 << qint64(3) << "3 files in this meeting" << "1 FILES IN THIS SPACE";
    }
    void countTexts()
    {
        QFETCH(int, rows);
        QFETCH(qint64, total);
        QFETCH(QString, meetingCount);
        QFETCH(QString, spaceHeading);
        PageParts parts;
        FakeSpacesRepository repo(parts.clock);
        // mid(0, rows) takes the first `rows` names: none for 0, "a.pdf" for 1 and both for 2. The
        // total is then overwritten so that it can differ from the number of rows.
        repo.documents = FakeSpacesRepository::listOf(QStringList{"a.pdf", "b.pdf"}.mid(0, rows));
        repo.documents.total = total;
        FakeConnectivity connectivity;
        NetworkObserver network(connectivity);
        MeetingFilesPageModel page("m1", {repo, parts.analytics, parts.zoneDeps(), parts.confirmation(), {}});
        SpaceFilesTabModel tab("s1", {repo, parts.analytics, network, parts.zoneDeps(), parts.confirmation(), {}});
        QCOMPARE(page.countText(), meetingCount);
        QCOMPARE(tab.heading(), spaceHeading);
        // The view follows the rows, not the total.
        QCOMPARE(page.view(), rows ? QString("list") : QString("upload"));
        QCOMPARE(meetingFilesCountText(total), meetingCount);
    }

    // Loading, then a failure: the meeting page shows its placeholder, then nothing; a file
    // chosen while loading shows the chosen card alone.
    void meetingPageViews()
    {
        PageParts parts;
        FakeSpacesRepository repo(parts.clock);
        // The latency runs on the ManualClock, so the fetch stays pending until the clock is
        // advanced below, however long the test really takes.
        repo.latency.insert("fetchDocumentsByMeetingId", 100ms);
        repo.failures.insert("fetchDocumentsByMeetingId", "Server error");
        MeetingFilesPageModel page("m1", {repo, parts.analytics, parts.zoneDeps(), parts.confirmation(), {}});
        QCOMPARE(page.view(), QString("loading"));
        // Adds the event straight to the bloc, bypassing the picker. The fetch is still pending,
        // yet the view changes from "loading" to "upload" at once.
        page.bloc().add(MeetingDocumentFileSelectedForUpload{UploadFile{"x.pdf", "%PDF", QStringLiteral("application/pdf")}});
        QCOMPARE(page.view(), QString("upload"));
        QCOMPARE(page.uploadZone().face(), QString("chosen"));
        // Advancing by exactly the scripted 100 ms releases the failed answer.
        parts.clock.advance(100ms);
        // The failure takes over even with a file chosen: the view goes from "upload" to "none".
        // The count line is then empty instead of reading "0 files in this meeting".
        QTRY_COMPARE(page.view(), QString("none"));
        QCOMPARE(page.countText(), QString());
    }

    // The views offscreen: the zone's three faces (inset cards, "No files yet" without a button,
    // the space copy's 48-high buttons), the tab's heading and rows, the page's count line; a
    // row's swipe action asks for the confirmation. No QML warnings.
    void viewsOffscreen()
    {
        KitEngine kit(QStringLiteral("filesViews"), QSize(1000, 900));
        PageParts parts;
        FakeSpacesRepository repo(parts.clock);
        FakeConnectivity connectivity;
        NetworkObserver network(connectivity);
        SpaceFilesTabModel tab("s1", {repo, parts.analytics, network, parts.zoneDeps(), parts.confirmation(), {}});
        QQuickItem *tabView = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                         "SpaceFilesTab { width: 1000; height: 900 }",
                                         {{"model", QVariant::fromValue<QObject *>(&tab)}});
        QVERIFY2(tabView, qPrintable(kit.warnings()));
        QTRY_COMPARE(tab.view(), QString("upload"));
        // Rendering a frame brings layout and visibility up to date; sizes and positions read
        // before it could be stale. The same call precedes the later groups of checks for this
        // reason.
        kit.view()->grabWindow();
        QQuickItem *empty = findItem(tabView, "zoneNoFilesYet");
        QVERIFY(empty && empty->isVisible());
        // Accepts either form of "no button": never created, or created but hidden.
        QVERIFY(!findItem(empty, "emptyStateButton") || !findItem(empty, "emptyStateButton")->isVisible());
        QCOMPARE(findItem(tabView, "zoneDropRegion")->x(), 120.0);
        // "No files yet" stands 24 above the drop region's box, not against it.
        QCOMPARE(findItem(tabView, "zoneDropRegion")->mapToScene(QPointF(0, 0)).y()
                     - empty->mapToScene(QPointF(0, empty->height())).y(), 24.0);
        QVERIFY(findItem(tabView, "zoneBrowseButton")->height() >= 48);
        // With no rows the heading item exists but stays hidden.
        QVERIFY(!findItem(tabView, "spaceFilesHeading")->isVisible());

        // A file chosen: only the chosen card; uploading: only the uploading card.
        tab.bloc().add(SpaceDocumentFileSelectedForUpload{UploadFile{"Q3 plan.pdf", "%PDF", QStringLiteral("application/pdf")}});
        kit.view()->grabWindow();
        QCOMPARE(findItem(tabView, "zoneFileName")->property("text").toString(), QString("Q3 plan.pdf"));
        // These look for absence from the item tree, not for hidden items: while a file is chosen,
        // the drop face is not there at all.
        QVERIFY(!findItem(tabView, "zoneDropRegion"));
        QVERIFY(!findItem(tabView, "zoneNoFilesYet"));
        QVERIFY(findItem(tabView, "zoneUploadButton")->height() >= 48);
        // Keeps the upload pending on the manual clock, so the uploading card can be inspected
        // before advance() lets it finish.
        repo.latency.insert("uploadDocument", 100ms);
        // Emits the button's signal directly, so the QML handler runs without a simulated mouse
        // click.
        QMetaObject::invokeMethod(findItem(tabView, "zoneUploadButton"), "clicked");
        kit.view()->grabWindow();
        QVERIFY(findItem(tabView, "zoneUploadingText")->isVisible());
        QVERIFY(!findItem(tabView, "zoneChosenFace") && !findItem(tabView, "zoneDropFace"));
        parts.clock.advance(100ms);
        QTRY_COMPARE(tab.view(), QString("list"));
        kit.view()->grabWindow();
        QCOMPARE(findItem(tabView, "spaceFilesHeading")->property("text").toString(), QString("1 FILES IN THIS SPACE"));
        // The inner search narrows the outer one to a single row, because "documentName" occurs in
        // each of them.
        QCOMPARE(findItem(findItem(tabView, "spaceFileRow_0"), "documentName")->property("text").toString(),
                 QString("Q3 plan.pdf"));
        // The drop face is back, so this item exists again, but it is hidden now that the list has
        // a row.
        QVERIFY(!findItem(tabView, "zoneNoFilesYet")->isVisible());

        // Uses the same repository, which now holds the file uploaded through the tab; that is the
        // one file this page lists.
        MeetingFilesPageModel meeting("m1", {repo, parts.analytics, parts.zoneDeps(), parts.confirmation(), {}});
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                      "MeetingFilesPage { width: 1000; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&meeting)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        QTRY_COMPARE(meeting.view(), QString("list"));
        kit.view()->grabWindow();
        QCOMPARE(findItem(page, "meetingFilesTitle")->property("text").toString(), QString("Meeting Files"));
        QCOMPARE(findItem(page, "meetingFilesCount")->property("text").toString(), QString("1 file in this meeting"));
        // The counterpart of the 48-high check on the tab: the larger buttons belong to the space
        // copy alone.
        QVERIFY(findItem(page, "zoneBrowseButton")->height() < 48);
        // Emits the row's signal itself, so the swipe gesture is not exercised here, only what
        // follows from it.
        QMetaObject::invokeMethod(findItem(page, "meetingFileRow_0"), "deleteRequested");
        // A count of one also shows that the earlier upload left no snack bar in `said`.
        QTRY_COMPARE(parts.said.size(), 1);
        QVERIFY(parts.said.first().startsWith("Delete this meeting file?"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Scrolled down a long documents list, a file uploaded: the list stays where it was and the
    // rows on screen are the same items; the new file is the last row.
    void uploadKeepsThePlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("space files tab") << "space";
        QTest::newRow("meeting files page") << "meeting";
    }
    void uploadKeepsThePlace()
    {
        QFETCH(QString, kind);
        const bool space = kind == u"space";
        KitEngine kit(QStringLiteral("filesPlace"), QSize(600, 700));
        PageParts parts;
        FakeSpacesRepository repo(parts.clock);
        QStringList names;
        // Forty names give rows 0 to 39, so the uploaded file becomes row 40. The list has to be
        // much taller than the 700-high view for scrolling to matter.
        for (int i = 0; i < 40; ++i)
            names << QStringLiteral("Notes %1.pdf").arg(i);
        repo.documents = FakeSpacesRepository::listOf(names);
        FakeConnectivity connectivity;
        NetworkObserver network(connectivity);
        std::unique_ptr<QObject> model;
        QQuickItem *view = nullptr;
        if (space) {
            auto *tab = new SpaceFilesTabModel("s1", {repo, parts.analytics, network, parts.zoneDeps(), parts.confirmation(), {}});
            model.reset(tab);
            view = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\nSpaceFilesTab { width: 600; height: 700 }",
                              {{"model", QVariant::fromValue<QObject *>(tab)}});
        } else {
            auto *page = new MeetingFilesPageModel("m1", {repo, parts.analytics, parts.zoneDeps(), parts.confirmation(), {}});
            model.reset(page);
            view = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\nMeetingFilesPage { width: 600; height: 700 }",
                              {{"viewModel", QVariant::fromValue<QObject *>(page)}});
        }
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(model->property("view").toString(), QString("list"));
        const QString row = space ? QStringLiteral("spaceFileRow_") : QStringLiteral("meetingFileRow_");
        // The last row's presence shows that the list has been filled; row 20 is looked up only
        // after that.
        QTRY_VERIFY(findItem(view, row + "39"));
        kit.view()->grabWindow(); // laid out
        auto *flick = findItem(view, space ? "spaceFilesList" : "meetingFilesList");
        QQuickItem *shown = findItem(view, row + "20");
        // contentY is measured in the coordinates of the content item, so the row's origin is
        // mapped into that item. Setting it there puts the top of row 20 at the top of the
        // viewport.
        flick->setProperty("contentY", shown->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF()).y());
        const qreal place = flick->property("contentY").toReal();
        // Guards the test itself: near the top of the list, an unchanged position would prove
        // little.
        QVERIFY(place > 300);
        // A QPointer turns null when its item is destroyed, so a list that rebuilt its rows is
        // caught below without touching a dangling pointer.
        const QPointer<QQuickItem> kept(shown);

        const UploadFile file{"Q3 plan.pdf", "%PDF", QStringLiteral("application/pdf")};
        // The casts are valid because the same `space` flag decided which model was created above.
        if (space)
            static_cast<SpaceFilesTabModel *>(model.get())->bloc().add(SpaceDocumentFileSelectedForUpload{file});
        else
            static_cast<MeetingFilesPageModel *>(model.get())->bloc().add(MeetingDocumentFileSelectedForUpload{file});
        QTRY_VERIFY(findItem(view, "zoneUploadButton"));
        QMetaObject::invokeMethod(findItem(view, "zoneUploadButton"), "clicked");
        QTRY_VERIFY(findItem(view, row + "40"));
        QTRY_COMPARE(model->property("view").toString(), QString("list"));
        QCOMPARE(findItem(findItem(view, row + "40"), "documentName")->property("text").toString(), QString("Q3 plan.pdf"));
        // Compared exactly: the position must be the same value, not merely close to it.
        QCOMPARE(flick->property("contentY").toReal(), place);
        QVERIFY(kept);
        // Beyond surviving, the item must still be the one serving row 20, so the rows were
        // neither rebuilt nor shifted.
        QCOMPARE(findItem(view, row + "20"), kept.data());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Drags delivered to the window reach the zone through the QML DropArea: a file highlights
    // the drop area, dropping a PDF among other files chooses it, dropping only a text file shows
    // the red snack bar.
    void dropOnTheView_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("chosen"); // empty: none
        // The PDF comes second and has an upper-case extension, so neither its place in the drop
        // nor its letter case may matter.
        QTest::newRow("a PDF after a text file") << QStringList{"notes.txt", "Minutes.PDF"} << "Minutes.PDF";
        QTest::newRow("a text file") << QStringList{"notes.txt"} << "";
    }
    void dropOnTheView()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, chosen);
        KitEngine kit(QStringLiteral("filesDrop"), QSize(1000, 900));
        PageParts parts;
        FakeSpacesRepository repo(parts.clock);
        FakeConnectivity connectivity;
        NetworkObserver network(connectivity);
        SpaceFilesTabModel tab("s1", {repo, parts.analytics, network, parts.zoneDeps(), parts.confirmation(), {}});
        QQuickItem *view = kit.create("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                      "SpaceFilesTab { width: 1000; height: 900 }",
                                      {{"model", QVariant::fromValue<QObject *>(&tab)}});
        QVERIFY2(view, qPrintable(kit.warnings()));
        QTRY_COMPARE(tab.view(), QString("upload"));
        kit.view()->grabWindow();
        QList<QUrl> urls;
        // Real files are needed, because the zone reads the dropped URLs and the bytes are
        // compared at the end. Names ending in ".txt" get plain text, all others the demo PDF.
        for (const QString &name : files) {
            QFile f(parts.dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(name.endsWith(u".txt") ? QByteArray("text") : fake::demoPdf());
            urls << QUrl::fromLocalFile(f.fileName());
        }
        // The drag events keep only a pointer to this object, so it must outlive both of them.
        QMimeData mime;
        mime.setUrls(urls);
        QQuickItem *box = findItem(view, "zoneDropBox");
        // The centre of the drop box in scene coordinates, which serve as window coordinates
        // because the events are sent straight to the window.
        const QPointF at = box->mapToScene(QPointF(box->width() / 2, box->height() / 2));
        // The source offers a move as well, so the check for a copy below is a real choice. A move
        // would allow the source to remove the user's file.
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        // The enter event has to come first: it makes the DropArea the target that the later drop
        // is delivered to. sendEvent() returns after delivery, so the highlight is checked without
        // waiting.
        QCoreApplication::sendEvent(kit.view(), &enter);
        QVERIFY(tab.uploadZone().dragOver());
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(kit.view(), &drop);
        QVERIFY(!tab.uploadZone().dragOver());
        if (chosen.isEmpty()) {
            // The message must be the only entry, and the zone must stay on its drop face, so the
            // refused file leaves nothing chosen.
            QTRY_COMPARE(parts.said, QStringList{"snack Only PDF files are supported"});
            QCOMPARE(tab.uploadZone().face(), QString("drop"));
        } else {
            // The face is awaited because the dropped file may be read after the drop event has
            // returned.
            QTRY_COMPARE(tab.uploadZone().face(), QString("chosen"));
            QCOMPARE(tab.uploadZone().fileName(), chosen);
            QCOMPARE(tab.uploadZone().chosenFile()->bytes, fake::demoPdf());
        }
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// The test class is declared in this .cpp file, so the moc include that follows must stay: it
// supplies the meta-object through which Qt Test finds the slots.
QTEST_MAIN(FilesPagesTest)
#include "test_files_pages.moc"

// The document upload zone: which drags highlight it, which dropped item becomes the chosen PDF
// (on mime data fixtures over real files), the 5-second bound on reading an item, browsing
// through the picker, and what each copy tells its bloc and logs.
#include "ground/analytics/app_analytics.h"
#include "ground/files/file_picker_service.h"
#include "presentation/spaces/document_upload_zone.h"
#include "scripted_file_panel.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;
using Copy = DocumentUploadZone::Copy;

namespace {

// Events logged, each as "name k=v k=v".
QStringList eventLines(AppAnalytics &analytics)
{
    QStringList out;
    for (const AnalyticsRecord &r : static_cast<LocalAnalyticsSink &>(analytics.sink()).records()) {
        QString text = r.name;
        if (r.parameters) {
            for (auto it = r.parameters->begin(); it != r.parameters->end(); ++it)
                text += QStringLiteral(" %1=%2").arg(QString::fromStdString(it.key()),
                                                     QString::fromStdString(it.value().get<std::string>()));
        }
        out << text;
    }
    return out;
}

// A reader scripted per item (by file name of its URL): "hang" never answers, "throw" fails
// while reading, "refuse" cannot give the file; anything else answers a PDF of that name.
class ScriptedReader final : public DropItemReader {
public:
    QStringList asked;
    QCoro::Task<DroppedFile> read(DropItem item) override
    {
        const QString name = item.url.fileName();
        asked << name;
        if (name.startsWith(u"hang")) {
            QTimer never;
            never.setSingleShot(true);
            never.start(std::chrono::hours(1));
            co_await never;
        }
        if (name.startsWith(u"throw"))
            throw std::runtime_error("disk vanished");
        if (name.startsWith(u"refuse"))
            throw DropReaderError("no file behind the item");
        co_return DroppedFile{name, QByteArray("%PDF-1.4"), item.formats};
    }
};

// Stands in for the DropArea's drag event: the same property and method names.
class FakeDragEvent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList formats MEMBER formats)
    Q_PROPERTY(QList<QUrl> urls MEMBER urls)
    Q_PROPERTY(int supportedActions MEMBER supportedActions)
    Q_PROPERTY(bool accepted MEMBER accepted)
public:
    QStringList formats;
    QList<QUrl> urls;
    QHash<QString, QByteArray> data;
    int supportedActions = Qt::CopyAction | Qt::MoveAction;
    bool accepted = true;
    Qt::DropAction action = Qt::IgnoreAction;

    Q_INVOKABLE QByteArray getDataAsArrayBuffer(const QString &format) const { return data.value(format); }
    Q_INVOKABLE void accept(Qt::DropAction a)
    {
        action = a;
        accepted = true;
    }
};

struct ZoneRig {
    QTemporaryDir dir;
    ManualClock clock;
    AppAnalytics analytics{std::make_unique<LocalAnalyticsSink>()};
    ScriptedPanel *panel = new ScriptedPanel;
    FilePickerService picker{std::unique_ptr<FilePanel>(panel)};
    QStringList calls; // what reached the bloc and the snack bar, in order
    std::unique_ptr<DocumentUploadZone> zone;

    explicit ZoneRig(Copy copy = Copy::space, std::shared_ptr<DropItemReader> reader = {})
    {
        DocumentUploadZone::Bloc bloc;
        bloc.select = [this](UploadFile f) {
            calls << QStringLiteral("select %1 %2 %3").arg(f.name, QString::fromLatin1(f.bytes), f.mimeType.value_or("-"));
        };
        bloc.clear = [this] { calls << QStringLiteral("clear"); };
        bloc.upload = [this](QString id, UploadFile f) { calls << QStringLiteral("upload %1 %2").arg(id, f.name); };
        bloc.cancel = [this] { calls << QStringLiteral("cancel"); };
        DocumentUploadZone::Deps deps{picker, analytics, clock, [this](const QString &t) { calls << "snack " + t; }, {},
                                      reader ? reader : std::make_shared<FileDropItemReader>()};
        zone = std::make_unique<DocumentUploadZone>(copy, copy == Copy::space ? "space-1" : "meeting-1", bloc, deps);
    }

    QUrl file(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }
    void drop(std::shared_ptr<QMimeData> mime) { await(zone->drop(std::move(mime))); }
};

// A drag fixture: "files" become file URLs in the temporary folder (a name starting "gone" is
// not written), "data" a PDF offered without URL, "name" its suggested file name.
struct DragSpec {
    QStringList files = {};
    QByteArray pdfData = {};
    QString suggestedName = {};
    QStringList otherFormats = {};
};

std::shared_ptr<QMimeData> mimeOf(ZoneRig &rig, const DragSpec &spec)
{
    auto mime = std::make_shared<QMimeData>();
    QList<QUrl> urls;
    for (const QString &name : spec.files) {
        if (name.startsWith(u"gone"))
            urls << QUrl::fromLocalFile(rig.dir.filePath(name));
        else if (name.startsWith(u"http"))
            urls << QUrl(name);
        else
            urls << rig.file(name, name.endsWith(u".txt") ? QByteArray("plain text") : QByteArray("%PDF-") + name.toUtf8());
    }
    if (!urls.isEmpty())
        mime->setUrls(urls);
    if (!spec.pdfData.isEmpty())
        mime->setData(QStringLiteral("application/pdf"), spec.pdfData);
    if (!spec.suggestedName.isEmpty())
        mime->setData(QStringLiteral("application/x-kde-suggestedfilename"), spec.suggestedName.toUtf8());
    for (const QString &f : spec.otherFormats)
        mime->setData(f, "x");
    return mime;
}

} // namespace

Q_DECLARE_METATYPE(DragSpec)

class UploadZoneTest : public QObject {
    Q_OBJECT
private slots:
    // Any file highlights the zone while it hovers; the PDF test waits for the drop. The drag is
    // answered with the first of copy, move and link that it allows.
    void hover_data()
    {
        QTest::addColumn<DragSpec>("drag");
        QTest::addColumn<int>("supported");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<int>("action");
        const int all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QTest::newRow("a text file") << DragSpec{{"notes.txt"}} << all << true << int(Qt::CopyAction);
        QTest::newRow("move or link only") << DragSpec{{"a.pdf"}} << int(Qt::MoveAction | Qt::LinkAction) << true
                                           << int(Qt::MoveAction);
        QTest::newRow("no usable action") << DragSpec{{"a.pdf"}} << int(Qt::IgnoreAction) << true << int(Qt::IgnoreAction);
        QTest::newRow("pdf data") << DragSpec{{}, "%PDF-1.4"} << all << true << int(Qt::CopyAction);
        QTest::newRow("plain text, no file") << DragSpec{{}, {}, {}, {"text/plain"}} << all << false << int(Qt::IgnoreAction);
    }
    void hover()
    {
        QFETCH(DragSpec, drag);
        QFETCH(int, supported);
        QFETCH(bool, highlighted);
        QFETCH(int, action);
        ZoneRig rig;
        const auto mime = mimeOf(rig, drag);
        FakeDragEvent event;
        event.formats = mime->formats();
        event.urls = mime->urls();
        for (const QString &f : event.formats)
            event.data.insert(f, mime->data(f));
        event.supportedActions = supported;
        rig.zone->dragMoved(&event);
        QCOMPARE(rig.zone->dragOver(), highlighted);
        QCOMPARE(int(event.action), action);
        QCOMPARE(event.accepted, action != int(Qt::IgnoreAction));
        rig.zone->dragLeft();
        QVERIFY(!rig.zone->dragOver());
    }

    // The first PDF among the dropped items is chosen (by its type or by its name in any case);
    // without one the red snack bar says so and nothing is chosen.
    void dropEvaluation_data()
    {
        QTest::addColumn<DragSpec>("drag");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("debug"); // a debug line written on the way, if any
        const QString onlyPdf = "snack Only PDF files are supported";
        QTest::newRow("a text file") << DragSpec{{"notes.txt"}} << QStringList{onlyPdf} << QString();
        QTest::newRow("capital PDF name") << DragSpec{{"REPORT.PDF"}}
                                          << QStringList{"select REPORT.PDF %PDF-REPORT.PDF application/pdf"} << QString();
        QTest::newRow("nameless pdf data") << DragSpec{{}, "%PDF-1.7"}
                                           << QStringList{"select document.pdf %PDF-1.7 application/pdf"} << QString();
        QTest::newRow("pdf data with a suggested name")
            << DragSpec{{}, "%PDF-1.7", " Q3 plan.pdf "} << QStringList{"select Q3 plan.pdf %PDF-1.7 application/pdf"}
            << QString();
        QTest::newRow("two files, the first PDF chosen")
            << DragSpec{{"a.txt", "b.pdf", "c.pdf"}} << QStringList{"select b.pdf %PDF-b.pdf application/pdf"} << QString();
        QTest::newRow("a missing file is skipped")
            << DragSpec{{"gone.pdf", "real.pdf"}} << QStringList{"select real.pdf %PDF-real.pdf application/pdf"}
            << "Drop reader error: ";
        QTest::newRow("a remote link is no file") << DragSpec{{"https://example.com/a.pdf"}} << QStringList{onlyPdf}
                                                  << "Drop reader error: not a local file: https";
    }
    void dropEvaluation()
    {
        QFETCH(DragSpec, drag);
        QFETCH(QStringList, calls);
        QFETCH(QString, debug);
        ZoneRig rig;
        LogCapture log;
        rig.drop(mimeOf(rig, drag));
        log.stop();
        QCOMPARE(rig.calls, calls);
        const bool chosen = calls.first().startsWith(u"select");
        QCOMPARE(eventLines(rig.analytics),
                 chosen ? QStringList{"space_file_selected_for_upload platform=unknown space_id=space-1 source=drop"}
                        : QStringList{});
        if (!debug.isEmpty())
            QVERIFY2(log.all().contains(debug), qPrintable(log.all()));
    }

    // The drop event of the view reaches the same rules: a PDF among the files is chosen and the
    // drop is accepted as a copy.
    void dropEventFromTheView()
    {
        ZoneRig rig;
        FakeDragEvent event;
        event.urls = {rig.file("notes.txt", "text"), rig.file("Minutes.Pdf", "%PDF-m")};
        event.formats = {"text/uri-list", "text/plain"};
        rig.zone->dragMoved(&event);
        QVERIFY(rig.zone->dragOver());
        rig.zone->dropped(&event);
        QVERIFY(!rig.zone->dragOver());
        QCOMPARE(int(event.action), int(Qt::CopyAction));
        QTRY_COMPARE(rig.calls, QStringList{"select Minutes.Pdf %PDF-m application/pdf"});
    }

    // Each item's read is bounded to 5 seconds; a late, failing or refusing reader counts as no
    // PDF, with its debug line, and the next item is read.
    void readBound_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("debug");
        QTest::newRow("late") << "hang.pdf" << "Drop read timed out.";
        QTest::newRow("failing") << "throw.pdf" << "Drop read failed: disk vanished\n";
        QTest::newRow("refusing") << "refuse.pdf" << "Drop reader error: no file behind the item";
    }
    void readBound()
    {
        QFETCH(QString, first);
        QFETCH(QString, debug);
        auto reader = std::make_shared<ScriptedReader>();
        ZoneRig rig(Copy::meeting, reader);
        auto mime = std::make_shared<QMimeData>();
        mime->setUrls({QUrl::fromLocalFile("/x/" + first), QUrl::fromLocalFile("/x/second.pdf")});
        LogCapture log;
        bool done = false;
        [](DocumentUploadZone &zone, std::shared_ptr<QMimeData> m, bool &d) -> QCoro::Task<> {
            co_await zone.drop(std::move(m));
            d = true;
        }(*rig.zone, mime, done);
        QCoreApplication::processEvents();
        if (first.startsWith(u"hang")) {
            rig.clock.advance(4999ms);
            QCoreApplication::processEvents();
            QVERIFY(!done);
            QCOMPARE(reader->asked, QStringList{first});
            rig.clock.advance(1ms);
        }
        QTRY_VERIFY(done);
        log.stop();
        QCOMPARE(reader->asked, (QStringList{first, "second.pdf"}));
        QCOMPARE(rig.calls, QStringList{"select second.pdf %PDF-1.4 application/pdf"});
        QCOMPARE(eventLines(rig.analytics),
                 QStringList{"meeting_file_selected_for_upload platform=unknown meeting_id=meeting-1 source=drop"});
        QVERIFY2(log.all().contains(debug), qPrintable(log.all()));
    }

    // Browsing: a picked file is read whole and chosen as a PDF; a cancelled panel or a file that
    // cannot be read changes nothing.
    void browse_data()
    {
        QTest::addColumn<QString>("answer"); // "file", "cancel" or "missing"
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("picked") << "file" << QStringList{"select deck.pdf %PDF-deck application/pdf"};
        QTest::newRow("cancelled") << "cancel" << QStringList{};
        QTest::newRow("unreadable") << "missing" << QStringList{};
    }
    void browse()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, calls);
        ZoneRig rig;
        const QString path = answer == u"file" ? rig.file("deck.pdf", "%PDF-deck").toLocalFile()
                           : answer == u"missing" ? rig.dir.filePath("gone.pdf")
                                                  : QString();
        rig.zone->browse();
        QTRY_VERIFY(rig.panel->isOpen);
        rig.panel->answer(path);
        QTRY_VERIFY(!rig.picker.isBusy());
        QTest::qWait(50); // the read on the worker thread
        QCOMPARE(rig.calls, calls);
        QCOMPARE(eventLines(rig.analytics),
                 calls.isEmpty() ? QStringList{}
                                 : QStringList{"space_file_selected_for_upload platform=unknown space_id=space-1 source=browse"});
    }

    // The face follows the inputs; the buttons tell the bloc and log under the copy's names.
    void copies_data()
    {
        QTest::addColumn<int>("copy");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("idParameter");
        QTest::addColumn<int>("buttonHeight");
        QTest::newRow("space") << int(Copy::space) << "space_file_" << "space_id=space-1" << 48;
        QTest::newRow("meeting") << int(Copy::meeting) << "meeting_file_" << "meeting_id=meeting-1" << 0;
    }
    void copies()
    {
        QFETCH(int, copy);
        QFETCH(QString, prefix);
        QFETCH(QString, idParameter);
        QFETCH(int, buttonHeight);
        ZoneRig rig{Copy(copy)};
        const QString id = idParameter.section('=', 1);
        QCOMPARE(rig.zone->buttonMinimumHeight(), buttonHeight);
        QCOMPARE(rig.zone->face(), QString("drop"));
        rig.zone->upload(); // nothing chosen: inert
        QVERIFY(rig.calls.isEmpty());

        rig.zone->setInputs(false, UploadFile{"a.pdf", "%PDF", QStringLiteral("application/pdf")}, true);
        QCOMPARE(rig.zone->face(), QString("chosen"));
        QCOMPARE(rig.zone->fileName(), QString("a.pdf"));
        rig.zone->upload();
        rig.zone->clearFile();
        rig.zone->setInputs(true, std::nullopt, false);
        QCOMPARE(rig.zone->face(), QString("uploading"));
        rig.zone->cancelUpload();
        QCOMPARE(rig.calls, (QStringList{"upload " + id + " a.pdf", "clear", "cancel"}));
        const QString common = " platform=unknown " + idParameter;
        QCOMPARE(eventLines(rig.analytics), (QStringList{prefix + "upload_tap" + common, prefix + "selection_cleared" + common,
                                                         prefix + "upload_cancelled" + common}));
    }
};

QTEST_MAIN(UploadZoneTest)
#include "test_upload_zone.moc"

// The attach-file sheet's model over the fake service with a scripted open-file panel, and the
// picker's rule of one panel at a time.
#include "ground/files/file_picker_service.h"
#include "presentation/meetings/attach_file_dialog.h"
#include "scripted_file_panel.h"
#include "spaces_rig.h"
#include "support/await_task.h"
#include "support/kit_harness.h"
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_scripts.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QtTest>

#include <qcoro/qcorosignal.h>

using namespace mirel;
using mirel::test::await;
using fake::Answer;
using mirel::test::ScriptedPanel;

namespace {

struct Rig : test::SpacesApiRig {
    QTemporaryDir files;
    ScriptedPanel *panel = new ScriptedPanel;
    FilePickerService picker{std::unique_ptr<FilePanel>(panel)};
    QStringList log; // closes and toasts in order
    std::unique_ptr<AttachFileDialogModel> model;

    Rig()
    {
        AttachFileDialogHooks hooks;
        hooks.close = [this](bool uploaded) { log << QStringLiteral("close %1").arg(uploaded); };
        hooks.showToast = [this](const QString &text, std::chrono::milliseconds d) {
            log << QStringLiteral("toast %1 (%2 s)").arg(text).arg(d.count() / 1000);
        };
        hooks.dismissToast = [this] { log << QStringLiteral("dismiss"); };
        model = std::make_unique<AttachFileDialogModel>(picker, spaces, QStringLiteral("m 1/x"), std::move(hooks),
                                                        nullptr);
    }

    QString pdf(const QString &name, const QByteArray &bytes)
    {
        QFile f(files.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    // Browses and lets the panel answer `given`.
    void pick(const QString &given)
    {
        model->browse();
        QTRY_VERIFY(panel->isOpen);
        panel->answer(given);
        QTRY_VERIFY(!panel->isOpen);
        QCoreApplication::processEvents();
    }
};

} // namespace

class AttachFileDialogTest : public QObject {
    Q_OBJECT
private slots:
    // While a panel is up, another pick (of either kind) answers nothing at once and opens no
    // second panel; however the panel ends, the next pick opens a new one.
    void pickerOnePanelAtATime_data()
    {
        QTest::addColumn<QString>("given");
        QTest::newRow("picked") << "/tmp/a.pdf";
        QTest::newRow("cancelled") << "";
        QTest::newRow("failed") << "!";
    }
    void pickerOnePanelAtATime()
    {
        QFETCH(QString, given);
        auto *panel = new ScriptedPanel;
        FilePickerService picker(std::unique_ptr<FilePanel>{panel});
        std::optional<QString> first;
        bool firstDone = false;
        bool firstThrew = false;
        auto run = [&]() -> QCoro::Task<> {
            try {
                first = co_await picker.pickPdfOnce();
            } catch (const std::runtime_error &) {
                firstThrew = true;
            }
            firstDone = true;
        };
        QCoro::Task<> pending = run();
        QVERIFY(panel->isOpen && picker.isBusy());
        QCOMPARE(panel->opened.size(), 1);
        QCOMPARE(panel->opened.first().nameFilter(), QString("PDFs (*.pdf *.PDF)"));
        QCOMPARE(panel->folders.first(), QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
        QCOMPARE(panel->opened.first().mimeTypes, QStringList{"application/pdf"});

        QCOMPARE(await(picker.pickPdfOnce()), std::nullopt);
        QCOMPARE(await(picker.pickAudioOnce()), std::nullopt);
        QCOMPARE(panel->opened.size(), 1);

        panel->answer(given);
        QTRY_VERIFY(firstDone);
        QCOMPARE(firstThrew, given == "!");
        QCOMPARE(first, given.isEmpty() || given == "!" ? std::nullopt : std::optional<QString>(given));
        QVERIFY(!picker.isBusy());

        QCoro::Task<std::optional<QString>> next = picker.pickAudioOnce();
        QCOMPARE(panel->opened.size(), 2);
        QCOMPARE(panel->opened.last().nameFilter(), QString("Audio files (*.mp3 *.MP3 *.m4a *.M4A *.wav *.WAV)"));
        // The next panel opens where the last file was picked; a cancel or a failure keeps the folder.
        QCOMPARE(panel->folders.last(), given == "/tmp/a.pdf" ? QString("/tmp")
                                                              : QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
        panel->answer(QString());
        QCOMPARE(await(std::move(next)), std::nullopt);
        QCOMPARE(picker.folder(), panel->folders.last());
    }

    // Browsing reads the whole file as a PDF upload; a cancelled panel keeps what was chosen, a
    // second pick replaces it and the clear icon drops it.
    void pickCancelReplaceClear()
    {
        Rig rig;
        QSignalSpy changed(rig.model.get(), &AttachFileDialogModel::fileChanged);
        rig.pick(QString());
        QVERIFY(!rig.model->hasFile());

        const QByteArray bytes = fake::demoPdf() + QByteArray("\0tail", 5);
        rig.pick(rig.pdf(QStringLiteral("notes.pdf"), bytes));
        QVERIFY(rig.model->hasFile());
        QCOMPARE(rig.model->fileName(), QString("notes.pdf"));
        QCOMPARE(rig.model->selectedFile()->bytes, bytes);
        QCOMPARE(rig.model->selectedFile()->mimeType, std::optional<QString>("application/pdf"));

        rig.pick(QString());
        QCOMPARE(rig.model->fileName(), QString("notes.pdf"));
        rig.pick(rig.pdf(QStringLiteral("second.pdf"), "%PDF-1.4 two"));
        QCOMPARE(rig.model->fileName(), QString("second.pdf"));

        rig.model->clearFile();
        QVERIFY(!rig.model->hasFile());
        QCOMPARE(changed.size(), 3);
        QVERIFY(rig.log.isEmpty());
    }

    // "Cancel" closes with false; "Upload" without a file does nothing.
    void cancelAndUploadWithoutFile()
    {
        Rig rig;
        rig.model->upload();
        QCoreApplication::processEvents();
        QVERIFY(rig.log.isEmpty());
        QVERIFY(rig.service.requests().isEmpty());
        rig.model->cancel();
        QCOMPARE(rig.log, QStringList{"close 0"});
    }

    // The upload sends the file as a meeting document. Success: the lasting "uploading" toast is
    // dismissed, the sheet closes with true and "Upload done" shows. Failure: "Upload failed",
    // the sheet stays with the file kept and can upload again.
    void upload_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("log");
        const QStringList done{"toast File uploading ... (600 s)", "dismiss", "close 1", "toast Upload done (4 s)"};
        const QStringList failed{"toast File uploading ... (600 s)", "dismiss", "toast Upload failed (4 s)"};
        QTest::newRow("uploaded") << "200" << done;
        QTest::newRow("refused") << "500" << failed;
        QTest::newRow("offline") << "drop" << failed;
    }
    void upload()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, log);
        Rig rig;
        rig.service.on("POST", "/documents/",
                       answer == "drop" ? Answer::dropped()
                                        : Answer::json(R"({"document_id":"d1","filename":"a.pdf"})", answer.toInt()));
        rig.pick(rig.pdf(QStringLiteral("a.pdf"), "%PDF-1.4 body"));
        await(rig.model->uploadFile());

        QCOMPARE(rig.log, log);
        QVERIFY(!rig.model->isUploading());
        QVERIFY(rig.model->hasFile());
        QVERIFY(!rig.service.requests().isEmpty());
        const QList<fake::MultipartPart> parts = fake::multipartParts(rig.service.requests().first());
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0].body, QByteArray("meeting"));
        QCOMPARE(parts[1].body, QByteArray("m 1/x"));
        QCOMPARE(parts[2].body, QByteArray());
        QCOMPARE(parts[3].fileName, std::optional<QString>("a.pdf"));
        QCOMPARE(parts[3].body, QByteArray("%PDF-1.4 body"));

        if (answer != "200") {
            rig.log.clear();
            rig.service.clearAnswers();
            rig.service.on("POST", "/documents/", Answer::json(R"({"document_id":"d2"})"));
            await(rig.model->uploadFile());
            QCOMPARE(rig.log.last(), QString("toast Upload done (4 s)"));
        }
    }

    // While the upload is in flight, "Cancel", the clear icon, "Upload" and "Browse" change
    // nothing; the answer then ends it as usual.
    void inertWhileUploading()
    {
        using namespace std::chrono_literals;
        Rig rig;
        Answer slow = Answer::json(R"({"document_id":"d1"})");
        slow.delay = 300ms;
        rig.service.on("POST", "/documents/", slow);
        rig.pick(rig.pdf(QStringLiteral("a.pdf"), "%PDF"));
        QSignalSpy uploading(rig.model.get(), &AttachFileDialogModel::uploadingChanged);
        rig.model->upload();
        QVERIFY(rig.model->isUploading());

        rig.model->cancel();
        rig.model->clearFile();
        rig.model->upload();
        QVERIFY(rig.model->hasFile());
        QCOMPARE(rig.log, QStringList{"toast File uploading ... (600 s)"});

        QTRY_VERIFY(!rig.model->isUploading());
        QCOMPARE(uploading.size(), 2);
        QCOMPARE(rig.service.requests().size(), 1);
        QCOMPARE(rig.log.mid(1), (QStringList{"dismiss", "close 1", "toast Upload done (4 s)"}));
    }

    // Drawn: while the upload runs, the progress circle (24, stroke 2.5, in the app's progress
    // colour) stands where "Upload" was.
    void uploadingShowsTheProgressCircle()
    {
        using namespace std::chrono_literals;
        Rig rig;
        Answer slow = Answer::json(R"({"document_id":"d1"})");
        slow.delay = 2s;
        rig.service.on("POST", "/documents/", slow);
        rig.pick(rig.pdf(QStringLiteral("notes.pdf"), "%PDF"));
        test::KitEngine kit(QStringLiteral("attachUploading"), QSize(440, 420));
        QQuickItem *dialog = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                        "AttachFileDialog { width: 400 }",
                                        {{"model", QVariant::fromValue<QObject *>(rig.model.get())}});
        QVERIFY2(dialog, qPrintable(kit.warnings()));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        QQuickItem *progress = test::findItem(dialog, "uploadProgress");
        QVERIFY(progress && !progress->isVisible());
        rig.model->upload();
        QTRY_VERIFY(progress->isVisible());
        QVERIFY(!test::findItem(dialog, "uploadButton")->isVisible());
        QCOMPARE(progress->width(), 24.0);
        QCOMPARE(progress->property("strokeWidth").toReal(), 2.5);
        QCOMPARE(progress->property("color").value<QColor>(), QColor(0xFF15272D));
        QTest::qWait(400); // the arc grown
        if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
            kit.view()->grabWindow().save(grab + "/attach_file_uploading.png");
        QTRY_VERIFY(!rig.model->isUploading());
        QCOMPARE(kit.warnings(), QString());
    }

    // A sheet closed during the upload takes the lasting toast away but neither closes again
    // nor shows the outcome.
    void closedDuringUpload()
    {
        using namespace std::chrono_literals;
        Rig rig;
        Answer slow = Answer::json(R"({"document_id":"d1"})");
        slow.delay = 200ms;
        rig.service.on("POST", "/documents/", slow);
        rig.pick(rig.pdf(QStringLiteral("a.pdf"), "%PDF"));
        rig.model->upload();
        rig.model->markClosed();
        QTRY_COMPARE(rig.log, (QStringList{"toast File uploading ... (600 s)", "dismiss"}));
        QTest::qWait(50);
        QCOMPARE(rig.log.size(), 2);
    }
};

QTEST_MAIN(AttachFileDialogTest)
#include "test_attach_file_dialog.moc"

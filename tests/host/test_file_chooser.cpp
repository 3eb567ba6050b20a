// The open-file dialog: the host's file chooser (QFileDialog; offscreen there is no desktop
// dialog, so Qt's widget dialog in its detail view) answers the chosen file or nothing, and the
// app's file picker goes through an engine's file chooser when it has one (the folder, the
// filter, the answer, also one given at once).
#include "engine/engine.h"
#include "engine/facilities/file_chooser_facility.h"
#include "ground/files/file_picker_service.h"
#include "host/file_chooser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace mirel;

namespace {

QFileDialog *shownChooser()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// A chooser that records what it was asked and answers `answer`, at once or when told.
struct ScriptedChooser : engine::FileChooserFacility {
    QStringList asked; // "filter | folder"
    bool atOnce = true;
    QString answer;
    std::function<void(const QString &)> pending;
    void openOne(const QString &, const QString &nameFilter, const QString &folder, QWindow *,
                 std::function<void(const QString &)> done) override
    {
        asked << nameFilter + " | " + folder;
        if (atOnce)
            done(answer);
        else
            pending = std::move(done);
    }
};

template <typename T>
std::optional<T> run(QCoro::Task<T> task, std::function<void()> meanwhile = {})
{
    std::optional<T> out;
    bool finished = false;
    auto wrapper = [&]() -> QCoro::Task<> {
        out = co_await std::move(task);
        finished = true;
    };
    auto started = wrapper();
    if (meanwhile)
        meanwhile();
    if (!QTest::qWaitFor([&] { return finished; }, 5000))
        qFatal("the pick did not end");
    return out;
}

} // namespace

class FileChooserTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        for (const char *name : {"notes.pdf", "song.mp3"}) {
            QFile f(m_dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
    }

    // The host's dialog: in the given folder, one existing file, the filter, the detail view;
    // a pick answers its path, a cancel empty text.
    void hostDialogAnswersThePickOrNothing_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("picked") << true;
        QTest::newRow("cancelled") << false;
    }
    void hostDialogAnswersThePickOrNothing()
    {
        QFETCH(bool, accept);
        auto chooser = host::makeFileChooser();
        QStringList answers;
        chooser->openOne("Open", "PDFs (*.pdf *.PDF)", m_dir.path(), nullptr,
                         [&](const QString &path) { answers << path; });
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownChooser()));
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(m_dir.path()).canonicalPath());
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->viewMode(), QFileDialog::Detail);
        QCOMPARE(dialog->nameFilters(), QStringList{"PDFs (*.pdf *.PDF)"});
        if (accept) {
            dialog->selectFile(m_dir.filePath("notes.pdf"));
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->reject();
        }
        QTRY_COMPARE(answers.size(), 1);
        QCOMPARE(answers.first(), accept ? m_dir.filePath("notes.pdf") : QString());
        QTRY_VERIFY(!shownChooser());
    }

    // The picker of an engine that has a chooser asks it, in the picker's folder, with the
    // group's filter; its answer (at once or later) or its cancel come back.
    void pickerGoesThroughTheEnginesChooser()
    {
        engine::Engine bare(QStringLiteral("files"), QStringLiteral("none"), engine::EntryTable{});
        auto *chooser = static_cast<ScriptedChooser *>(
            bare.objects().put<engine::FileChooserFacility>(std::make_unique<ScriptedChooser>()));
        FilePickerService &picker = FilePickerService::of(bare);
        const QString home = picker.folder();

        chooser->answer = m_dir.filePath("song.mp3");
        QCOMPARE(run(picker.pickAudioOnce()).value(), std::optional<QString>(m_dir.filePath("song.mp3")));
        QCOMPARE(chooser->asked.last(), "Audio files (*.mp3 *.MP3 *.m4a *.M4A *.wav *.WAV) | " + home);
        QVERIFY(!picker.isBusy());

        chooser->atOnce = false;
        const auto cancelled = run(picker.pickPdfOnce(), [&] {
            QVERIFY(picker.isBusy());
            QVERIFY(chooser->pending);
            chooser->pending(QString());
        });
        QCOMPARE(cancelled.value(), std::optional<QString>());
        QCOMPARE(chooser->asked.last(), "PDFs (*.pdf *.PDF) | " + m_dir.path());
        QVERIFY(!picker.isBusy());
    }

    // Through the real chooser: the picker's answer is the file picked in the dialog.
    void pickerWithTheHostDialog()
    {
        engine::Engine bare(QStringLiteral("files"), QStringLiteral("none"), engine::EntryTable{});
        bare.objects().put<engine::FileChooserFacility>(host::makeFileChooser());
        FilePickerService &picker = FilePickerService::of(bare);
        const auto picked = run(picker.pickPdfOnce(), [&] {
            QFileDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = shownChooser()));
            dialog->setDirectory(m_dir.path());
            dialog->selectFile(m_dir.filePath("notes.pdf"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QCOMPARE(picked.value(), std::optional<QString>(m_dir.filePath("notes.pdf")));
    }
};

QTEST_MAIN(FileChooserTest)
#include "test_file_chooser.moc"

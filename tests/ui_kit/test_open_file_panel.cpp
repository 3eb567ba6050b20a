// The open-file panel of an engine without a desktop file chooser (a FileDialog in its window):
// every request is answered, and asking again and again leaves nothing running behind.
#include "engine/engine.h"
#include "ground/files/file_picker_service.h"
#include "presentation/ui_kit/icons.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace mirel;

namespace {

// Threads of this process with the given name (Qt names a thread after its class).
int threadsNamed(const QByteArray &name)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

QObject *openPanel(QObject *root)
{
    for (QObject *child : root->findChildren<QObject *>(Qt::FindDirectChildrenOnly))
        if (QByteArray(child->metaObject()->className()).startsWith("OpenFilePanel"))
            return child;
    return nullptr;
}

} // namespace

class TestOpenFilePanel : public QObject {
    Q_OBJECT
private slots:
    void cancelledAgainAndAgain();
};

void TestOpenFilePanel::cancelledAgainAndAgain()
{
    engine::EntryTable entries;
    engine::Engine engine(QStringLiteral("files"), QStringLiteral("none"), entries);
    installIconProvider(*engine.qmlEngine());
    QQuickView view(engine.qmlEngine(), nullptr);
    engine.setView(&view);
    QVERIFY(engine.attachRoot(QUrl(QStringLiteral("qrc:/Mirel/qml/ui_kit/SvgIcon.qml")),
                              {{"name", QStringLiteral("ic_paste_link")}, {"size", 40}}));
    view.resize(480, 640);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QmlFilePanel panel(engine);
    const int before = threadsNamed("FileInfoThread");
    QObject *first = nullptr;
    for (int round = 0; round < 4; ++round) {
        auto request = panel.openOne(FileTypeGroup::pdfs(), QDir::tempPath());
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = openPanel(engine.rootObject())) != nullptr);
        if (!first)
            first = dialog;
        QCOMPARE(dialog, first); // the same panel, opened again
        QTRY_VERIFY(dialog->property("visible").toBool());
        QMetaObject::invokeMethod(dialog, "reject");
        QCOMPARE(test::await(std::move(request)), std::optional<QString>());
    }
    // A panel made per request left its folder model's thread behind each time.
    QVERIFY2(threadsNamed("FileInfoThread") - before <= 1, qPrintable(QString::number(threadsNamed("FileInfoThread"))));
    QVERIFY2(engine.qmlWarnings().isEmpty(), qPrintable(engine.qmlWarnings().value(0).toString()));
}

QTEST_MAIN(TestOpenFilePanel)
#include "test_open_file_panel.moc"

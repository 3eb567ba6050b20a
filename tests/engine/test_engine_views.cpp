// An engine's root in a plain Qt Quick window (how the floating panels show theirs): the engine
// makes its QML engine only when the root is attached, the root fills the window and follows its
// size, and a root that cannot be made is reported (false, and a warning) instead of shown.
#include "engine/engine.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel::engine;

namespace {

QUrl writeQml(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return QUrl::fromLocalFile(file.fileName());
}

} // namespace

class EngineViewsTest : public QObject {
    Q_OBJECT
private slots:
    void rootMadeWhenAttached()
    {
        QTemporaryDir dir;
        const QUrl url = writeQml(dir, "Root.qml", "import QtQuick\nRectangle { property string label }\n");
        EntryTable entries;
        Engine engine("panel", "none", entries);
        auto *window = new QQuickWindow;
        window->resize(200, 100);
        engine.setView(window);
        QVERIFY(!engine.hasQmlEngine());
        QVERIFY(!engine.rootObject());

        QVERIFY(engine.attachRoot(url, {{"label", "hello"}}));
        QVERIFY(engine.hasQmlEngine());
        auto *root = qobject_cast<QQuickItem *>(engine.rootObject());
        QVERIFY(root);
        QCOMPARE(root->property("label").toString(), "hello");
        QCOMPARE(root->parentItem(), window->contentItem());
        QCOMPARE(root->size(), QSizeF(200, 100));
        window->resize(240, 130);
        QCOMPARE(root->size(), QSizeF(240, 130));
        QVERIFY(engine.qmlWarnings().isEmpty());
    } // the engine deletes its window, the root with it, then its QML engine

    void rootThatCannotBeMade_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing file") << QByteArray() << "No such file";
        QTest::newRow("not an item") << QByteArray("import QtQml\nQtObject {}\n") << "not a Qt Quick item";
        QTest::newRow("broken") << QByteArray("import QtQuick\nItem { width: }\n") << "Expected token";
    }

    void rootThatCannotBeMade()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QUrl url = text.isEmpty() ? QUrl::fromLocalFile(dir.filePath("Missing.qml"))
                                        : writeQml(dir, "Root.qml", text);
        EntryTable entries;
        Engine engine("panel", "none", entries);
        QStringList reported;
        engine.setFrameworkErrorHook([&](const QQmlError &e) { reported << e.toString(); });
        QQuickWindow window;
        engine.setView(&window);
        QVERIFY(!engine.attachRoot(url));
        QVERIFY(!engine.rootObject());
        QVERIFY(window.contentItem()->childItems().isEmpty());
        QVERIFY2(!reported.isEmpty() && reported.join('\n').contains(error, Qt::CaseInsensitive),
                 qPrintable(reported.join('\n')));
        QCOMPARE(engine.qmlWarnings().size(), reported.size());
    }
};

QTEST_MAIN(EngineViewsTest)
#include "test_engine_views.moc"

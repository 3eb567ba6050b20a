// What the app gives back once its window is put away: when it runs, and that the engines' types
// and the images of closed pages, no longer in use, are really let go.
#include "host/memory_trim.h"

#include "engine/engine.h"
#include "support/heap_in_use.h"
#include "support/manual_clock.h"

#include <QDebug>
#include <QFile>
#include <QJSValue>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <malloc.h>
#include <memory>

using namespace mirel;
using namespace std::chrono_literals;

namespace {
// Draws a plain square for any id and counts what it was asked for.
class CountingImages : public QQuickImageProvider {
public:
    CountingImages() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &) override
    {
        asked << id;
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::darkCyan);
        if (size)
            *size = image.size();
        return image;
    }
    QStringList asked;
};

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}
} // namespace

class TestMemoryTrim : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Types come from the files as they are now, not from compiled copies on disk.
        qputenv("QML_DISABLE_DISK_CACHE", "1");
    }

    void runsOnceTheWindowStaysHidden_data()
    {
        // Steps: "h" hide, "s" show, a number: seconds passing. The trims counted after them.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("trims");
        QTest::newRow("shown all along") << QStringList{"60"} << 0;
        QTest::newRow("hidden for the delay") << QStringList{"h", "5"} << 1;
        QTest::newRow("hidden, shown again before the delay") << QStringList{"h", "4", "s", "60"} << 0;
        QTest::newRow("once per hiding") << QStringList{"h", "600"} << 1;
        QTest::newRow("hidden twice") << QStringList{"h", "6", "s", "1", "h", "6"} << 2;
        QTest::newRow("shown and hidden within the delay") << QStringList{"h", "3", "s", "h", "3", "s", "h", "4"} << 0;
    }

    void runsOnceTheWindowStaysHidden()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, trims);
        test::ManualClock clock;
        QWindow window;
        window.resize(100, 100);
        window.show();
        host::MemoryTrim trim(&window, clock, [] { return QList<engine::Engine *>{}; });
        for (const QString &step : steps) {
            if (step == QLatin1String("h"))
                window.hide();
            else if (step == QLatin1String("s"))
                window.show();
            else
                clock.advance(std::chrono::seconds(step.toInt()));
        }
        QCOMPARE(trim.trims(), trims);
    }

    void collectsOnceABurstOfFramesHoldsStill_data()
    {
        // Steps: "fN" N frames drawn at once, a number: milliseconds passing. The collections
        // of the window's own engine counted after them.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("collections");
        QTest::newRow("a burst, then still") << QStringList{"f20", "500"} << 1;
        QTest::newRow("a burst, not yet still") << QStringList{"f20", "499"} << 0;
        QTest::newRow("a burst going on") << QStringList{"f10", "400", "f10", "400", "f10", "400"} << 0;
        QTest::newRow("a burst with short pauses, then still") << QStringList{"f10", "400", "f10", "600"} << 1;
        QTest::newRow("once per stillness") << QStringList{"f30", "5000"} << 1;
        QTest::newRow("two bursts") << QStringList{"f20", "600", "f25", "600"} << 2;
        QTest::newRow("a frame now and then (a ticking clock)")
            << QStringList{"f1", "1000", "f1", "1000", "f1", "1000", "f1", "1000", "f1", "1000",
                           "f1", "1000", "f1", "1000", "f1", "1000", "f1", "1000", "f1", "1000",
                           "f1", "1000", "f1", "1000", "f1", "1000", "f1", "1000", "f1", "1000",
                           "f1", "1000", "f1", "1000", "f1", "1000", "f1", "1000", "f1", "1000",
                           "f1", "1000"}
            << 0;
        QTest::newRow("too few frames") << QStringList{"f19", "600"} << 0;
    }

    void collectsOnceABurstOfFramesHoldsStill()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, collections);
        engine::EntryTable entries;
        engine::Engine own(QStringLiteral("main"), QStringLiteral("none"), entries);
        engine::Engine other(QStringLiteral("pill"), QStringLiteral("none"), entries);
        (void)own.qmlEngine(); // an engine that has made its QML engine
        test::ManualClock clock;
        QWindow window;
        host::MemoryTrim trim(&window, clock, [&] { return QList<engine::Engine *>{&own, &other}; });
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1Char('f'))) {
                for (int i = 0; i < step.mid(1).toInt(); ++i)
                    trim.frameDrawn();
            } else {
                clock.advance(std::chrono::milliseconds(step.toInt()));
            }
        }
        QCOMPARE(trim.stillCollections(), collections);
        QCOMPARE(trim.trims(), 0);
    }

    void aBurstsGarbageIsCollectedOnceTheWindowHoldsStill()
    {
        // A real window's frames, and garbage of the window's own engine: an object only a
        // dropped script value held goes once the window has held still after the burst.
        engine::EntryTable entries;
        engine::Engine engine(QStringLiteral("main"), QStringLiteral("none"), entries);
        test::ManualClock clock;
        QQuickWindow window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        host::MemoryTrim trim(&window, clock, [&engine] { return QList<engine::Engine *>{&engine}; });

        QPointer<QObject> dropped;
        {
            QJSValue value = engine.qmlEngine()->newQObject(new QObject);
            dropped = value.toQObject();
        }
        QVERIFY(dropped);
        int frames = 0;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
        while (frames < host::MemoryTrim::kBurstFrames) {
            const int before = frames;
            window.update();
            QVERIFY(QTest::qWaitFor([&] { return frames > before; }, 2000));
        }
        QCOMPARE(trim.stillCollections(), 0);
        clock.advance(host::MemoryTrim::kStill);
        QCOMPARE(trim.stillCollections(), 1);
        QTRY_VERIFY(!dropped);
    }

    void typesNoLongerInUseAreLetGo()
    {
        // Pages made of many types, opened and closed: their types stay in the engine's cache
        // until it is trimmed. A type read again after the trim is read from its file anew.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray page = "import QtQuick\nItem {\n";
        for (int i = 0; i < 120; ++i) {
            QByteArray type = "import QtQuick\nRectangle {\n";
            for (int p = 0; p < 30; ++p)
                type += "    property int p" + QByteArray::number(p) + ": " + QByteArray::number(i * p) + "\n"
                        "    function f" + QByteArray::number(p) + "(x) { return x * " + QByteArray::number(p) + " + p" + QByteArray::number(p) + " }\n";
            type += "}\n";
            QVERIFY(writeFile(dir.filePath(QStringLiteral("Part%1.qml").arg(i)), type));
            page += "    Part" + QByteArray::number(i) + " {}\n";
        }
        page += "}\n";
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Page.qml")), page));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Label.qml")), "import QtQuick\nItem { property string said: \"before\" }\n"));

        engine::EntryTable entries;
        engine::Engine engine(QStringLiteral("main"), QStringLiteral("none"), entries);
        test::ManualClock clock;
        QWindow window;
        window.resize(100, 100);
        window.show();
        host::MemoryTrim trim(&window, clock, [&engine] { return QList<engine::Engine *>{&engine}; });

        const auto openAndClose = [&](const QString &file) {
            QQmlComponent component(engine.qmlEngine(), QUrl::fromLocalFile(dir.filePath(file)));
            std::unique_ptr<QObject> object(component.create());
            return object ? object->property("said").toString() + QLatin1Char('.') : component.errorString();
        };
        QCOMPARE(openAndClose(QStringLiteral("Label.qml")), QStringLiteral("before."));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Label.qml")), "import QtQuick\nItem { property string said: \"after\" }\n"));
        // Cached: the type as first read.
        QCOMPARE(openAndClose(QStringLiteral("Label.qml")), QStringLiteral("before."));
        openAndClose(QStringLiteral("Page.qml"));
        malloc_trim(0);
        const qint64 before = test::heapInUse();

        window.hide();
        clock.advance(host::MemoryTrim::kDelay);
        QCOMPARE(trim.trims(), 1);
        QTRY_COMPARE(openAndClose(QStringLiteral("Label.qml")), QStringLiteral("after."));
        const qint64 freed = before - test::heapInUse();
        std::printf("memory trim: %lld KiB of 120 closed types given back\n", freed / 1024);
        QVERIFY2(freed > 512 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(freed / 1024)));
    }

    void imagesOfClosedPagesAreLetGo()
    {
        // Qt Quick keeps the images of closed pages in case they show again. Once the window is
        // put away they are let go (asked for anew when they show again); what the window still
        // shows keeps its image.
        engine::EntryTable entries;
        engine::Engine engine(QStringLiteral("main"), QStringLiteral("none"), entries);
        auto *images = new CountingImages; // the QML engine owns it
        engine.qmlEngine()->addImageProvider(QStringLiteral("counted"), images);
        test::ManualClock clock;
        QQuickWindow window;
        window.resize(100, 100);
        window.show();
        host::MemoryTrim trim(&window, clock, [&engine] { return QList<engine::Engine *>{&engine}; });

        const auto image = [&](const char *id) {
            QQmlComponent component(engine.qmlEngine());
            component.setData(QByteArray("import QtQuick\nImage { source: \"image://counted/") + id + "\" }\n", QUrl());
            std::unique_ptr<QObject> item(component.create());
            if (!item || item->property("status").toInt() != 1 /* Image.Ready */)
                qWarning() << "image not ready:" << component.errorString();
            return item;
        };
        const std::unique_ptr<QObject> shown = image("shown");
        image("closed");
        image("closed");
        QCOMPARE(images->asked, (QStringList{"shown", "closed"})); // kept while the window shows

        window.hide();
        clock.advance(host::MemoryTrim::kDelay);
        QCOMPARE(trim.trims(), 1);
        QTest::qWait(0); // the second half of a trim runs on the next turn of the event loop
        image("closed");
        image("shown");
        QCOMPARE(images->asked, (QStringList{"shown", "closed", "closed"}));
    }
};

QTEST_MAIN(TestMemoryTrim)
#include "test_memory_trim.moc"

// The overlay layer every engine root carries: entries drawn above the content, newest on top;
// each answering once, by value, dismissal, barrier tap or Escape as it allows; engines apart.
#include "presentation/ui_kit/overlay_host.h"
#include "support/kit_harness.h"

#include <QFile>
#include <QQuickView>
#include <QWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using test::KitEngine;

namespace {

// A frame that draws its entry as a named box over the window, with a barrier that reports taps.
QUrl testFrame(QTemporaryDir &dir)
{
    // The name is fixed, so each call rewrites the same file in the test's directory. The frame
    // takes its object name from the entry's properties, which is how frameNamed tells several
    // entries apart.
    const QString path = dir.filePath(QStringLiteral("TestFrame.qml"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("import QtQuick\n"
                   "Item {\n"
                   "  required property QtObject entry\n"
                   "  objectName: entry ? \"frame_\" + entry.properties.name : \"\"\n"
                   "  MouseArea { anchors.fill: parent; onClicked: entry.barrierTapped() }\n"
                   "}\n");
    return QUrl::fromLocalFile(path);
}

using test::findItem;

// Gives null while no such frame is drawn, which the tests use both to wait for a frame and to see
// that it has gone.
QQuickItem *frameNamed(KitEngine &kit, const QString &name)
{
    return findItem(kit.root(), QStringLiteral("frame_") + name);
}

} // namespace

class TestOverlayHost : public QObject {
    Q_OBJECT
private slots:
    void drawnAndAnsweredOnce_data();
    void drawnAndAnsweredOnce();
    void escapeSkipsPassiveEntries();
    void keysComeBackOnceTheEntryLeaves_data();
    void keysComeBackOnceTheEntryLeaves();
    void enginesApart();
    void sheetDragRule_data();
    void sheetDragRule();

private:
    // Lives as long as the test object, so the QML file outlasts the engine that each test creates
    // and drops.
    QTemporaryDir m_dir;
};

void TestOverlayHost::drawnAndAnsweredOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("barrierDismissible");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QVariant>("expected"); // invalid: dismissed

    // Closing with a value and dismissing are tried with barrierDismissible off, to show that the
    // flag holds back only the barrier tap and Escape.
    QTest::newRow("value") << "close" << false << true << QVariant(42);
    QTest::newRow("dismiss") << "dismiss" << false << true << QVariant();
    QTest::newRow("barrier tap, dismissible") << "tap" << true << true << QVariant();
    // With closes false the expected value isn't looked at; the test ends the entry itself.
    QTest::newRow("barrier tap, not dismissible") << "tap" << false << false << QVariant();
    QTest::newRow("escape, dismissible") << "escape" << true << true << QVariant();
    QTest::newRow("escape, not dismissible") << "escape" << false << false << QVariant();
}

void TestOverlayHost::drawnAndAnsweredOnce()
{
    QFETCH(QString, how);
    QFETCH(bool, barrierDismissible);
    QFETCH(bool, closes);
    QFETCH(QVariant, expected);

    KitEngine kit(QStringLiteral("overlays"));
    auto &host = OverlayHost::of(kit.engine());
    OverlayOptions options;
    options.barrierDismissible = barrierDismissible;
    OverlayEntry *entry = host.insert(QStringLiteral("test"), testFrame(m_dir), {{"name", "one"}}, options);
    QTRY_VERIFY(frameNamed(kit, "one"));
    // The frame covers the whole window, so the tap at (10, 10) lands on its barrier.
    QCOMPARE(frameNamed(kit, "one")->size(), QSizeF(kit.view()->size()));

    int answers = 0;
    // The outer optional says whether the wait has ended, the inner one whether there was a value.
    // A dismissal therefore leaves `got` set but holding an empty optional, which a single
    // optional couldn't tell from no answer yet.
    std::optional<std::optional<QVariant>> got;
    // The answer is followed in two ways, by signal and by co_await. The counter catches a second
    // answer, which the awaited result alone would not show.
    connect(entry, &OverlayEntry::finishedWith, this, [&answers] { ++answers; });
    [](OverlayEntry *e, std::optional<std::optional<QVariant>> *out) -> QCoro::Task<> {
        *out = co_await e->answer();
    }(entry, &got);

    if (how == "close")
        entry->close(42);
    else if (how == "dismiss")
        entry->dismiss();
    else if (how == "tap")
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, QPoint(10, 10));
    else {
        // The window is made active first, so that the key press meets a window that has the
        // focus.
        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        QTest::keyClick(kit.view(), Qt::Key_Escape);
    }

    if (!closes) {
        // The count is 0 already, so a retrying check would pass at once. The fixed wait gives a
        // wrongly accepted tap or key time to show.
        QTest::qWait(50);
        QCOMPARE(answers, 0);
        QVERIFY(frameNamed(kit, "one"));
        // The refused tap or key must leave the entry usable: the first close still answers, and
        // the second changes nothing.
        entry->close(1);
        entry->close(2);
        QCOMPARE(answers, 1);
        return;
    }
    // No waiting here: each way of closing has to answer before its call returns.
    QCOMPARE(answers, 1);
    QVERIFY(got.has_value());
    QCOMPARE(got->has_value(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(**got, expected);
    entry->close(7); // a second answer is ignored
    QCOMPARE(answers, 1);
    // The host drops the entry from its list at once, while the drawn frame may take some turns of
    // the event loop to go, hence the retry below.
    QVERIFY(host.entries().isEmpty());
    QTRY_VERIFY(!frameNamed(kit, "one"));
}

// The toast is inserted last and so lies on top, yet Escape has to pass it by and reach the dialog
// beneath.
void TestOverlayHost::escapeSkipsPassiveEntries()
{
    KitEngine kit(QStringLiteral("overlays"));
    auto &host = OverlayHost::of(kit.engine());
    OverlayOptions dialog;
    dialog.barrierDismissible = true;
    OverlayOptions passive;
    // This is what makes the entry passive: with modal off it's drawn like the others but takes no
    // part in Escape.
    passive.modal = false;
    OverlayEntry *below = host.insert(QStringLiteral("dialog"), testFrame(m_dir), {{"name", "dialog"}}, dialog);
    OverlayEntry *toast = host.insert(QStringLiteral("toast"), testFrame(m_dir), {{"name", "toast"}}, passive);
    QTRY_VERIFY(frameNamed(kit, "toast"));

    kit.view()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(kit.view()));
    QTest::keyClick(kit.view(), Qt::Key_Escape);
    QTRY_VERIFY(below->isFinished() || !host.entries().contains(below));
    QVERIFY(host.entries().contains(toast));
    QVERIFY(!host.escape()); // nothing modal left
}

void TestOverlayHost::keysComeBackOnceTheEntryLeaves_data()
{
    QTest::addColumn<bool>("activeWhenItCame");
    QTest::newRow("window active") << true;
    // A click that brings the window back can open a sheet before the window is active again.
    QTest::newRow("another window active when it came") << false;
}

void TestOverlayHost::keysComeBackOnceTheEntryLeaves()
{
    QFETCH(bool, activeWhenItCame);
    KitEngine kit(QStringLiteral("overlays"));
    // Stands for the page's control that had the keys before the entry came, and has to have them
    // again at the end.
    QQuickItem *keys = kit.create("Item { objectName: \"keysHere\"; width: 100; height: 100 }");
    QVERIFY2(keys, qPrintable(kit.warnings()));
    kit.view()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(kit.view()));
    keys->forceActiveFocus();
    QCOMPARE(kit.view()->activeFocusItem(), keys);

    // Declared outside the branch so that, once shown, the second window stays open until the test
    // ends.
    QWindow other;
    other.resize(50, 50);
    if (!activeWhenItCame) {
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Makes sure the case is real: if the view were still active here, this row would only
        // repeat the first.
        QVERIFY(!kit.view()->isActive());
    }
    auto &host = OverlayHost::of(kit.engine());
    // In the second row the entry arrives while the view is inactive, yet the same item has to get
    // the keys back.
    OverlayEntry *entry = host.insert(QStringLiteral("dialog"), testFrame(m_dir), {{"name", "dialog"}}, OverlayOptions{});
    QTRY_VERIFY(frameNamed(kit, "dialog"));
    // The entry's control takes the keys, as a click on its button does.
    if (!activeWhenItCame) {
        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
    }
    // Takes the keys away from `keys` for certain. Without this step the last comparison could
    // pass merely because the focus had never moved.
    frameNamed(kit, "dialog")->forceActiveFocus();
    QCOMPARE(kit.view()->activeFocusItem(), frameNamed(kit, "dialog"));
    entry->close(1);
    QTRY_VERIFY(!frameNamed(kit, "dialog"));
    // Checked without a retry, so the keys must be back by the time the frame has gone.
    QCOMPARE(kit.view()->activeFocusItem(), keys);
}

void TestOverlayHost::enginesApart()
{
    test::KitEngines kits;
    OverlayHost::of(kits.first.engine()).insert(QStringLiteral("test"), testFrame(m_dir), {{"name", "a"}});
    QTRY_VERIFY(frameNamed(kits.first, "a"));
    QVERIFY(OverlayHost::of(kits.second.engine()).entries().isEmpty());
    QVERIFY(!frameNamed(kits.second, "a"));
    // The same call with two engines gives two hosts, so an entry in one can't turn up in the
    // other's list.
    QVERIFY(&OverlayHost::of(kits.first.engine()) != &OverlayHost::of(kits.second.engine()));
}

void TestOverlayHost::sheetDragRule_data()
{
    QTest::addColumn<qreal>("offset");
    QTest::addColumn<qreal>("velocity");
    QTest::addColumn<bool>("dismisses");
    // A 400 pt sheet.
    QTest::newRow("short pull") << 150.0 << 0.0 << false;
    // Half of 400 is 200, so 201 is just past it and 150 in the row above falls short. With no
    // velocity the distance alone decides.
    QTest::newRow("past half") << 201.0 << 0.0 << true;
    // A positive velocity points down. At 900 it dismisses after a pull of only 20.
    QTest::newRow("flung down") << 20.0 << 900.0 << true;
    // Velocity also wins the other way: 300 is past half, but a fling of -900 keeps the sheet.
    QTest::newRow("past half but flung back up") << 300.0 << -900.0 << false;
}

void TestOverlayHost::sheetDragRule()
{
    QFETCH(qreal, offset);
    QFETCH(qreal, velocity);
    QFETCH(bool, dismisses);
    // Called on the class with plain numbers, so the rule is tested without an engine, a window or
    // a real drag.
    QCOMPARE(OverlayHost::sheetDragDismisses(offset, 400, velocity), dismisses);
}

QTEST_MAIN(TestOverlayHost)
#include "test_overlay_host.moc"

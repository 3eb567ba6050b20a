// The dropdown menu on an anchor: its fallback placement, and both ways of showing it (through
// the navigator, or as a plain overlay entry without one), each answering a row or nothing.
#include "presentation/navigation/global_members.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/common_dropdown.h"
#include "support/kit_harness.h"
#include "support/log_capture.h"

#include <QQuickView>
#include <QtTest>
#include <memory>

using namespace mirel;
using test::KitEngine;
using test::centreOf;

namespace {

// Shared between a test and the coroutine that waits for the menu. A count of 0 means the menu is
// still open; a count of 1 with an empty value means it closed without a row.
struct Captured {
    int count = 0;
    std::optional<QVariant> value;
};

// Starts waiting on the task at once and hands back the result slot, so the test can go on to
// click and type while the menu is open.
std::shared_ptr<Captured> capture(QCoro::Task<std::optional<QVariant>> task)
{
    auto out = std::make_shared<Captured>();
    // The task and the slot are parameters, not captures: parameters are kept in the coroutine
    // frame, while captures would sit in the temporary lambda, which is gone after this statement
    // even if the coroutine is still suspended.
    [](QCoro::Task<std::optional<QVariant>> t, std::shared_ptr<Captured> o) -> QCoro::Task<> {
        o->value = co_await std::move(t);
        // Counted only after the value is stored, so a test that sees count 1 can read the value.
        ++o->count;
    }(std::move(task), out);
    return out;
}

QList<CommonMenuItem> items()
{
    // The order matters, because the tests look rows up by index: row0 is "rename", row1 is the
    // one whose value is a map and not a string.
    return {{QStringLiteral("rename"), QStringLiteral("Rename")},
            {QVariantMap{{QStringLiteral("id"), 7}}, QStringLiteral("Share")},
            {QStringLiteral("delete"), QStringLiteral("Delete")}};
}

// Compared as a piece of the captured log, so it has to match the logged text exactly; its
// presence tells which of the two ways was taken.
const char *kFallbackLine = "[common_dropdown] Using overlay-entry fallback (no navigator)";

} // namespace

class TestDropdown : public QObject {
    Q_OBJECT
private slots:
    void fallbackPlacement_data();
    void fallbackPlacement();
    void popupPlacement_data();
    void popupPlacement();
    void answersRowOrNothing_data();
    void answersRowOrNothing();
    void nothingToAnchorOn();
};

void TestDropdown::fallbackPlacement_data()
{
    QTest::addColumn<QRectF>("anchor");
    QTest::addColumn<QSizeF>("overlay");
    QTest::addColumn<int>("count");
    QTest::addColumn<QRectF>("expected");

    // The top is the anchor's bottom plus a gap of 4: 40 + 30 + 4 = 74. Ten rows would be higher
    // than 320, so the height stops there.
    QTest::newRow("10 items: capped at 320") << QRectF(20, 40, 100, 30) << QSizeF(800, 900) << 10 << QRectF(20, 74, 220, 320);
    QTest::newRow("3 items: 168") << QRectF(20, 40, 100, 30) << QSizeF(800, 900) << 3 << QRectF(20, 74, 220, 168);
    // Starting at 380, a menu 220 wide would pass the right edge, so its left becomes 400 - 220 -
    // 8 = 172.
    QTest::newRow("near the right edge of 400") << QRectF(380, 40, 20, 30) << QSizeF(400, 900) << 3 << QRectF(172, 74, 220, 168);
    // The anchor starts at 2, inside the margin of 8, so the menu's left is raised to 8.
    QTest::newRow("left of the margin") << QRectF(2, 40, 20, 30) << QSizeF(400, 900) << 3 << QRectF(8, 74, 220, 168);
    // 500 + 4 + 168 = 672 > 600 - 8: above the anchor, 460 - 168 - 4.
    QTest::newRow("no room below: above") << QRectF(20, 460, 100, 40) << QSizeF(800, 600) << 3 << QRectF(20, 288, 220, 168);
    // The limit itself still counts as fitting: 420 + 4 + 168 = 592, which is exactly 600 - 8.
    QTest::newRow("just fits below") << QRectF(20, 380, 100, 40) << QSizeF(800, 600) << 3 << QRectF(20, 424, 220, 168);
    // Below would end at 100 + 4 + 320 = 424, and above would start at 60 - 320 - 4 = -264, so the
    // top is held at 8.
    QTest::newRow("room neither way: kept inside") << QRectF(20, 60, 100, 40) << QSizeF(800, 300) << 10 << QRectF(20, 8, 220, 320);
}

void TestDropdown::fallbackPlacement()
{
    QFETCH(QRectF, anchor);
    QFETCH(QSizeF, overlay);
    QFETCH(int, count);
    QFETCH(QRectF, expected);
    QCOMPARE(dropdownFallbackPlacement(anchor, overlay, count), expected);
}

void TestDropdown::popupPlacement_data()
{
    QTest::addColumn<QRectF>("anchor");
    QTest::addColumn<QRectF>("expected");
    // An overlay of 800×600, a menu of 168×160.
    QTest::newRow("at the anchor's top left") << QRectF(20, 40, 100, 30) << QRectF(20, 40, 168, 160);
    // The anchor has 600 to its left and 100 to its right, so the menu lines up with the anchor's
    // right edge: 700 - 168 = 532.
    QTest::newRow("nearer the right edge: ends at its right") << QRectF(600, 40, 100, 30) << QRectF(532, 40, 168, 160);
    // Starting at 560 the menu would end at 720, so its top moves up to 600 - 160 - 8 = 432.
    QTest::newRow("low: kept 8 inside") << QRectF(20, 560, 100, 30) << QRectF(20, 432, 168, 160);
}

void TestDropdown::popupPlacement()
{
    QFETCH(QRectF, anchor);
    QFETCH(QRectF, expected);
    // The last two members are distances from the overlay's right and bottom edges, not
    // coordinates. For the first row they are 800 - 120 = 680 and 600 - 70 = 530.
    const RelativeRect position{anchor.left(), anchor.top(), 800 - anchor.right(), 600 - anchor.bottom()};
    QCOMPARE(popupMenuPlacement(position, QSizeF(800, 600), QSizeF(168, 160)), expected);
}

void TestDropdown::answersRowOrNothing_data()
{
    QTest::addColumn<bool>("navigator");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariant>("expected"); // invalid: nothing

    // The same four endings run on both ways of showing the menu, eight rows in all, so the caller
    // gets the same answer whichever way is taken.
    for (bool navigator : {false, true}) {
        const char *path = navigator ? "navigator" : "fallback";
        QTest::addRow("%s: first row", path) << navigator << "row0" << QVariant(QStringLiteral("rename"));
        QTest::addRow("%s: a row with an object value", path)
            << navigator << "row1" << QVariant(QVariantMap{{QStringLiteral("id"), 7}});
        QTest::addRow("%s: a click outside", path) << navigator << "outside" << QVariant();
        QTest::addRow("%s: Escape", path) << navigator << "escape" << QVariant();
    }
}

// Shows the menu, checks which way was taken and where the card landed, ends it as the row says,
// then checks the answer and that nothing stays behind.
void TestDropdown::answersRowOrNothing()
{
    QFETCH(bool, navigator);
    QFETCH(QString, how);
    QFETCH(QVariant, expected);

    KitEngine kit(QStringLiteral("dropdown"));
    // Has to be set before the menu is shown, because the choice between navigator and overlay
    // entry is made inside that call.
    if (navigator)
        GlobalMembers::of(kit.engine()).navigatorKey().setHasContext(true);
    QQuickItem *anchor = kit.create("Rectangle { x: 40; y: 100; width: 160; height: 36 }");
    QVERIFY(anchor);

    // Captures only the call itself. The log is read before any event loop runs, so the fallback
    // line must be written before the call returns.
    test::LogCapture log;
    auto answer = capture(showCommonDropdownFromKey(kit.engine(), anchor, items()));
    log.stop();
    QCOMPARE(log.all().contains(QLatin1String(kFallbackLine)), !navigator);

    const QString cardName = navigator ? QStringLiteral("popupMenu") : QStringLiteral("dropdownMenu");
    QTRY_VERIFY(kit.find(cardName));
    QQuickItem *card = kit.find(cardName);
    // The card can be found before its rows have given it a height, so this waits for at least 120
    // before positions are compared.
    QTRY_VERIFY(card->height() >= 3 * 40); // laid out
    if (navigator) {
        // Over the anchor, at its top left.
        QCOMPARE(card->position(), QPointF(40, 100));
        QCOMPARE(kit.find(QStringLiteral("menuItem_0"))->height(), 48.0);
    } else {
        // Unlike the navigator's menu, this one hangs below the anchor: 100 + 36 + 4 = 140.
        QCOMPARE(card->position(), QPointF(40, 140));
        QCOMPARE(card->width(), 220.0);
    }
    QCOMPARE(card->property("radius").toReal(), 16.0);

    if (how.startsWith("row")) {
        // The digits after "row" are the index, so "row1" looks for menuItem_1.
        QQuickItem *row = kit.find(QStringLiteral("menuItem_") + how.mid(3));
        QVERIFY(row);
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(row));
    } else if (how == "outside") {
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, QPoint(400, 800));
    } else {
        kit.view()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(kit.view()));
        QTest::keyClick(kit.view(), Qt::Key_Escape);
    }
    // Waits, since the answer may arrive a few turns of the event loop after the click or key.
    QTRY_COMPARE(answer->count, 1);
    QCOMPARE(answer->value.has_value(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(*answer->value, expected);
    // The answer can come before the card has left the scene, so its going is waited for
    // separately.
    QTRY_VERIFY(!kit.find(cardName));
    QVERIFY(OverlayHost::of(kit.engine()).entries().isEmpty());
    QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
}

void TestDropdown::nothingToAnchorOn()
{
    KitEngine kit(QStringLiteral("noAnchor"));
    // The QPointer turns null when the item is deleted, so the call below gets a null anchor and
    // not a dangling pointer.
    QPointer<QQuickItem> gone = kit.create("Rectangle { width: 10; height: 10 }");
    delete gone.data();
    auto noAnchor = capture(showCommonDropdownFromKey(kit.engine(), gone, items()));
    // Compared without waiting: with no anchor the task must already be finished when the call
    // returns. The same goes for the item outside a window further down.
    QCOMPARE(noAnchor->count, 1);
    QVERIFY(!noAnchor->value);

    // An anchor that no window shows.
    QQuickItem *loose = kit.create("Rectangle { width: 10; height: 10 }", {}, false);
    auto notShown = capture(showCommonDropdownFromKey(kit.engine(), loose, items()));
    QCOMPARE(notShown->count, 1);
    QVERIFY(!notShown->value);
    QVERIFY(OverlayHost::of(kit.engine()).entries().isEmpty());
    delete loose;
}

QTEST_MAIN(TestDropdown)
#include "test_dropdown.moc"

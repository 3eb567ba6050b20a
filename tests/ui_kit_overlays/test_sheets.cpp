// Sheets, modals, the UI dialog and the confirmation sheet in real engines, driven by mouse and
// keys: each answers once, with its value or nothing, and keeps to its window.
#include "engine/facilities/window_facility.h"
#include "ground/config/app_configuration.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"
#include "support/fake_url_facility.h"
#include "support/kit_harness.h"

#include <QFile>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace mirel;
using test::KitEngine;
using test::centreOf;

namespace {

// The outcome of one overlay, written by the waiting coroutine and read by the test. A count of 0
// means still open; a count of 1 with no value means it was dismissed.
template <typename T>
struct Captured {
    int count = 0;
    std::optional<T> value;
};

// T follows from the task: bool for confirmations, QVariant for overlays with free content. The
// returned slot is shared with the coroutine, so either side may let go of it first.
template <typename T>
std::shared_ptr<Captured<T>> capture(QCoro::Task<std::optional<T>> task)
{
    auto out = std::make_shared<Captured<T>>();
    // Task and slot are passed as parameters because those move into the coroutine frame. Captures
    // would belong to the temporary lambda and be gone by the time the overlay answers.
    [](QCoro::Task<std::optional<T>> t, std::shared_ptr<Captured<T>> o) -> QCoro::Task<> {
        o->value = co_await std::move(t);
        // Raised after the value is written, so that waiting for count 1 is enough before reading
        // the value.
        ++o->count;
    }(std::move(task), out);
    return out;
}

// QVERIFY returns only from this helper. If the window doesn't become active, the failure is
// recorded and no key is sent, but the calling test goes on.
void pressEscape(KitEngine &kit)
{
    kit.view()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(kit.view()));
    QTest::keyClick(kit.view(), Qt::Key_Escape);
}

// Drags from `from` straight down by `distance` (kept inside the window) in steps of `stepMs`.
void dragDown(QWindow *window, QPoint from, int distance, int stepMs)
{
    // Holds the pointer on the last pixel row at most, so the release still lands in the window.
    // With a height of 900, a drag of 300 from y 700 ends at 899, not 1000.
    const auto at = [&](int d) { return QPoint(from.x(), std::min(from.y() + d, window->height() - 1)); };
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    const int steps = 10;
    // Multiplying before dividing makes the last step land exactly on the distance: for 45 the
    // first step is 4 and the tenth is 45. The wait before each move sets the speed that the sheet
    // sees.
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(stepMs);
        QTest::mouseMove(window, at(distance * i / steps));
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(distance));
}

// HexArgb puts alpha first and writes lower case; upper case makes it match the expected strings,
// so opaque white reads #FFFFFFFF.
QString rgba(const QColor &c) { return c.name(QColor::HexArgb).toUpper(); }

const QString kDeleteSubtitle = QStringLiteral("Are you sure you want to delete this meeting?");

// The confirmation that several tests share. Its task gives true for the confirm button, false for
// the secondary one, and no value when the sheet is dismissed.
QCoro::Task<std::optional<bool>> deleteMeeting(engine::Engine &engine)
{
    return showConfirmationOverlay(engine, ConfirmationIcon{QStringLiteral("ic_delete"), QSizeF(40, 36), QColor(Qt::black)},
                                   QStringLiteral("Yes"), QStringLiteral("Delete Meeting"), kDeleteSubtitle,
                                   std::nullopt, QStringLiteral("Cancel"));
}

} // namespace

class TestSheets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void confirmationAnswersOnce_data();
    void confirmationAnswersOnce();
    void confirmationLayout();
    void contentValues_data();
    void contentValues();
    void uiDialogKeepsToShortWindowAndScrolls();
    void uiDialogClosing_data();
    void uiDialogClosing();
    void aiNoticeLinksOpenConfiguredPolicy_data();
    void aiNoticeLinksOpenConfiguredPolicy();
    void enginesApart();

private:
    QUrl contentFile(const QString &name, const QByteArray &body);
    // Holds the QML files for the whole run, so the two URLs below stay valid for each engine that
    // loads them.
    QTemporaryDir m_dir;
    QUrl m_valueContent;
    QUrl m_tallContent;
};

// Puts the imports in front, so a body starts with its root item. The base directory is the shared
// one, so each content needs a name of its own.
QUrl TestSheets::contentFile(const QString &name, const QByteArray &body)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("import QtQuick\nimport QtQuick.Controls.Basic\n" + body);
    return QUrl::fromLocalFile(path);
}

// Qt Test runs this once before the other tests, so the content files are there whichever test is
// run, even a single one.
void TestSheets::initTestCase()
{
    // The buttons talk to the overlay through the content's `overlay` property. `answer` is filled
    // from the properties given with the content, and the first button sends that same value back.
    m_valueContent = contentFile(QStringLiteral("ValueContent.qml"),
                                 "Column {\n"
                                 "  id: content\n"
                                 "  property QtObject overlay: null\n"
                                 "  property var answer\n"
                                 "  padding: 24\n"
                                 "  Button { objectName: \"answerButton\"; text: \"Answer\"; onClicked: content.overlay.close(content.answer) }\n"
                                 "  Button { objectName: \"cancelButton\"; text: \"Cancel\"; onClicked: content.overlay.dismiss() }\n"
                                 "}\n");
    // Thirty rows of 40 are 1200 high, more than double the 500 of the dialog tests' window.
    // Setting `rows` to 2 gives 80 and a short dialog from the same file.
    m_tallContent = contentFile(QStringLiteral("TallContent.qml"),
                                "Column {\n"
                                "  id: content\n"
                                "  property QtObject overlay: null\n"
                                "  property int rows: 30\n"
                                "  Repeater { model: content.rows; Rectangle { width: 100; height: 40; color: index % 2 ? \"red\" : \"blue\" } }\n"
                                "  Button { objectName: \"tallDone\"; text: \"Done\"; onClicked: content.overlay.close(\"done\") }\n"
                                "}\n");
}

void TestSheets::confirmationAnswersOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QVariant>("expected"); // invalid: no value

    QTest::newRow("confirm button") << "confirm" << true << QVariant(true);
    // The secondary button is an answer of its own, false, and must not be mixed up with the
    // dismissals below, which give no value.
    QTest::newRow("secondary button") << "secondary" << true << QVariant(false);
    QTest::newRow("barrier click") << "barrier" << true << QVariant();
    QTest::newRow("dragged down") << "drag" << true << QVariant();
    QTest::newRow("Escape") << "escape" << true << QVariant();
    // With closes false the expected value isn't compared; the test goes on to press the confirm
    // button instead.
    QTest::newRow("short slow drag springs back") << "nudge" << false << QVariant();
}

void TestSheets::confirmationAnswersOnce()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);
    QFETCH(QVariant, expected);

    KitEngine kit(QStringLiteral("confirm"));
    auto answer = capture(deleteMeeting(kit.engine()));
    // Positions are compared right after this without a retry, so the sheet has to be at rest by
    // now. A null result means that the frame never got there.
    QQuickItem *frame = settledFrame(kit, QStringLiteral("bottomSheetFrame"));
    QVERIFY(frame);
    QQuickItem *sheet = kit.find(QStringLiteral("bottomSheet"));
    QVERIFY(sheet);
    // The sheet stands on the window's bottom edge. The same sum later shows whether a short drag
    // has sprung back.
    QCOMPARE(sheet->y() + sheet->height(), qreal(kit.view()->height()));

    // The title serves as the grip for both drags, since pressing it triggers no button. "drag"
    // covers 70 percent of the sheet's height in steps of 5 ms, past half and fast; "nudge" covers
    // 40 in ten steps of 30 ms, about 130 pixels a second.
    QQuickItem *title = kit.find(QStringLiteral("confirmationTitle"));
    if (how == "confirm")
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find(QStringLiteral("confirmationConfirm"))));
    else if (how == "secondary")
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find(QStringLiteral("confirmationSecondary"))));
    else if (how == "barrier")
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, QPoint(10, 10));
    else if (how == "drag")
        dragDown(kit.view(), centreOf(title), int(sheet->height() * 0.7), 5);
    else if (how == "nudge")
        dragDown(kit.view(), centreOf(title), 40, 30);
    else
        pressEscape(kit);

    if (!closes) {
        // A retry on count 0 would pass at once, so a fixed wait gives a late, wrong closing time
        // to show up.
        QTest::qWait(300);
        QCOMPARE(answer->count, 0);
        QTRY_COMPARE(sheet->y() + sheet->height(), qreal(kit.view()->height())); // back in place
        // After springing back the sheet must still work, so it's confirmed in the usual way and
        // answers for the first time.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find(QStringLiteral("confirmationConfirm"))));
        QTRY_COMPARE(answer->count, 1);
        // Compared with a full optional, because testing the optional alone would also pass for an
        // answer of false.
        QVERIFY(answer->value == std::optional<bool>(true));
        return;
    }
    QTRY_COMPARE(answer->count, 1);
    QCOMPARE(answer->value.has_value(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(*answer->value, expected.toBool());
    // The answer may come before the sheet has left the scene, so the frame's going is waited for.
    // Only then can the stray click and Escape below prove that nothing is left to react.
    QTRY_VERIFY(!kit.find(QStringLiteral("bottomSheetFrame")));
    QVERIFY(OverlayHost::of(kit.engine()).entries().isEmpty());
    // Nothing is left to answer a second time.
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, QPoint(10, 10));
    pressEscape(kit);
    // Again a fixed wait, as the count is already 1 and a second answer could only show up later.
    QTest::qWait(50);
    QCOMPARE(answer->count, 1);
    QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
}

// Checks the sheet's measures, texts and colours in one go. Positions are mapped into the sheet's
// own coordinates, so they don't depend on the window's height.
void TestSheets::confirmationLayout()
{
    KitEngine kit(QStringLiteral("layout"));
    auto answer = capture(deleteMeeting(kit.engine()));
    QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));
    QQuickItem *sheet = kit.find(QStringLiteral("bottomSheet"));
    QQuickItem *surface = kit.find(QStringLiteral("bottomSheetSurface"));
    QQuickItem *icon = kit.find(QStringLiteral("confirmationIcon"));
    QQuickItem *title = kit.find(QStringLiteral("confirmationTitle"));
    QQuickItem *subtitle = kit.find(QStringLiteral("confirmationSubtitle"));
    QQuickItem *confirm = kit.find(QStringLiteral("confirmationConfirm"));
    QQuickItem *secondary = kit.find(QStringLiteral("confirmationSecondary"));
    // The items are used without further checks below, so a missing one has to stop the test here
    // and not crash it.
    QVERIFY(sheet && surface && icon && title && subtitle && confirm && secondary);

    QCOMPARE(surface->property("radius").toReal(), 16.0);
    QCOMPARE(rgba(surface->property("color").value<QColor>()), QStringLiteral("#FFFFFFFF"));
    QCOMPARE(icon->size(), QSizeF(40, 36));
    QCOMPARE(icon->property("name").toString(), QStringLiteral("ic_delete"));
    QCOMPARE(icon->mapToItem(sheet, QPointF(0, 0)).y(), 32.0);
    QCOMPARE(title->property("text").toString(), QStringLiteral("Delete Meeting"));
    const QFont titleFont = title->property("font").value<QFont>();
    QCOMPARE(titleFont.pixelSize(), 24);
    QCOMPARE(titleFont.weight(), QFont::Medium);
    QCOMPARE(title->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
    QCOMPARE(subtitle->property("text").toString(), kDeleteSubtitle);
    QCOMPARE(rgba(subtitle->property("color").value<QColor>()), QStringLiteral("#FF666870"));
    // The confirm button spans the sheet less 16 at each side; the secondary one is centred.
    QCOMPARE(confirm->width(), sheet->width() - 32);
    QCOMPARE(confirm->mapToItem(sheet, QPointF(0, 0)).x(), 16.0);
    QCOMPARE(confirm->property("text").toString(), QStringLiteral("Yes"));
    QCOMPARE(secondary->property("text").toString(), QStringLiteral("Cancel"));
    QVERIFY(secondary->height() >= 48);
    // The tolerance of 1 leaves room for the rounding of centres to whole pixels when the widths
    // differ by an odd number.
    QVERIFY(qAbs(centreOf(secondary).x() - centreOf(sheet).x()) <= 1);
    // 32 below the last button (no keyboard inset on the desktop).
    QCOMPARE(sheet->height() - secondary->mapToItem(sheet, QPointF(0, secondary->height())).y(), 32.0);
    QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    // Ends the open sheet through the host, so the waiting coroutine finishes inside the test. The
    // answer must be there as soon as dismiss returns.
    OverlayHost::of(kit.engine()).top()->dismiss();
    QCOMPARE(answer->count, 1);
}

void TestSheets::contentValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QVariant>("expected"); // invalid: no value

    const QVariantMap object{{QStringLiteral("choice"), QStringLiteral("B")}, {QStringLiteral("count"), 2}};
    // Five endings for each of three ways to show content, so sheet, modal and platform dialog
    // have to agree on what they answer.
    for (const char *kind : {"sheet", "modal", "platform"}) {
        QTest::addRow("%s: a text", kind) << kind << "answer" << QVariant(QStringLiteral("A")) << true << QVariant(QStringLiteral("A"));
        QTest::addRow("%s: an object", kind) << kind << "answer" << QVariant(object) << true << QVariant(object);
        QTest::addRow("%s: dismissed by its content", kind) << kind << "cancel" << QVariant() << true << QVariant();
        QTest::addRow("%s: barrier click", kind) << kind << "barrier" << QVariant() << true << QVariant();
        QTest::addRow("%s: Escape", kind) << kind << "escape" << QVariant() << true << QVariant();
    }
    // The card lies over the barrier; a click on its empty part must not pass through and count as
    // a click outside.
    QTest::newRow("modal: a click on the card") << "modal" << "card" << QVariant() << false << QVariant();
    QTest::newRow("sheet: dragged down") << "sheet" << "drag" << QVariant() << true << QVariant();
}

// Runs the three entry points through one set of checks. The kind picks the call, the frame name
// and the corner radius; from there on the answers are treated alike.
void TestSheets::contentValues()
{
    QFETCH(QString, kind);
    QFETCH(QString, how);
    QFETCH(QVariant, given);
    QFETCH(bool, closes);
    QFETCH(QVariant, expected);

    KitEngine kit(QStringLiteral("values"));
    // The given value goes into the content and comes back when its button is clicked, so a map
    // has to survive the trip through QML and still compare equal.
    const OverlayContent content{m_valueContent, {{QStringLiteral("answer"), given}}};
    std::shared_ptr<Captured<QVariant>> answer;
    if (kind == "sheet") {
        answer = capture(showBottomSheetOverlay(kit.engine(), content));
    } else if (kind == "modal") {
        answer = capture(showModalOverlay(kit.engine(), content));
    } else {
        // This call reports through a callback and not a task, so the callback fills the same slot
        // by hand. It holds the shared pointer by value, which keeps the slot alive for as long as
        // the callback exists.
        answer = std::make_shared<Captured<QVariant>>();
        DialogUtil::showDialogBasedOnPlatform(
            content,
            [answer](std::optional<QVariant> value) {
                answer->value = value;
                ++answer->count;
            },
            kit.engine());
    }
    // The platform dialog appears in the same frame as the sheet, so only the modal has a name of
    // its own.
    const QString frameName = kind == "modal" ? QStringLiteral("modalFrame") : QStringLiteral("bottomSheetFrame");
    QVERIFY(settledFrame(kit, frameName));
    if (kind != "modal") {
        // showBottomSheetOverlay's sheet has top corners of 16; the plain sheet the default 28.
        const qreal radius = kit.find(QStringLiteral("bottomSheetSurface"))->property("radius").toReal();
        QCOMPARE(radius, kind == "sheet" ? 16.0 : 28.0);
    } else {
        QQuickItem *card = kit.find(QStringLiteral("modalCard"));
        QCOMPARE(card->property("radius").toReal(), 16.0);
        // The card has an upper limit of 400 but may be narrower, since its content here is small.
        QVERIFY(card->width() <= 400);
    }

    // The card is clicked 4 pixels in from its corner, which is within the content's padding of 24
    // and so on neither button. The drag starts 8 below the sheet's top edge and is cut short at
    // the window's bottom if 400 is too far.
    if (how == "answer")
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find(QStringLiteral("answerButton"))));
    else if (how == "cancel")
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find(QStringLiteral("cancelButton"))));
    else if (how == "barrier")
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, QPoint(5, 5));
    else if (how == "escape")
        pressEscape(kit);
    else if (how == "card")
        QTest::mouseClick(kit.view(), Qt::LeftButton, {},
                          kit.find(QStringLiteral("modalCard"))->mapToScene(QPointF(4, 4)).toPoint());
    else if (how == "drag")
        dragDown(kit.view(), kit.find(QStringLiteral("bottomSheet"))->mapToScene(QPointF(300, 8)).toPoint(), 400, 5);

    if (!closes) {
        // Gives a click that wrongly reached the barrier time to close the modal before the count
        // is read.
        QTest::qWait(100);
        QCOMPARE(answer->count, 0);
        QVERIFY(kit.find(frameName));
        // The modal is still open, so it's closed through the host; this also shows that the entry
        // could still answer.
        OverlayHost::of(kit.engine()).top()->close(1);
        QTRY_COMPARE(answer->count, 1);
        return;
    }
    QTRY_COMPARE(answer->count, 1);
    // An invalid expected value stands for no answer at all, so the presence of a value is
    // compared before the value itself.
    QCOMPARE(answer->value.has_value(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(*answer->value, expected);
    QTRY_VERIFY(!kit.find(frameName));
    QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
}

void TestSheets::uiDialogKeepsToShortWindowAndScrolls()
{
    // The small window is the point of this test: the content is far higher than 500, so the card
    // has to stop growing and scroll.
    KitEngine kit(QStringLiteral("dialog"), QSize(480, 500));
    auto answer = capture(showUIDialog(kit.engine(), OverlayContent{m_tallContent, {}}));
    QVERIFY(settledFrame(kit, QStringLiteral("uiDialogFrame")));
    QQuickItem *card = kit.find(QStringLiteral("uiDialogCard"));
    auto *scroll = kit.find(QStringLiteral("uiDialogScroll"));
    QVERIFY(card && scroll);
    // The card keeps 16 free above and below: 500 - 2 * 16 = 468. At the sides it keeps 24 each,
    // so the width is 480 - 48 = 432.
    QCOMPARE(card->height(), 468.0);
    QCOMPARE(card->mapToScene(QPointF(0, 0)), QPointF(24, 16));
    QCOMPARE(card->width(), 480.0 - 48);
    QCOMPARE(card->property("radius").toReal(), 12.0);
    // Proves that there is something to scroll; otherwise the drags below would have nothing to
    // show.
    QVERIFY(scroll->property("contentHeight").toReal() > card->height());

    // The content scrolls until its last button shows, which then answers.
    QQuickItem *done = kit.find(QStringLiteral("tallDone"));
    // Maps the button into the card each time it's called, so the result follows the scrolling.
    // The button counts as visible only when its full height is inside the card.
    const auto doneVisible = [&] {
        const QRectF inCard = done->mapRectToItem(card, QRectF(0, 0, done->width(), done->height()));
        return inCard.top() >= 0 && inCard.bottom() <= card->height();
    };
    // The button has to start out of sight, or the loop would never run and the test would say
    // nothing about scrolling.
    QVERIFY(!doneVisible());
    // Drag the content up until its last button shows.
    for (int i = 0; i < 20 && !doneVisible(); ++i) {
        // The card's centre is at y 250, so the drag runs from 400 to 100, both ends inside the
        // card. The loop makes at most 20 such drags, so content that doesn't scroll fails the
        // check after it and doesn't hang the test.
        const QPoint from = centreOf(card) + QPoint(0, 150);
        QTest::mousePress(kit.view(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(20);
            QTest::mouseMove(kit.view(), from - QPoint(0, 30 * step));
        }
        QTest::qWait(200); // let go without a fling
        QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, from - QPoint(0, 300));
        // The content may still be moving back into its bounds after the release; the next look at
        // the button needs it at rest.
        QTRY_VERIFY(!scroll->property("moving").toBool());
    }
    QVERIFY(doneVisible());
    QVERIFY(scroll->property("contentY").toReal() > 0);
    // The click goes to the place where the button is now, which only holds once the content has
    // stopped.
    QTRY_VERIFY(!scroll->property("moving").toBool());
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(done));
    QTRY_COMPARE(answer->count, 1);
    QVERIFY(answer->value == std::optional<QVariant>(QStringLiteral("done")));
    QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
}

void TestSheets::uiDialogClosing_data()
{
    QTest::addColumn<bool>("barrierDismissible");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");

    QTest::newRow("close button") << true << "closeButton" << true;
    QTest::newRow("barrier click") << true << "barrier" << true;
    QTest::newRow("Escape") << true << "escape" << true;
    QTest::newRow("barrier click, not dismissible") << false << "barrier" << false;
    QTest::newRow("Escape, not dismissible") << false << "escape" << false;
    // The flag covers only the barrier and Escape. The close button has to work in both settings,
    // or such a dialog could not be left by the user.
    QTest::newRow("close button, not dismissible") << false << "closeButton" << true;
}

void TestSheets::uiDialogClosing()
{
    QFETCH(bool, barrierDismissible);
    QFETCH(QString, how);
    QFETCH(bool, closes);

    KitEngine kit(QStringLiteral("dialogClose"), QSize(480, 500));
    UIDialogOptions options;
    options.barrierDismissible = barrierDismissible;
    // Two rows keep the content below the window's height, so the card fits its content here and
    // is not cut to the window as in the scrolling test.
    auto answer = capture(showUIDialog(kit.engine(), OverlayContent{m_tallContent, {{QStringLiteral("rows"), 2}}}, options));
    QVERIFY(settledFrame(kit, QStringLiteral("uiDialogFrame")));
    QQuickItem *card = kit.find(QStringLiteral("uiDialogCard"));
    QQuickItem *close = kit.find(QStringLiteral("uiDialogClose"));
    // Short content: the card is as high as it and its padding.
    QCOMPARE(card->height(), kit.find(QStringLiteral("tallDone"))->mapToItem(card, QPointF(0, 0)).y()
                                 + kit.find(QStringLiteral("tallDone"))->height() + 24);
    QCOMPARE(close->property("tooltipText").toString(), QStringLiteral("Close"));
    // The distance from the button's right edge to the card's, taken in the card's coordinates;
    // the next check finds the same 8 at the top.
    QCOMPARE(card->width() - close->mapToItem(card, QPointF(close->width(), 0)).x(), 8.0);
    QCOMPARE(close->mapToItem(card, QPointF(0, 0)).y(), 8.0);
    QCOMPARE(close->property("contentItem").value<QQuickItem *>()->width(), 24.0);   // a 24 icon in its 40 button

    if (how == "closeButton")
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(close));
    else if (how == "barrier")
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, QPoint(5, 5));
    else
        pressEscape(kit);

    if (!closes) {
        // Leaves time for a wrongly accepted click or key to close the dialog before the count is
        // read.
        QTest::qWait(100);
        QCOMPARE(answer->count, 0);
        // The dialog is still open after the refused attempt, so the close button ends it, and
        // both branches share the checks below.
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(close));
    }
    QTRY_COMPARE(answer->count, 1);
    // The close button gives no value either, so in each of these rows the answer is a plain
    // dismissal.
    QVERIFY(!answer->value.has_value());
    QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
}

void TestSheets::aiNoticeLinksOpenConfiguredPolicy_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<bool>("opens");

    QTest::newRow("OpenAI") << "OpenAI" << "https://policies.test/openai" << true;
    QTest::newRow("Groq") << "Groq" << "https://policies.test/groq" << true;
    // The link is clicked like the others, but its address uses http, so the click must be noticed
    // without anything being opened.
    QTest::newRow("not https: nothing opens") << "Groq" << "http://policies.test/groq" << false;
}

void TestSheets::aiNoticeLinksOpenConfiguredPolicy()
{
    QFETCH(QString, provider);
    QFETCH(QString, configured);
    QFETCH(bool, opens);

    KitEngine kit(QStringLiteral("notice"));
    // Only the clicked provider's address is set, so a link that led to the other provider's
    // address would not match the expected one.
    auto config = std::make_unique<AppConfiguration>();
    (provider == "OpenAI" ? config->openAIPrivacyPolicyUrl : config->groqPrivacyPolicyUrl) = QUrl(configured);
    kit.engine().objects().put(std::move(config));
    // The test keeps its own share of the fake, because the facilities object is moved into the
    // engine, and the addresses opened are read from it at the end.
    auto urls = std::make_shared<test::FakeUrlFacility>();
    auto facilities = std::make_unique<engine::PlatformFacilities>();
    facilities->urls = urls;
    kit.engine().objects().put(std::move(facilities));

    // Shown only after the configuration and the facilities are in the engine, so both are there
    // when a link is clicked.
    auto answer = capture(DialogUtil::showAIProcessingNotice(kit.engine()));
    QVERIFY(settledFrame(kit, QStringLiteral("bottomSheetFrame")));
    QCOMPARE(kit.find(QStringLiteral("confirmationTitle"))->property("text").toString(), QStringLiteral("AI Processing Notice"));
    QCOMPARE(kit.find(QStringLiteral("confirmationConfirm"))->property("text").toString(), QStringLiteral("I Agree"));
    QCOMPARE(kit.find(QStringLiteral("confirmationSecondary"))->property("text").toString(), QStringLiteral("Cancel"));
    QCOMPARE(kit.find(QStringLiteral("confirmationIcon"))->property("name").toString(), QStringLiteral("record_mirel"));
    QCOMPARE(kit.find(QStringLiteral("confirmationIcon"))->size(), QSizeF(40, 40));

    // Click where the text shows the provider's link.
    QQuickItem *intro = kit.find(QStringLiteral("aiNoticeIntro"));
    QVERIFY(intro);
    // Where the link lies depends on the font and the line breaks, so it's searched for and not
    // assumed. The grid starts at 2 and goes in steps of 4, and both loops stop at the first hit.
    std::optional<QPointF> at;
    for (qreal y = 2; y < intro->height() && !at; y += 4)
        for (qreal x = 2; x < intro->width() && !at; x += 4) {
            QString link;
            QMetaObject::invokeMethod(intro, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, y));
            // The link's target in the text is the provider's name and not its address; the
            // address comes from the configuration when the link is clicked.
            if (link == provider)
                at = QPointF(x, y);
        }
    QVERIFY(at);
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, intro->mapToScene(*at).toPoint());
    QObject *body = kit.find(QStringLiteral("aiProcessingNoticeBody"));
    // The body notes the link even when nothing opens, so this wait works for all rows. Whether it
    // was opened is a separate property.
    QTRY_COMPARE(body->property("lastLink").toString(), provider);
    QCOMPARE(body->property("lastLinkOpened").toBool(), opens);
    // The whole list is compared, so a second opening fails as well, and for the http row the list
    // has to be empty.
    QCOMPARE(urls->opened, opens ? QList<QUrl>{QUrl(configured)} : QList<QUrl>{});
    QCOMPARE(answer->count, 0); // the sheet stays

    // Reading the policy must not use up the question: the sheet is still open, and the confirm
    // button gives its one answer.
    QTest::mouseClick(kit.view(), Qt::LeftButton, {}, centreOf(kit.find(QStringLiteral("confirmationConfirm"))));
    QTRY_COMPARE(answer->count, 1);
    QVERIFY(answer->value == std::optional<bool>(true));
    QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
}

// A sheet in one engine must neither appear in the other's window nor react to clicks and keys
// there.
void TestSheets::enginesApart()
{
    test::KitEngines kits;
    auto answer = capture(deleteMeeting(kits.first.engine()));
    QVERIFY(settledFrame(kits.first, QStringLiteral("bottomSheetFrame")));

    // The other engine's window shows no sheet and takes clicks as before.
    QQuickItem *button = kits.second.create("Button { objectName: \"other\"; x: 10; y: 10; property int clicks: 0; "
                                            "text: \"Other\"; onClicked: clicks++ }");
    QVERIFY(button);
    QVERIFY(!kits.second.find(QStringLiteral("bottomSheetFrame")));
    QVERIFY(OverlayHost::of(kits.second.engine()).entries().isEmpty());
    // A barrier laid over the wrong window would swallow this click, so the button's own counter
    // shows that its window is free.
    QTest::mouseClick(kits.second.view(), Qt::LeftButton, {}, centreOf(button));
    QTRY_COMPARE(button->property("clicks").toInt(), 1);
    // Escape in the other window closes nothing here.
    pressEscape(kits.second);
    // The count should stay 0, so a fixed wait is needed for an Escape that leaks across to show
    // itself.
    QTest::qWait(50);
    QCOMPARE(answer->count, 0);
    QVERIFY(kits.first.find(QStringLiteral("bottomSheetFrame")));

    // The sheet is still open and usable after all that, and its secondary button gives false, an
    // answer and not a dismissal.
    QTest::mouseClick(kits.first.view(), Qt::LeftButton, {}, centreOf(kits.first.find(QStringLiteral("confirmationSecondary"))));
    QTRY_COMPARE(answer->count, 1);
    QVERIFY(answer->value == std::optional<bool>(false));
}

QTEST_MAIN(TestSheets)
#include "test_sheets.moc"

// The segmented tab bar, its page view and the waveform widgets in a real engine: the pill
// follows the pages and the controller, taps animate, drags squeeze and snap (on the engine's
// ManualClock), the live waveform draws its bars with the right strip left empty.
#include "data/controllers/audio_level_source.h"
#include "engine/clock.h"
#include "presentation/ui_kit/segmented_tab_state.h"
#include "presentation/ui_kit/tab_controller.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"

#include <QQuickView>
#include <QtTest>

using namespace mirel;
using test::KitEngine;
using test::ManualClock;
using namespace std::chrono_literals;

namespace {

using test::findItem;

// A bar of `tabs` segments on 300 pt over its page view, on a manual clock.
struct TabFixture {
    KitEngine kit{QStringLiteral("tabs")};
    ManualClock *clock = nullptr;
    QQuickItem *root = nullptr;
    TabController *controller = nullptr;
    QQuickItem *bar = nullptr;
    QQuickItem *pages = nullptr;
    QQuickItem *pill = nullptr;
    SegmentedTabState *state = nullptr;

    explicit TabFixture(const QByteArray &tabs)
    {
        auto manual = std::make_unique<ManualClock>();
        clock = manual.get();
        kit.engine().objects().put<Clock>(std::move(manual));
        root = kit.create("Item {\n"
                          "  width: 300; height: 200\n"
                          "  property alias controller: tc\n"
                          "  property alias bar: bar\n"
                          "  property alias pages: pv\n"
                          "  TabController { id: tc; length: bar.tabs.length }\n"
                          "  SegmentedTabControl { id: bar; width: 300; controller: tc; tabs: "
                          + tabs
                          + " }\n"
                            "  TabPageView { id: pv; y: 50; width: 300; height: 100; controller: tc\n"
                            "    model: bar.tabs.length\n"
                            "    delegate: Rectangle { width: 300; height: 100; color: \"lightgray\" } }\n"
                            "}\n");
        if (!root)
            return;
        controller = qobject_cast<TabController *>(root->property("controller").value<QObject *>());
        bar = root->property("bar").value<QQuickItem *>();
        pages = root->property("pages").value<QQuickItem *>();
        pill = findItem(bar, QStringLiteral("segmentPill"));
        state = qobject_cast<SegmentedTabState *>(bar->property("pillState").value<QObject *>());
    }
    bool ready() const { return controller && bar && pages && pill && state; }
    qreal pillX() const { return pill->x(); }
    void frames(std::chrono::milliseconds total) { clock->advance(total); }
    // A drag on the pill in steps of `step` pt every 16 ms, starting at bar x `from`.
    void dragPill(int from, int steps, int step, bool release = true)
    {
        QTest::mousePress(kit.view(), Qt::LeftButton, {}, QPoint(from, 20));
        for (int i = 1; i <= steps; ++i) {
            frames(16ms);
            QTest::mouseMove(kit.view(), QPoint(from + i * step, 20));
        }
        if (release)
            QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, QPoint(from + steps * step, 20));
    }
};

const QByteArray twoTabs = R"([{ label: "One" }, { label: "Two" }])";
const QByteArray threeTabs =
    R"([{ label: "Insights" }, { label: "", iconAsset: "assets/images/ic_wave.webp" }, { label: "Stats" }])";

bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class TestTabWaveViews : public QObject {
    Q_OBJECT
private slots:
    void pillFollowsThePages_data();
    void pillFollowsThePages();
    void tapAnimatesAndIgnoresTapsWhileChanging();
    void dragSqueezesAndSnapsToTheNextSegment();
    void releaseOnTheSameSegmentSettlesSlowly();
    void iconSegment();
    void waveformDrawsBarsAndClipsTheRightStrip();
    void pulsingWidgetsStayInTheirBounds();
};

void TestTabWaveViews::pillFollowsThePages_data()
{
    QTest::addColumn<QByteArray>("tabs");
    QTest::addColumn<QList<qreal>>("contentX");
    QTest::addColumn<QList<qreal>>("pillX");

    QTest::newRow("two tabs") << twoTabs << QList<qreal>{150, 300, 75, 0} << QList<qreal>{75, 150, 37.5, 0};
    QTest::newRow("three tabs") << threeTabs << QList<qreal>{150, 300, 450, 600, 0}
                                << QList<qreal>{50, 100, 150, 200, 0};
}

void TestTabWaveViews::pillFollowsThePages()
{
    QFETCH(QByteArray, tabs);
    QFETCH(QList<qreal>, contentX);
    QFETCH(QList<qreal>, pillX);

    TabFixture f(tabs);
    QVERIFY2(f.ready(), qPrintable(f.kit.warnings()));
    QCOMPARE(f.pillX(), 0.0);
    for (qsizetype i = 0; i < contentX.size(); ++i) {
        f.pages->setProperty("contentX", contentX[i]);
        f.frames(400ms);
        QCOMPARE(f.pillX(), pillX[i]);
    }
    QCOMPARE(f.controller->index(), 0); // moved by hand, never settled

    // A wider bar keeps the geometry of its first width.
    f.bar->setWidth(600);
    f.pages->setProperty("contentX", 300);
    f.frames(400ms);
    QCOMPARE(f.state->barWidth(), 300.0);
    QCOMPARE(f.pill->width(), 300.0 / f.controller->length());
    QCOMPARE(f.pillX(), pillX[1]); // where contentX 300 put it before

    QCOMPARE(f.kit.warnings(), QString());
}

void TestTabWaveViews::tapAnimatesAndIgnoresTapsWhileChanging()
{
    TabFixture f(twoTabs);
    QVERIFY2(f.ready(), qPrintable(f.kit.warnings()));

    QTest::mouseClick(f.kit.view(), Qt::LeftButton, {}, QPoint(225, 20));
    QCOMPARE(f.controller->index(), 1);
    QVERIFY(f.controller->indexIsChanging());

    f.frames(150ms);
    const qreal value = f.controller->animationValue();
    QVERIFY(value > 0.5 && value < 1);
    QCOMPARE(f.pages->property("contentX").toReal(), value * 300); // the pages follow
    // The pill's own animation starts at rest (value 0) and is re-aimed on every tick of the
    // controller, so on this first move it waits for the controller to finish.
    QCOMPARE(f.pillX(), 0.0);

    // Taps and presses on the pill while the index changes are ignored.
    QTest::mouseClick(f.kit.view(), Qt::LeftButton, {}, QPoint(5, 20));
    QCOMPARE(f.controller->index(), 1);
    QVERIFY(!f.state->panDown());
    QVERIFY(!f.state->squeezed());

    f.frames(600ms);
    QVERIFY(!f.controller->indexIsChanging());
    QCOMPARE(f.controller->animationValue(), 1.0);
    QCOMPARE(f.pages->property("contentX").toReal(), 300.0);
    QCOMPARE(f.pillX(), 150.0);
    QCOMPARE(f.bar->property("currentIndex").toInt(), 1);

    // Once it has arrived, the pill follows the controller frame by frame.
    QTest::mouseClick(f.kit.view(), Qt::LeftButton, {}, QPoint(60, 20));
    QCOMPARE(f.controller->index(), 0);
    f.frames(150ms);
    const auto expected = f.state->geometry()->animationValueToAlignment(f.controller->animationValue());
    QVERIFY(f.pillX() > 0 && f.pillX() < 150);
    QCOMPARE(f.pillX(), f.state->geometry()->pillLeft(expected.alignment));
    f.frames(400ms);
    QCOMPARE(f.pillX(), 0.0);
    QCOMPARE(f.pages->property("contentX").toReal(), 0.0);
    QCOMPARE(f.kit.warnings(), QString());
}

void TestTabWaveViews::dragSqueezesAndSnapsToTheNextSegment()
{
    TabFixture f(twoTabs);
    QVERIFY2(f.ready(), qPrintable(f.kit.warnings()));

    // Left past the end: held at the first segment.
    f.dragPill(75, 5, -15, false);
    QCOMPARE(f.pillX(), 0.0);
    QVERIFY(f.state->squeezed());
    QTRY_COMPARE(f.pill->height(), 38.0); // 1 pt off the top and the bottom
    QCOMPARE(f.pill->y(), 1.0);

    // Then right, past the middle: the second segment is current while dragging, the
    // controller not yet.
    for (int i = 1; i <= 8; ++i) {
        f.frames(16ms);
        QTest::mouseMove(f.kit.view(), QPoint(i * 20, 20));
    }
    QCOMPARE(f.state->alignment(), -1 + 160.0 / 150);
    QCOMPARE(f.bar->property("currentIndex").toInt(), 1);
    QCOMPARE(f.controller->index(), 0);
    QCOMPARE(f.pages->property("contentX").toReal(), 0.0);

    QTest::mouseRelease(f.kit.view(), Qt::LeftButton, {}, QPoint(160, 20));
    QVERIFY(!f.state->squeezed());
    QCOMPARE(f.state->releaseVelocity(), 20 / 0.016);
    QCOMPARE(f.controller->index(), 1);
    QVERIFY(!f.controller->indexIsChanging());
    f.frames(400ms);
    QCOMPARE(f.pillX(), 150.0);
    QTRY_COMPARE(f.pages->property("contentX").toReal(), 300.0); // the pages slide after it
    QTRY_COMPARE(f.pill->height(), 40.0);
    QCOMPARE(f.kit.warnings(), QString());
}

void TestTabWaveViews::releaseOnTheSameSegmentSettlesSlowly()
{
    TabFixture f(twoTabs);
    QVERIFY2(f.ready(), qPrintable(f.kit.warnings()));

    f.dragPill(75, 10, 6, false);
    QCOMPARE(f.pillX(), 30.0);
    f.frames(100ms); // held still before letting go
    QTest::mouseRelease(f.kit.view(), Qt::LeftButton, {}, QPoint(135, 20));
    QCOMPARE(f.state->releaseVelocity(), 0.0);
    QCOMPARE(f.controller->index(), 0);

    f.frames(1000ms);
    QVERIFY2(f.pillX() > 29 && f.pillX() < 30, qPrintable(QString::number(f.pillX())));
    f.frames(8500ms);
    QCOMPARE(f.pillX(), 0.0);
    QCOMPARE(f.pages->property("contentX").toReal(), 0.0);
}

void TestTabWaveViews::iconSegment()
{
    TabFixture f(threeTabs);
    QVERIFY2(f.ready(), qPrintable(f.kit.warnings()));
    QQuickItem *icon = findItem(f.bar, QStringLiteral("segmentIcon_1"));
    QQuickItem *label = findItem(f.bar, QStringLiteral("segmentLabel_1"));
    QVERIFY(icon && label);
    QVERIFY(icon->isVisible());
    QVERIFY(!label->isVisible());
    QCOMPARE(icon->width(), 20.0);
    QCOMPARE(icon->property("color").value<QColor>().rgba(), 0xFF7E818Bu);
    f.controller->setIndex(1);
    QCOMPARE(icon->property("color").value<QColor>().rgba(), 0xFFFFFFFFu);
    QCOMPARE(findItem(f.bar, QStringLiteral("segmentLabel_0"))->property("text").toString(), QStringLiteral("Insights"));
    QCOMPARE(f.kit.warnings(), QString());
}

void TestTabWaveViews::waveformDrawsBarsAndClipsTheRightStrip()
{
    KitEngine kit(QStringLiteral("wave"));
    ScriptedLevelSource source;
    source.setLevels(QList<qreal>(80, 1.0));
    QQuickItem *wave = kit.create("AudioWaveforms { width: 300; recording: true }",
                                  {{"source", QVariant::fromValue<QObject *>(&source)}});
    QVERIFY2(wave, qPrintable(kit.warnings()));
    QCOMPARE(wave->height(), 150.0);
    QTRY_VERIFY(wave->property("barsDrawn").toInt() > 0);
    // 80 levels on 300 pt: five bars past the edge in one paint, all counted for the next.
    QCOMPARE(wave->property("pushBackOffset").toReal(), 20.0);

    const QImage image = kit.view()->grabWindow();
    const QRgb background = image.pixel(400, 75);
    const QRgb red = 0xFFF44336;
    QVERIFY(near(image.pixel(41, 75), red));  // the bar at x = 41
    QVERIFY(near(image.pixel(41, 26), red));  // a level of 1.0 reaches 50 pt up
    QVERIFY(near(image.pixel(42, 75), background));
    QVERIFY(near(image.pixel(292, 75), red)); // the last bar left of the strip
    for (int x = 294; x < 300; ++x)
        for (int y = 0; y < 150; ++y)
            QVERIFY2(image.pixel(x, y) == background, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));

    // A new level repaints, one more scroll; not recording draws grey.
    source.push(0.5);
    QTRY_COMPARE(wave->property("pushBackOffset").toReal(), 24.0);
    wave->setProperty("recording", false);
    QTRY_VERIFY(near(kit.view()->grabWindow().pixel(40, 75), 0xFFADAFB7));
    QCOMPARE(kit.warnings(), QString());
}

void TestTabWaveViews::pulsingWidgetsStayInTheirBounds()
{
    KitEngine kit(QStringLiteral("pulse"));
    QQuickItem *row = kit.create("Row { AnimatedWaveformWidget { color: \"red\" } AudioWaveWidget {} }");
    QVERIFY2(row, qPrintable(kit.warnings()));
    const QList<qreal> peaks{6.67, 16.67, 13.33, 6.67, 10.0};
    const QList<qreal> lefts{2.0, 5.5, 9.0, 12.5, 16.0};
    QSet<int> changed;
    QList<qreal> first;
    for (int sample = 0; sample < 6; ++sample) {
        for (int i = 0; i < 5; ++i) {
            QQuickItem *bar = findItem(row, QStringLiteral("waveformBar_%1").arg(i));
            QVERIFY(bar);
            QCOMPARE(bar->x(), lefts[i]);
            QVERIFY(bar->height() >= peaks[i] / 2 - 1e-6 && bar->height() <= peaks[i] + 1e-6);
            QVERIFY(std::abs(bar->y() + bar->height() / 2 - 10) < 0.011); // centred on y = 10
            QQuickItem *thin = findItem(row, QStringLiteral("audioWaveBar_%1").arg(i));
            QVERIFY(thin);
            const bool edge = i == 0 || i == 4;
            QVERIFY(thin->height() >= (edge ? 6 : 2) - 1e-6 && thin->height() <= (edge ? 12 : 20) + 1e-6);
            QCOMPARE(thin->width(), 1.5);
            QCOMPARE(thin->y() + thin->height() / 2, 10.0); // the row's middle line
            if (sample == 0)
                first << bar->height();
            else if (bar->height() != first[i])
                changed << i;
        }
        QTest::qWait(90);
    }
    QCOMPARE(changed.size(), 5); // every bar pulses on its own
    QCOMPARE(kit.warnings(), QString());
}

QTEST_MAIN(TestTabWaveViews)
#include "test_tab_wave_views.moc"

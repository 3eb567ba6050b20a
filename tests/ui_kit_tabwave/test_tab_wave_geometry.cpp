// The segmented tab bar's geometry and springs, and the live waveform's layout, as pure
// functions: where the pill stands, which segment an alignment selects, how a drag is held to
// the bar, how the bars are placed and when they scroll.
#include "presentation/ui_kit/segmented_tab_geometry.h"
#include "presentation/ui_kit/segmented_tab_state.h"
#include "presentation/ui_kit/wave_layout.h"

#include <QtTest>
#include <cmath>

using namespace mirel;
using namespace mirel::ui_kit;

using Flex = QList<int>;

namespace {
SegmentedTabGeometry geometry(const Flex &flex, double width)
{
    return SegmentedTabGeometry(std::vector<int>(flex.begin(), flex.end()), width);
}
} // namespace

class TestTabWaveGeometry : public QObject {
    Q_OBJECT
private slots:
    void ranges_data();
    void ranges();
    void animationValueToAlignment_data();
    void animationValueToAlignment();
    void alignmentToIndex_data();
    void alignmentToIndex();
    void roundingToHundredths_data();
    void roundingToHundredths();
    void dragIsHeldToTheBar_data();
    void dragIsHeldToTheBar();
    void firstWidthIsKept();
    void springs();
    void wavePaint_data();
    void wavePaint();
    void waveHistoryScrollsUntilFull();
};

void TestTabWaveGeometry::ranges_data()
{
    QTest::addColumn<Flex>("flex");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<double>>("fractions");

    QTest::newRow("two tabs on 300") << Flex{1, 1} << 300.0 << QStringList{"[0.0; 75.0]", "[75.0; 150.0]"}
                                     << QList<double>{0.5, 1};
    QTest::newRow("three tabs on 300")
        << Flex{1, 1, 1} << 300.0 << QStringList{"[0.0; 50.0]", "[50.0; 150.0]", "[150.0; 200.0]"}
        << QList<double>{1.0 / 3, 2.0 / 3, 1};
    QTest::newRow("three tabs on 448")
        << Flex{1, 1, 1} << 448.0
        << QStringList{"[0.0; 74.66666666666666]", "[74.66666666666666; 223.99999999999997]",
                       "[223.99999999999997; 298.66666666666663]"}
        << QList<double>{1.0 / 3, 2.0 / 3, 1};
}

void TestTabWaveGeometry::ranges()
{
    QFETCH(Flex, flex);
    QFETCH(double, width);
    QFETCH(QStringList, expected);
    QFETCH(QList<double>, fractions);
    const auto g = geometry(flex, width);
    QStringList texts;
    for (const auto &r : g.indicatorRanges())
        texts << r.toString();
    QCOMPARE(texts, expected);
    QCOMPARE(QList<double>(g.flexFractions().begin(), g.flexFractions().end()), fractions);
}

void TestTabWaveGeometry::animationValueToAlignment_data()
{
    QTest::addColumn<Flex>("flex");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("alignment");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("pillLeft");

    // Two equal tabs on 300 pt: the pill is 150 wide and travels 0..150.
    QTest::newRow("2: first") << Flex{1, 1} << 0.0 << -1.0 << 0 << 0.0;
    QTest::newRow("2: quarter way") << Flex{1, 1} << 0.25 << -0.5 << 0 << 37.5;
    QTest::newRow("2: half way rounds up") << Flex{1, 1} << 0.5 << 0.0 << 1 << 75.0;
    QTest::newRow("2: three quarters") << Flex{1, 1} << 0.75 << 0.5 << 1 << 112.5;
    QTest::newRow("2: second") << Flex{1, 1} << 1.0 << 1.0 << 1 << 150.0;
    // Three equal tabs on 300 pt: the pill is 100 wide and travels 0..200.
    QTest::newRow("3: first") << Flex{1, 1, 1} << 0.0 << -1.0 << 0 << 0.0;
    QTest::newRow("3: half way to the middle") << Flex{1, 1, 1} << 0.5 << -0.5 << 1 << 50.0;
    QTest::newRow("3: middle") << Flex{1, 1, 1} << 1.0 << 0.0 << 1 << 100.0;
    QTest::newRow("3: past the middle") << Flex{1, 1, 1} << 1.4 << 0.4 << 1 << 140.0;
    QTest::newRow("3: half way to the last") << Flex{1, 1, 1} << 1.5 << 0.5 << 2 << 150.0;
    QTest::newRow("3: last") << Flex{1, 1, 1} << 2.0 << 1.0 << 2 << 200.0;
}

void TestTabWaveGeometry::animationValueToAlignment()
{
    QFETCH(Flex, flex);
    QFETCH(double, value);
    QFETCH(double, alignment);
    QFETCH(int, index);
    QFETCH(double, pillLeft);
    const auto g = geometry(flex, 300);
    const auto answer = g.animationValueToAlignment(value);
    QCOMPARE(answer.alignment, alignment);
    QCOMPARE(answer.index, index);
    QCOMPARE(g.pillLeft(answer.alignment), pillLeft);
}

void TestTabWaveGeometry::alignmentToIndex_data()
{
    QTest::addColumn<Flex>("flex");
    QTest::addColumn<double>("alignment");
    QTest::addColumn<int>("index");

    QTest::newRow("2: left end") << Flex{1, 1} << -1.0 << 0;
    QTest::newRow("2: exactly the middle selects the left") << Flex{1, 1} << 0.0 << 0;
    QTest::newRow("2: p 0.5045 rounds to 0.50") << Flex{1, 1} << 0.009 << 0;
    QTest::newRow("2: p 0.505 rounds to 0.51") << Flex{1, 1} << 0.01 << 1;
    QTest::newRow("2: right end") << Flex{1, 1} << 1.0 << 1;
    QTest::newRow("3: p 1/3 rounds to 0.33") << Flex{1, 1, 1} << -1.0 / 3 << 0;
    QTest::newRow("3: p 0.34") << Flex{1, 1, 1} << -0.32 << 1;
    QTest::newRow("3: p 0.66") << Flex{1, 1, 1} << 0.32 << 1;
    QTest::newRow("3: p 2/3 rounds to 0.67, past the middle") << Flex{1, 1, 1} << 1.0 / 3 << 2;
    QTest::newRow("past the right end: the last") << Flex{1, 1, 1} << 1.5 << 2;
}

void TestTabWaveGeometry::alignmentToIndex()
{
    QFETCH(Flex, flex);
    QFETCH(double, alignment);
    QFETCH(int, index);
    QCOMPARE(geometry(flex, 300).alignmentToIndex(alignment), index);
}

void TestTabWaveGeometry::roundingToHundredths_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    // Ties of the exact value go away from zero; values just under a tie go down.
    QTest::newRow("0.125 exact tie") << 0.125 << 0.13;
    QTest::newRow("-0.125 exact tie") << -0.125 << -0.13;
    QTest::newRow("0.505 stored just above") << 0.505 << 0.51;
    QTest::newRow("1.005 stored just below") << 1.005 << 1.0;
    QTest::newRow("two thirds") << 2.0 / 3 << 0.67;
    QTest::newRow("already two decimals") << 0.5 << 0.5;
}

void TestTabWaveGeometry::roundingToHundredths()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(roundToHundredths(value), rounded);
}

void TestTabWaveGeometry::dragIsHeldToTheBar_data()
{
    QTest::addColumn<Flex>("flex");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("alignment");
    QTest::addColumn<int>("index");

    // A drag moves the alignment by dx over a segment's width (150 pt for two tabs on 300).
    QTest::newRow("2: half a segment") << Flex{1, 1} << -1.0 << 75.0 << -0.5 << 0;
    QTest::newRow("2: past the middle") << Flex{1, 1} << -1.0 << 160.0 << (-1.0 + 160.0 / 150) << 1;
    QTest::newRow("2: past the left end") << Flex{1, 1} << -1.0 << -50.0 << -1.0 << 0;
    QTest::newRow("2: past the right end") << Flex{1, 1} << 0.5 << 500.0 << 1.0 << 1;
    QTest::newRow("3: one segment") << Flex{1, 1, 1} << 0.0 << 100.0 << 1.0 << 2;
    QTest::newRow("3: far left") << Flex{1, 1, 1} << 0.0 << -1000.0 << -1.0 << 0;
}

void TestTabWaveGeometry::dragIsHeldToTheBar()
{
    QFETCH(Flex, flex);
    QFETCH(double, from);
    QFETCH(double, dx);
    QFETCH(double, alignment);
    QFETCH(int, index);
    const auto moved = geometry(flex, 300).panUpdate(from, dx);
    QCOMPARE(moved.alignment, alignment);
    QCOMPARE(moved.index, index);
}

void TestTabWaveGeometry::firstWidthIsKept()
{
    // Without an engine the pill arrives at once, so this reads the geometry alone.
    SegmentedTabState state;
    TabController controller;
    controller.setLength(3);
    state.setTabs({QVariantMap{{"label", "A"}}, QVariantMap{{"label", "B"}}, QVariantMap{{"label", "C"}}});
    state.setController(&controller);
    state.setBarWidth(0); // not laid out yet
    QCOMPARE(state.barWidth(), 0.0);
    state.setBarWidth(300);
    state.setBarWidth(600);
    QCOMPARE(state.barWidth(), 300.0);
    QCOMPARE(state.indicatorWidth(), 100.0);
    controller.setIndex(2);
    QCOMPARE(state.pillX(), 200.0);
    QCOMPARE(state.currentIndex(), 2);
    // Tabs given later do not change the geometry either.
    state.setTabs({QVariantMap{{"label", "A"}}, QVariantMap{{"label", "B"}}});
    QCOMPARE(state.geometry()->count(), 3);
}

void TestTabWaveGeometry::springs()
{
    // The push that follows the tab controller: from rest at 0 it is there in about 0.3 s,
    // without overshooting 1.
    const auto fling = PillSprings::fling(0);
    QVERIFY(fling.x(0.1) > 0.6 && fling.x(0.1) < 0.7);
    QVERIFY(!fling.isDone(0.2));
    QVERIFY(fling.isDone(0.32));
    QVERIFY(fling.x(0.32) > 0.99);
    // Already at 1 it is done by the first frame.
    QVERIFY(PillSprings::fling(1).isDone(0.016));

    // The release spring is slow and lively: after 1 s the pill has gone 1.6 % of the way, it
    // first arrives after about 9 s, swings past (held at 1), comes back more than half way
    // near 34 s and is still moving after a minute.
    const auto release = PillSprings::release(0);
    QCOMPARE(release.x(0), 0.0);
    QVERIFY(release.x(1) > 0.01 && release.x(1) < 0.02);
    QVERIFY(release.x(9) < 1);
    QVERIFY(release.x(9.3) > 1);
    QVERIFY(release.x(34.5) < 0.45);
    QVERIFY(!release.isDone(60));
    // A quick release first moves away (the value held at 0 keeps the pill where it was let go).
    QVERIFY(PillSprings::release(2).x(0.5) < 0);

    QCOMPARE(easeCurve(0), 0.0);
    QCOMPARE(easeCurve(1), 1.0);
    QVERIFY(std::abs(easeCurve(0.5) - 0.8024) < 1e-3);
}

void TestTabWaveGeometry::wavePaint_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("levels");
    QTest::addColumn<double>("pushBack");
    QTest::addColumn<double>("initial");
    QTest::addColumn<int>("bars");
    QTest::addColumn<double>("firstX");
    QTest::addColumn<double>("lastX");
    QTest::addColumn<int>("scrolls");

    QTest::newRow("empty history") << 300.0 << 0 << 0.0 << -1.0 << 0 << 0.0 << 0.0 << 0;
    QTest::newRow("75 levels fit 300 pt") << 300.0 << 75 << 0.0 << -1.0 << 75 << 1.0 << 297.0 << 0;
    QTest::newRow("the 76th scrolls once") << 300.0 << 76 << 0.0 << -1.0 << 75 << 1.0 << 297.0 << 1;
    // The paint after it: a bar at x exactly 0 is not drawn.
    QTest::newRow("after one scroll") << 300.0 << 76 << 4.0 << 0.0 << 74 << 4.0 << 296.0 << 0;
    // A bar at x exactly the width is not drawn.
    QTest::newRow("x at the width") << 297.0 << 75 << 0.0 << -1.0 << 74 << 1.0 << 293.0 << 1;
    QTest::newRow("several scrolls in one paint") << 300.0 << 80 << 0.0 << -1.0 << 75 << 1.0 << 297.0 << 5;
    QTest::newRow("full history, no more scrolls") << 300.0 << 100 << 100.0 << 0.0 << 74 << 4.0 << 296.0 << 0;
}

void TestTabWaveGeometry::wavePaint()
{
    QFETCH(double, width);
    QFETCH(int, levels);
    QFETCH(double, pushBack);
    QFETCH(double, initial);
    QFETCH(int, bars);
    QFETCH(double, firstX);
    QFETCH(double, lastX);
    QFETCH(int, scrolls);

    const QList<qreal> history(levels, 0.5);
    const auto paint = paintWave(width, waveHeight, history, WaveScroll{pushBack, initial}, WaveStyle{});
    QCOMPARE(int(paint.bars.size()), bars);
    QCOMPARE(paint.scrolls, scrolls);
    if (bars > 0) {
        QCOMPARE(paint.bars.front().x, firstX);
        QCOMPARE(paint.bars.back().x, lastX);
    }
}

void TestTabWaveGeometry::waveHistoryScrollsUntilFull()
{
    // A level a paint, as the recorder adds them, with the history capped at 100: the bars stay
    // 75 ± the level, the offset grows by 4 per new level past 75 and stops once the history is
    // full, while the newest bar keeps its place.
    const WaveStyle style = WaveStyle::forRecording(true);
    WaveScroll scroll = WaveScroll::initial(style);
    QList<qreal> history;
    for (int n = 1; n <= 130; ++n) {
        history.append(n % 2 ? 1.0 : 0.1);
        if (history.size() > 100)
            history.removeFirst();
        const auto paint = paintWave(300, waveHeight, history, scroll, style);
        scroll = scroll.scrolled(paint.scrolls, style);
    }
    QCOMPARE(scroll.pushBackOffset, 100.0);
    QCOMPARE(scroll.initialPosition, 0.0);
    const auto paint = paintWave(300, waveHeight, history, scroll, style);
    QCOMPARE(paint.scrolls, 0);
    QCOMPARE(paint.bars.back(), (WaveBar{296, 75 - 5, 75 + 5}));               // newest: 0.1
    QCOMPARE(paint.bars[paint.bars.size() - 2], (WaveBar{292, 75 - 50, 75 + 50})); // then 1.0
    QCOMPARE(QColor(style.waveColor).rgba(), WaveStyle::recordingColor);
    QCOMPARE(WaveStyle::forRecording(false).waveColor.rgba(), WaveStyle::idleColor);
}

QTEST_GUILESS_MAIN(TestTabWaveGeometry)
#include "test_tab_wave_geometry.moc"

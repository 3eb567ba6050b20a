// The Today rules: section truncation, the swipe row's resting places, the item card's looks,
// the details' count line and the momentum texts; the two detail view-models against the fake.
#include "../api/api_rig.h"
#include "presentation/today/today_details.h"
#include "presentation/today/today_rules.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

// Runs the display rules on fixed inputs and compares text, numbers and colours, then drives the
// two detail view-models over the fake HTTP service. The tables work in pairs: Qt Test calls the
// _data slot first, then the slot of the same name once per row, where QFETCH reads the inputs and
// QTEST compares a result with the named column. The loading tests register their answers before
// they build the view-model, wait until isLoading() turns false and then read content(). An answer
// registered too late could miss the request.
class TodayRulesTest : public QObject {
    Q_OBJECT
private slots:
    // A section shows up to three items until it is expanded. With 4 items it shows 3 and offers
    // "View more"; expanded, it shows 4 and offers "View less". At 3 or fewer nothing is hidden,
    // so the button text stays empty even when expanded.
    void sections_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("toggle");
        QTest::newRow("3 whole") << 3 << false << 3 << "";
        QTest::newRow("3 expanded, still no button") << 3 << true << 3 << "";
        QTest::newRow("4 cut") << 4 << false << 3 << "View more";
        QTest::newRow("4 expanded") << 4 << true << 4 << "View less";
        QTest::newRow("none") << 0 << false << 0 << "";
    }
    void sections()
    {
        QFETCH(int, count);
        QFETCH(bool, expanded);
        const SectionView v = sectionView(count, expanded);
        // The badge carries the full count, not the shown one: the "4 cut" row has a badge of 4
        // above 3 items.
        QCOMPARE(v.badge, count);
        QTEST(v.shown, "shown");
        QTEST(v.toggleText, "toggle");
    }

    // A row travels at most its reach, which is half its width, and stays open on release only
    // past 80 % of that reach. At width 400 the reach is 200 and the limit 160, so -160.5 settles
    // at -200 while -160 returns to 0. Negative offsets are to the left.
    void swipeRests_data()
    {
        QTest::addColumn<double>("width"); // 0: not known yet
        QTest::addColumn<double>("drag");
        QTest::addColumn<double>("rest");
        QTest::newRow("79 % left springs back") << 400.0 << -158.0 << 0.0;
        QTest::newRow("just past 80 % left stays open") << 400.0 << -160.5 << -200.0;
        QTest::newRow("80 % exactly springs back") << 400.0 << -160.0 << 0.0;
        QTest::newRow("79 % right springs back") << 400.0 << 158.0 << 0.0;
        QTest::newRow("past 80 % right opens") << 400.0 << 170.0 << 200.0;
        QTest::newRow("far drag is held at half the width") << 300.0 << -1000.0 << -150.0;
        // Without a width the reach falls back to 200, so the limit is again 160: 170 opens and
        // 150 springs back.
        QTest::newRow("unknown width reaches 200") << 0.0 << 170.0 << 200.0;
        QTest::newRow("unknown width, 150 springs back") << 0.0 << 150.0 << 0.0;
    }
    void swipeRests()
    {
        QFETCH(double, width);
        QFETCH(double, drag);
        SwipeRow row;
        if (width > 0) {
            row.setWidth(width);
            // If this second width were taken, the reach would be 500 and the limit 400, and the
            // drag of 170 would spring back instead of opening.
            row.setWidth(1000); // only the first width counts
        }
        // Two halves show that drags add up: -160.5 arrives as two steps of -80.25, neither past
        // the limit alone.
        row.dragBy(drag / 2);
        row.dragBy(drag / 2);
        // Checked before release(), so the row is held within its reach during the drag and not
        // just at rest.
        QVERIFY(std::abs(row.offset()) <= row.reach());
        row.release();
        QTEST(row.offset(), "rest");
        // A tap closes an open row and is not the card's tap; on a closed row it is.
        const bool wasOpen = row.offset() != 0;
        // wasOpen has to be read beforehand, because tap() itself brings the offset back to 0.
        QCOMPARE(row.tap(), wasOpen);
        QCOMPARE(row.offset(), 0.0);
    }

    void confidence_data()
    {
        // A QVariant can be invalid, which keeps a missing confidence apart from an empty text;
        // confidence() turns the invalid one into nullopt.
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("missing") << QVariant() << "Medium confidence";
        QTest::newRow("capitals and spaces") << QVariant(" HIGH ") << "High confidence";
        QTest::newRow("low") << QVariant("Low") << "Low confidence";
        // A text that matches no level falls back to medium, the same result as a missing one.
        QTest::newRow("unknown") << QVariant("certain") << "Medium confidence";
    }
    void confidence()
    {
        QFETCH(QVariant, text);
        const std::optional<QString> t = text.isValid() ? std::optional<QString>(text.toString()) : std::nullopt;
        QTEST(confidenceStyle(confidenceFromText(t)).label, "label");
        QCOMPARE(confidenceStyle(TodayItemConfidence::high).text, QColor(0x0F9A54));
        QCOMPARE(confidenceStyle(TodayItemConfidence::medium).border, QColor(0xCEDBFA));
    }

    void typeLabels()
    {
        const QList<std::pair<TodayItemType, QString>> table{
            {TodayItemType::red_flag, "Red flag"}, {TodayItemType::action, "Action item"},
            {TodayItemType::decision, "Decision"}, {TodayItemType::time_sensitive, "Time sensitive"},
            {TodayItemType::insight, "Insight"},   {TodayItemType::theme, "Theme"}};
        for (const auto &[type, label] : table)
            QCOMPARE(typePill(type).label, label);
    }

    void mentionedLines_data()
    {
        QTest::addColumn<int>("count"); // -1: missing
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("line");
        QTest::newRow("count 5 over two rows") << 5 << 2 << "Mentioned in 5 meetings recently.";
        QTest::newRow("one row, no count") << -1 << 1 << "Mentioned in 1 meeting recently.";
        QTest::newRow("count 1") << 1 << 3 << "Mentioned in 1 meeting recently.";
        // A count of 0 is a given value, so the two rows do not replace it. The number of rows is
        // used when the count is missing, as in the -1 row.
        QTest::newRow("count 0") << 0 << 2 << "Mentioned in 0 meetings recently.";
    }
    void mentionedLines()
    {
        QFETCH(int, count);
        QFETCH(int, rows);
        QTEST(mentionedLine(count < 0 ? std::nullopt : std::optional<qint64>(count), rows), "line");
    }

    void momentumTexts()
    {
        QCOMPARE(formatPercentage(12), QStringLiteral("+12%"));
        // Zero takes the plus sign, while a missing percentage gives an empty text and not "+0%".
        QCOMPARE(formatPercentage(0), QStringLiteral("+0%"));
        QCOMPARE(formatPercentage(-40), QStringLiteral("-40%"));
        QCOMPARE(formatPercentage(std::nullopt), QString());
        QCOMPARE(formatDateRange("2025-03-03", "2025-03-09"), QStringLiteral("Mar 3 \u2013 Mar 9"));
        QCOMPARE(formatDateRange("2025-03-03T00:00:00Z", std::nullopt), QString());
        // A start that is not a date empties the range but not the line: the separator keeps its
        // leading space, and the missing count reads as 0.
        QCOMPARE(momentumSummaryLine("soon", "2025-03-09", std::nullopt), QStringLiteral(" \u00B7 0 meetings"));
        QCOMPARE(momentumSummaryLine("2025-12-29", "2026-01-04", 7), QStringLiteral("Dec 29 \u2013 Jan 4 \u00B7 7 meetings"));
        // The card: 12 % momentum unsigned; the bar's fill clamped.
        const QList<std::pair<qint64, double>> fills{{150, 1.0}, {-150, 0.0}, {0, 0.5}, {-40, 0.3}};
        // The middle of the bar means 0 %. The expected fills follow (p + 100) / 200 held between
        // 0 and 1: -40 gives 60 / 200 = 0.3, and 150 would give 1.25, so it is cut to 1.
        for (const auto &[p, fill] : fills) {
            MomentumBar bar;
            bar.percentage = p;
            bar.status = MomentumStatus::stable;
            QCOMPARE(SurgeCardData::fromMomentumBar(bar)->fill, fill);
        }
        MomentumBar bar;
        bar.percentage = 12;
        bar.status = MomentumStatus::rising;
        QCOMPARE(SurgeCardData::fromMomentumBar(bar)->subtitle, QStringLiteral("12% momentum"));
    }

    void itemDetailsLoadAndFail()
    {
        ApiRig rig;
        rig.service.clearAnswers();
        rig.service.on("GET", "/insights/today-dashboard/details",
                       Answer{200,
                              R"({"type":"red_flag","title":"Budget","confidence":" HIGH ","meetings":[{"id":"m1","title":"A"},{"id":"m2","title":"B"}],"meetings_count":5,"reason_list":["r1"]})",
                              "application/json", {}, false, 1});
        rig.service.on("GET", "/insights/today-dashboard/details", Answer::failure(500));
        TodayItemDetailsViewModel vm(rig.api());
        vm.reload(); // nothing asked yet: nothing to reload
        QVERIFY(rig.service.requests().isEmpty());
        auto load = vm.loadDetails("a/b");
        QVERIFY(vm.isLoading());
        QVERIFY(QTest::qWaitFor([&] { return !vm.isLoading(); }, 5000));
        // The slash in the id has to arrive as part of the query value, so the comparison is made
        // on the decoded text.
        QCOMPARE(rig.last().query.queryItemValue("id", QUrl::FullyDecoded), QStringLiteral("a/b"));
        const QVariantMap c = vm.content();
        // The service's own meetings_count of 5 wins over the two meetings listed in the answer.
        QCOMPARE(c["mentioned"].toString(), QStringLiteral("Mentioned in 5 meetings recently."));
        QCOMPARE(c["meetings"].toList().size(), 2);
        QCOMPARE(c["confidence"].toMap()["label"].toString(), QStringLiteral("High confidence"));
        QCOMPARE(c["category"].toString(), QString()); // no category pill in the details
        QCOMPARE(vm.title(), QStringLiteral("Budget"));
        // "Retry" after a failure keeps the earlier details for the title.
        vm.reload();
        QVERIFY(QTest::qWaitFor([&] { return !vm.isLoading(); }, 5000));
        QCOMPARE(vm.errorText(), TodayItemDetailsViewModel::kFailed);
        QCOMPARE(vm.title(), QStringLiteral("Budget"));
    }

    void momentumDetails()
    {
        ApiRig rig;
        rig.service.clearAnswers();
        rig.service.on("GET", "/insights/momentum-details",
                       Answer{200, R"({"week_start":"2025-03-03","week_end":"2025-03-09","key_topics_discussed":"**x**"})",
                              "application/json", {}, false, 1});
        rig.service.on("GET", "/insights/momentum-details", Answer::failure(500));
        MomentumDetailsViewModel vm(rig.api());
        // No load call comes before this wait: the view-model starts its request when it is built.
        QVERIFY(QTest::qWaitFor([&] { return !vm.isLoading(); }, 5000));
        const QVariantMap c = vm.content();
        // The label in front of the word is empty without a bar, which leaves the leading space.
        QCOMPARE(c["headline"].toString(), QStringLiteral(" momentum")); // no bar
        QCOMPARE(c["hasBar"].toBool(), false);
        QCOMPARE(c["color"].value<QColor>(), QColor(0xAEB0B7));
        QCOMPARE(c["summary"].toString(), QStringLiteral("Mar 3 \u2013 Mar 9 \u00B7 0 meetings"));
        QCOMPARE(c["focus"].toString(), QString());
        vm.reload();
        QVERIFY(QTest::qWaitFor([&] { return !vm.isLoading(); }, 5000));
        QCOMPARE(vm.errorText(), MomentumDetailsViewModel::kFailed);
        // A failed reload drops the earlier data here, whereas the item details keep their title.
        QVERIFY(!vm.hasData());
    }

    // Closed while loading: no error, no notice.
    void momentumDetailsClosedWhileLoading()
    {
        ApiRig rig;
        rig.service.clearAnswers();
        rig.service.on("GET", "/insights/momentum-details", Answer{500, "{}", "application/json", std::chrono::milliseconds(200)});
        MomentumDetailsViewModel vm(rig.api());
        QSignalSpy changed(&vm, &MomentumDetailsViewModel::changed);
        vm.dispose();
        // The wait outlasts the 200 ms delay of the answer, so the failure arrives after dispose()
        // and within the test.
        QTest::qWait(600);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!vm.errorMessage());
        // Still loading, because the late answer no longer changes the state of a disposed
        // view-model.
        QVERIFY(vm.isLoading());
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file; without
// it the meta-object code would be missing at link time.
QTEST_MAIN(TodayRulesTest)
#include "test_today_rules.moc"

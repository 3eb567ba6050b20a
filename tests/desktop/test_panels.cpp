// The three panel applications: their snapshots (read rules, malformed maps keep the previous
// one), the view models' texts and rows on a manual clock, and each QML view loaded offscreen in
// its own engine, fed through the real channel layer, answering clicks with the right map.
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "support/manual_clock.h"
#include "wiring/desktop/panels/panel_models.h"

#include <QBuffer>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>
#include <utility>

using namespace mirel;
using namespace std::chrono_literals;

namespace {

// Monday 5 January 2026, 09:00 local time.
QDateTime localAt(int day, int hour, int minute = 0)
{
    // QDateTime built from a date and a time alone is in local time, so localAt(5, 9) is 09:00 on
    // the wall clock in whatever zone the test runs. Starts, ends and "now" all come from here,
    // which keeps the expected texts independent of the zone.
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute));
}

// Epoch milliseconds are the form in which the maps carry instants, under keys such as startMs and
// recordingStartedAtMs.
qint64 ms(const QDateTime &t) { return t.toMSecsSinceEpoch(); }

// Builds one meeting in the shape the snapshots read from the channel. The link key is present
// even without a link, holding an invalid QVariant, whereas the title key can be missing
// altogether.
QVariantMap meeting(const QString &id, const QDateTime &start, const QDateTime &end, const QString &title = {},
                    const QVariant &link = {}, bool ongoing = false)
{
    QVariantMap m{{"id", id}, {"startMs", ms(start)}, {"endMs", ms(end)}, {"isOngoing", ongoing}, {"meetingLink", link}};
    // The check is for null, not for empty: leaving the title out sends no key, while passing ""
    // sends an empty title. popoverSignedIn uses the second form to get the "Untitled meeting"
    // row.
    if (!title.isNull())
        m["title"] = title;
    return m;
}

// One panel engine with an offscreen view, its clock and the host's end of its channel.
struct PanelRig {
    // Members are destroyed in reverse order, so the table must stay above the engine that is
    // constructed with it.
    engine::EntryTable entries;
    std::unique_ptr<engine::Engine> engine;
    // Not owned: the engine's object registry holds the clock, so this pointer is good only as
    // long as the engine lives.
    test::ManualClock *clock = nullptr;
    std::unique_ptr<engine::MethodChannel> host;
    // Calls the panel made to the host, in order of arrival. Tests clear it when only the calls
    // after a certain step should count.
    QList<engine::MethodCall> calls;

    // The order here matters. The clock is registered and the host's handler installed before
    // run(), so the panel starts on manual time and its first "ready" call is recorded. The view
    // is handed to the engine before run() but shown only after "ready" came in.
    PanelRig(const QString &entry, void (*run)(engine::Engine &), const QString &channel, QSize size)
    {
        entries.add(entry, run);
        engine = std::make_unique<engine::Engine>("panel", entry, entries);
        // Converting to UTC keeps the same instant, so the panel's clock and localAt(5, 9) agree
        // on "now" although they are expressed in different zones.
        auto c = std::make_unique<test::ManualClock>(localAt(5, 9).toUTC());
        // The raw pointer has to be taken before the move on the next line, which leaves c empty.
        clock = c.get();
        engine->objects().put<Clock>(std::move(c));
        host = std::make_unique<engine::MethodChannel>(engine->messenger(), channel, engine::Side::Host);
        host->setMethodCallHandler([this](const engine::MethodCall &call, engine::MethodResultPtr result) {
            // Recording comes before the answer, and each call is answered with success, so the
            // panel never meets a refusing host in these tests.
            calls << call;
            result->success();
        });
        // The view shares the engine's QML engine instead of creating its own. With
        // SizeRootObjectToView the root item takes the given size, which lets the pill tests name
        // points such as (220, 63) in a 440 by 64 window.
        auto *view = new QQuickView(engine->qmlEngine(), nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        engine->setView(view);
        // The wait for "ready" gives up after five seconds and its result is dropped, so a panel
        // that never reports does not fail here. Tests that care check that sent("ready") holds
        // exactly one call.
        engine->run();
        // The panel's logic starts first (it reports "ready"); its view is built when shown.
        (void)QTest::qWaitFor([this] { return !calls.isEmpty(); }, 5000);
        view->show();
        (void)QTest::qWaitForWindowExposed(view);
    }
    ~PanelRig()
    {
        // A destructor's body runs before the members are destroyed, so the window and its items
        // go while the QML engine they were built with still exists.
        if (auto *view = engine->view())
            delete view;
    }

    QQuickWindow *view() const { return engine->view(); }
    template <typename T>
    T *model() { return engine->objects().find<T>(); }
    // Sends a state as the host would, over the channel, then runs the event loop for 30 ms so
    // that delivery and bindings finish before the caller checks anything. This is real time: the
    // panel's manual clock does not move.
    void setState(const QVariant &map)
    {
        host->invokeMethod("setState", map);
        QTest::qWait(30);
    }
    // Looks up by objectName through QObject parents, so it does not reach rows made by a
    // Repeater; use withText() for those. Returns null when there is no such item.
    QQuickItem *item(const QString &name) const { return engine->rootObject()->findChild<QQuickItem *>(name); }
    QString text(const QString &name) const
    {
        // A missing item gives a marker with its name instead of an empty string, so a failed
        // comparison says which item was not found.
        auto *i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    bool shown(const QString &name) const
    {
        // isVisible() also takes hidden ancestors into account, so an item in a hidden section
        // counts as not shown. A missing item does too, which means a misspelt name satisfies a
        // negated check.
        auto *i = item(name);
        return i && i->isVisible();
    }
    // Clicks the middle of the item through the window, so whatever lies on top at that point gets
    // the event, as with a real mouse. The QVERIFY leaves only this helper: with a null target the
    // test is marked failed, but the caller's next lines still run.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        const QPointF p = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view(), Qt::LeftButton, {}, p.toPoint());
        QTest::qWait(30);
    }
    // Filters the recorded calls by method and keeps their order. The list is empty if there were
    // none, so check that before last() wherever the call may not have come yet.
    QList<engine::MethodCall> sent(const QString &method) const
    {
        QList<engine::MethodCall> out;
        for (const auto &c : calls)
            if (c.method == method)
                out << c;
        return out;
    }
    // The first visible item of the window whose text is `label` (popups included).
    QQuickItem *shownText(const QString &label) const { return findText(view()->contentItem(), label); }
    // The first visible item whose text is `label`.
    QQuickItem *withText(const QString &label) const { return findText(qobject_cast<QQuickItem *>(engine->rootObject()), label); }
    // Walks the visual tree (items a Repeater made have no QObject parent).
    static QQuickItem *findText(QQuickItem *item, const QString &label)
    {
        // Depth first, parent before children, and a hidden item ends the search of its whole
        // subtree. That is why a null result can serve as proof that a text is not on screen.
        if (!item || !item->isVisible())
            return nullptr;
        // The match is exact. An item without a text property reads as an empty string, so
        // searching for an empty label would return the first visible item.
        if (item->property("text").toString() == label)
            return item;
        for (auto *child : item->childItems())
            if (auto *found = findText(child, label))
                return found;
        return nullptr;
    }
};


} // namespace

// Qt Test runs a slot named X_data before X and then calls X once per row, fetching columns by
// name, so column names and QFETCH variables must stay the same. Tests that need a panel build
// their own PanelRig, so no recorded calls or clock time carry over from one test to the next.
class PanelsTest : public QObject {
    Q_OBJECT

private slots:
    // --- tray popover: pure rules

    void captionFor_data()
    {
        // The rows sit on the edges of the rule: a start already past reads as in progress even
        // without the ongoing flag, less than a minute is "now", and zero minutes are left out
        // after the hours. Hours are not turned into days, so 48 * 3600 seconds gives "48h".
        QTest::addColumn<qint64>("secondsAhead");
        QTest::addColumn<bool>("ongoing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ongoing") << qint64(600) << true << "In progress";
        QTest::newRow("started") << qint64(-1) << false << "In progress";
        QTest::newRow("59 s") << qint64(59) << false << "Starts now";
        QTest::newRow("5 min") << qint64(300) << false << "Starts in 5m";
        QTest::newRow("1 h") << qint64(3600) << false << "Starts in 1h";
        QTest::newRow("1 h 30") << qint64(5400) << false << "Starts in 1h 30m";
        QTest::newRow("two days") << qint64(48 * 3600) << false << "Starts in 48h";
    }
    void captionFor()
    {
        QFETCH(qint64, secondsAhead);
        QFETCH(bool, ongoing);
        QFETCH(QString, expected);
        TrayPopoverMeeting m;
        // "Now" is fixed at 09:00 and only the start moves, so 5400 seconds ahead means a start at
        // 10:30 and the caption "Starts in 1h 30m".
        m.start = localAt(5, 9).addSecs(secondsAhead);
        m.isOngoing = ongoing;
        QCOMPARE(popover::captionFor(m, localAt(5, 9)), expected);
    }

    void timeTexts()
    {
        // Hours are two digits on a 24-hour clock, joined by an en dash without spaces. The short
        // date below has no leading zero and no year, even for a date in 2025.
        QCOMPARE(popover::formatTimeRange(localAt(5, 9, 5), localAt(5, 13, 30)), QString::fromUtf8("09:05\u201313:30"));
        QCOMPARE(popover::shortDate(QDateTime(QDate(2025, 3, 4), QTime(9, 0))), "Tue Mar 4");
        QCOMPARE(popover::shortDate(QDateTime(QDate(2026, 1, 11), QTime(9, 0))), "Sun Jan 11");
    }

    // The three-row cap across sections, "+ N more" under the last one, the next meeting not
    // repeated, dates in LATER only.
    void sections_data()
    {
        QTest::addColumn<QVariantMap>("state");
        QTest::addColumn<QStringList>("expected");   // "HEADER: id id | +N"
        const QVariantMap next = meeting("n", localAt(5, 9, 30), localAt(5, 10));
        QVariantList fourToday;
        for (int i = 0; i < 4; ++i)
            fourToday << meeting(QString("t%1").arg(i), localAt(5, 11 + i), localAt(5, 12 + i));
        // The today list holds five meetings: "n" is dropped because it is the next one, t0 to t2
        // take the three rows, and t3 is left over as the "+1".
        QTest::newRow("next plus four today")
            << QVariantMap{{"isAuthenticated", true}, {"next", next}, {"today", QVariantList{next} + fourToday}}
            << QStringList({"TODAY: t0 t1 t2 | +1"});
        // The cap is shared by all sections: t, m and l1 use up the three rows, so l2 is only
        // counted, under LATER where it belongs.
        QTest::newRow("one of each, two later")
            << QVariantMap{{"isAuthenticated", true},
                           {"next", next},
                           {"today", QVariantList{next, meeting("t", localAt(5, 15), localAt(5, 16))}},
                           {"tomorrow", QVariantList{meeting("m", localAt(6, 9), localAt(6, 10))}},
                           {"later", QVariantList{meeting("l1", localAt(8, 9), localAt(8, 10)),
                                                  meeting("l2", localAt(9, 9), localAt(9, 10))}}}
            << QStringList({"TODAY: t | +0", "TOMORROW: m | +0", "LATER: l1 | +1"});
        // Once the next meeting is taken out, TODAY has nothing left, and an empty section is
        // dropped together with its header.
        QTest::newRow("only the next") << QVariantMap{{"isAuthenticated", true}, {"next", next}, {"today", QVariantList{next}}}
                                       << QStringList();
    }
    void sections()
    {
        QFETCH(QVariantMap, state);
        QFETCH(QStringList, expected);
        const auto snapshot = TrayPopoverSnapshot::fromMap(state);
        QVERIFY(snapshot);
        QStringList got;
        // Each section is flattened to one string, so the comparison covers headers, row order and
        // hidden counts at once, and a failure shows them all.
        for (const auto &s : popover::sections(*snapshot)) {
            QStringList ids;
            for (const auto &m : s.meetings)
                ids << m.id;
            got << QStringLiteral("%1: %2 | +%3").arg(s.header, ids.join(' ')).arg(s.hidden);
            QCOMPARE(s.includeDate, s.header == "LATER");
        }
        QCOMPARE(got, expected);
    }

    // Read rules: bools only when exactly true, numbers truncated, a malformed map is no
    // snapshot at all (the model then keeps the previous one).
    void popoverSnapshotReading()
    {
        // Wrong types are treated in two ways. The text "true" and the number 1 both read as
        // false, and a today or next of the wrong kind reads as absent, yet the snapshot as a
        // whole is accepted. 1500.9 is cut to 1500, not rounded up.
        auto s = TrayPopoverSnapshot::fromMap({{"isAuthenticated", "true"},
                                               {"isRecording", 1},
                                               {"isPaused", true},
                                               {"recordingStartedAtMs", 1500.9},
                                               {"today", "not a list"},
                                               {"next", "not a map"},
                                               {"appVersion", "3.1"}});
        QVERIFY(s);
        QVERIFY(!s->isAuthenticated && !s->isRecording && s->isPaused);
        QCOMPARE(s->recordingStartedAtMs, std::optional<qint64>(1500));
        QVERIFY(!s->recordingPausedElapsedSeconds);
        QVERIFY(s->today.isEmpty() && !s->next);
        QCOMPARE(s->appVersion, std::optional<QString>("3.1"));

        // One bad meeting is enough to refuse everything: the good one beside it in the list does
        // not save the snapshot. The three variants are a start that is missing, a start that is
        // text, and an id that is a number.
        const QVariantMap good = meeting("a", localAt(5, 10), localAt(5, 11));
        QVariantMap noStart = good;
        noStart.remove("startMs");
        QVariantMap textStart = good;
        textStart["startMs"] = "soon";
        QVariantMap numericId = good;
        numericId["id"] = 5;
        for (const QVariantMap &bad : {noStart, textStart, numericId}) {
            QVERIFY(!TrayPopoverSnapshot::fromMap({{"today", QVariantList{good, bad}}}));
            QVERIFY(!TrayPopoverSnapshot::fromMap({{"next", bad}}));
        }
        // No conversion is attempted here: digits in a string are not accepted as a time, nor a
        // number as a version. An element of today that is no map is refused, although a today
        // that is no list at all only reads as empty.
        QVERIFY(!TrayPopoverSnapshot::fromMap({{"recordingStartedAtMs", "123"}}));
        QVERIFY(!TrayPopoverSnapshot::fromMap({{"appVersion", 3}}));
        QVERIFY(!TrayPopoverSnapshot::fromMap({{"today", QVariantList{"x"}}}));
    }

    void elapsedRule_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QVariant>("startedAgoMs");
        QTest::addColumn<QVariant>("pausedSeconds");
        QTest::addColumn<QString>("expected");
        // While paused, the given seconds win over the start: 125 gives 2 * 60 + 5, so "02:05",
        // where the start 999 seconds ago would have given "16:39". While running, 90500 ms is cut
        // to 90 whole seconds, and a start in the future stops at zero instead of going negative.
        QTest::newRow("paused 125") << true << QVariant(qint64(999000)) << QVariant(qint64(125)) << "02:05";
        QTest::newRow("paused, none") << true << QVariant() << QVariant() << "00:00";
        QTest::newRow("running 90 s") << false << QVariant(qint64(90500)) << QVariant() << "01:30";
        QTest::newRow("running an hour") << false << QVariant(qint64(3600000)) << QVariant() << "1:00:00";
        QTest::newRow("start in the future") << false << QVariant(qint64(-30000)) << QVariant() << "00:00";
        QTest::newRow("running, no start") << false << QVariant() << QVariant() << "00:00";
    }
    void elapsedRule()
    {
        QFETCH(bool, paused);
        QFETCH(QVariant, startedAgoMs);
        QFETCH(QVariant, pausedSeconds);
        QFETCH(QString, expected);
        const qint64 now = ms(localAt(5, 9));
        // An invalid QVariant in the row stands for a value the host did not send. A negative
        // "ago" puts the start after now, which makes the future row.
        const auto start = startedAgoMs.isValid() ? std::optional<qint64>(now - startedAgoMs.toLongLong()) : std::nullopt;
        const auto p = pausedSeconds.isValid() ? std::optional<qint64>(pausedSeconds.toLongLong()) : std::nullopt;
        QCOMPARE(panels::formatElapsed(panels::elapsedSeconds(paused, start, p, now)), expected);
    }

    // --- tray popover: the view

    void popoverSignedOut()
    {
        PanelRig rig("trayPopoverMain", runTrayPopoverApp, "mirel/tray_popover", {320, 480});
        QCOMPARE(rig.sent("ready").size(), 1);
        // A meeting is sent along with the signed-out state on purpose: the view has to hide it
        // because of the flag, not for want of data.
        rig.setState(QVariantMap{{"isAuthenticated", false},
                                 {"today", QVariantList{meeting("a", localAt(5, 10), localAt(5, 11), "Hidden")}}});
        QVERIFY(rig.shown("signedOutOpen") && rig.shown("signedOutQuit"));
        QVERIFY(!rig.shown("signedInBody"));
        QVERIFY(!rig.withText("Hidden"));
        rig.click(rig.item("signedOutQuit"));
        // The whole map is compared, so an extra key or a missing closePopover fails the test as
        // well.
        QCOMPARE(rig.sent("action").last().arguments, QVariant(QVariantMap{{"key", "quit"}, {"closePopover", true}}));
        // Loading and every state so far must not have produced a QML warning, so a broken binding
        // fails the test even when the texts happen to be right.
        QVERIFY(rig.engine->qmlWarnings().isEmpty());
    }

    void popoverSignedIn()
    {
        PanelRig rig("trayPopoverMain", runTrayPopoverApp, "mirel/tray_popover", {320, 480});
        // Ten seconds before the panel's clock, which gives "00:10" now and "00:13" after the
        // three-second advance.
        const qint64 startedAt = ms(localAt(5, 9)) - 10000;
        // The next meeting comes again in today, as the host sends it, and must not get a second
        // row. The second meeting of today has an empty title, and only the next one has a link.
        rig.setState(QVariantMap{
            {"isAuthenticated", true},
            {"isRecording", true},
            {"isPaused", false},
            {"recordingStartedAtMs", startedAt},
            {"next", meeting("n", localAt(5, 8, 30), localAt(5, 9, 30), "Design review", "https://meet.example/n", true)},
            {"today", QVariantList{meeting("n", localAt(5, 8, 30), localAt(5, 9, 30), "Design review", {}, true),
                                   meeting("t", localAt(5, 15), localAt(5, 16), "")}},
            {"later", QVariantList{meeting("l", localAt(8, 9), localAt(8, 9, 30), "Offsite")}},
            {"appVersion", "2.0.1"}});
        QCOMPARE(rig.text("versionText"), "v2.0.1");
        QCOMPARE(rig.text("nextCaption"), "In progress");
        QCOMPARE(rig.text("nextTitle"), "Design review");
        QVERIFY(rig.shown("joinButton"));
        QVERIFY(rig.withText("Join now"));
        QVERIFY(!rig.shown("noUpcoming"));
        QVERIFY(rig.withText("Untitled meeting"));
        // A row under LATER puts the date before the time range, since the section alone does not
        // tell the day; 8 January is the Thursday after the rig's Monday.
        QVERIFY(rig.withText(QString::fromUtf8("Thu Jan 8 \u00B7 09:00\u201309:30")));
        QVERIFY(rig.withText("TODAY") && rig.withText("LATER") && !rig.withText("TOMORROW"));
        QCOMPARE(rig.text("recordingState"), "Recording");
        QCOMPARE(rig.text("elapsed"), "00:10");
        QQuickItem *row = rig.withText("Untitled meeting");
        // No event loop runs between this advance and the next check, so the model's tick and the
        // text's binding must both be done by the time advance() returns.
        rig.clock->advance(3s);
        QCOMPARE(rig.text("elapsed"), "00:13");
        QCOMPARE(rig.withText("Untitled meeting"), row);   // the tick does not rebuild the rows (or their hover)
        QVERIFY(rig.item("recordingDot")->property("pulsing").toBool());
        // The dot's halo animates only while the popover is on screen.
        QTRY_VERIFY(rig.item("recordingDot")->property("t").toReal() > 0);
        // After hiding, t must reach zero and still be zero 300 ms later. The second look tells a
        // halo at rest from one that was merely passing through zero.
        rig.view()->hide();
        QTRY_COMPARE(rig.item("recordingDot")->property("t").toReal(), 0.0);
        QTest::qWait(300);
        QCOMPARE(rig.item("recordingDot")->property("t").toReal(), 0.0);
        rig.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.view()));
        QTRY_VERIFY(rig.item("recordingDot")->property("t").toReal() > 0);

        rig.click(rig.item("joinButton"));
        rig.click(rig.item("finish"));
        // The click lands on the title text but acts on its row, and the key is "meeting:"
        // followed by the id, here "meeting:t".
        rig.click(rig.withText("Untitled meeting"));
        QStringList keys;
        for (const auto &c : rig.sent("action"))
            keys << c.arguments.toMap().value("key").toString();
        QCOMPARE(keys, QStringList({"join_next", "stop_recording", "meeting:t"}));

        // Paused: still time, amber still dot, Resume; a malformed map keeps all of it.
        rig.setState(QVariantMap{{"isAuthenticated", true},
                                 {"isRecording", true},
                                 {"isPaused", true},
                                 {"recordingStartedAtMs", startedAt},
                                 {"recordingPausedElapsedSeconds", qint64(125)}});
        QCOMPARE(rig.text("recordingState"), "Paused");
        QCOMPARE(rig.text("elapsed"), "02:05");
        rig.clock->advance(5s);
        QCOMPARE(rig.text("elapsed"), "02:05");
        QVERIFY(!rig.item("recordingDot")->property("pulsing").toBool());
        // This state had no next meeting, and the earlier one is gone: an accepted map replaces
        // the whole snapshot and is not merged into it.
        QVERIFY(rig.shown("noUpcoming"));
        // The next meeting has an id but no startMs, so the map is refused as a whole. Had it been
        // accepted, the missing isRecording would have ended the "Paused" display.
        rig.setState(QVariantMap{{"isAuthenticated", true}, {"next", QVariantMap{{"id", "x"}}}});
        QCOMPARE(rig.text("recordingState"), "Paused");
        rig.click(rig.item("pauseResume"));
        QCOMPARE(rig.sent("action").last().arguments.toMap().value("key"), QVariant("resume_recording"));

        // Not recording, an upcoming next meeting without a link: no join button.
        rig.setState(QVariantMap{{"isAuthenticated", true}, {"next", meeting("u", localAt(5, 10), localAt(5, 11), "Later on")}});
        QVERIFY(!rig.shown("joinButton"));
        // The clock stands at 09:00:08 after the advances of 3 and 5 seconds. That leaves 3592
        // seconds to 10:00, and the caption counts whole minutes, 59.
        QCOMPARE(rig.text("nextCaption"), "Starts in 59m");   // eight seconds went by above
        QVERIFY(rig.shown("startRecording"));
        QVERIFY(rig.engine->qmlWarnings().isEmpty());
    }

    // --- recording pill

    void pillSnapshotAndTexts()
    {
        PanelRig rig("recordingPillMain", runRecordingPillApp, "mirel/recording_pill", {440, 64});
        auto *model = rig.model<RecordingPillModel>();
        QVERIFY(model);
        QCOMPARE(rig.sent("ready").size(), 1);
        // The start lies 90 seconds back, hence "01:30". The title is only spaces and must count
        // as no title, so the pill shows its placeholder.
        rig.setState(QVariantMap{{"isRecording", true}, {"isPaused", false},
                                 {"recordingStartedAtMs", ms(localAt(5, 9)) - 90000}, {"meetingTitle", "   "}});
        QCOMPARE(rig.item("elapsed")->property("text").toString(), "01:30");
        // Shown and running, the time moves with the dot's steps: the new second by the next one.
        rig.clock->advance(RecordingPillModel::kPulseStep * 2);
        QCOMPARE(rig.item("elapsed")->property("text").toString(), "01:31");
        QCOMPARE(rig.text("title"), "Untitled Meeting");
        QCOMPARE(rig.text("subtitle"), "Microphone");
        QCOMPARE(rig.item("pauseButton")->property("tip").toString(), "Pause recording");

        // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The title keeps its outer spaces when
        // shown: they are ignored only in deciding whether it is blank.
        rig.setState(QVariantMap{{"isRecording", true}, {"isPaused", true},
                                 {"recordingPausedElapsedSeconds", qint64(3725)}, {"meetingTitle", "  Standup  "}});
        QCOMPARE(rig.item("elapsed")->property("text").toString(), "1:02:05");
        rig.clock->advance(3s);
        QCOMPARE(rig.item("elapsed")->property("text").toString(), "1:02:05");
        QCOMPARE(rig.text("title"), "  Standup  ");
        QCOMPARE(rig.text("subtitle"), "Paused");
        QCOMPARE(rig.item("pauseButton")->property("tip").toString(), "Resume recording");
        QCOMPARE(rig.item("pauseIcon")->property("name").toString(), "pill_play_rounded");
        QCOMPARE(rig.item("statusDot")->property("color").value<QColor>(), QColor("#FFA726"));

        // Wrong types keep the previous snapshot.
        rig.setState(QVariantMap{{"isPaused", false}, {"meetingTitle", QVariantList{}}});
        // The title is a list, so the map is refused, and the valid isPaused of false in it is not
        // applied either.
        QCOMPARE(rig.text("subtitle"), "Paused");

        rig.click(rig.item("pauseButton"));
        rig.click(rig.item("stopButton"));
        rig.click(rig.item("openButton"));
        QStringList keys;
        for (const auto &c : rig.sent("action"))
            keys << c.arguments.toMap().value("key").toString();
        // The first key is resume, not pause: the same button sends the opposite action while
        // paused, and the refused map above did not change that.
        QCOMPARE(keys, QStringList({"resume_recording", "stop_recording", "open_mirel"}));

        // A press in the title area drags the window and sends no action.
        rig.calls.clear();
        // A full press and release on the drag area must give exactly one startDrag. The list was
        // cleared just before, so the three button actions do not count here.
        rig.click(rig.item("dragArea"));
        QCOMPARE(rig.sent("startDrag").size(), 1);
        QVERIFY(rig.sent("action").isEmpty());
        QVERIFY(rig.engine->qmlWarnings().isEmpty());
    }

    // The pill draws only when what it shows changes: the running dot's colour (from red to its
    // lighter red and back over 2.2 s) and with it the time, a step at a time; nothing between
    // the steps, nothing while paused, and the dot rests while the pill is hidden.
    void pillDrawsOnlyWhatChanges()
    {
        PanelRig rig("recordingPillMain", runRecordingPillApp, "mirel/recording_pill", {440, 64});
        auto *model = rig.model<RecordingPillModel>();
        rig.setState(QVariantMap{{"isRecording", true}, {"isPaused", false},
                                 {"recordingStartedAtMs", ms(localAt(5, 9))}, {"meetingTitle", "Standup"}});
        // Looked up once and used to the end of the test, so the dot has to remain the same item
        // through all later states.
        QQuickItem *dot = rig.item("statusDot");
        QVERIFY(dot);
        // name() gives lower-case "#rrggbb", so the colours expected in this test must be written
        // that way.
        const auto dotColour = [dot] { return dot->property("color").value<QColor>().name(); };
        QCOMPARE(dotColour(), QStringLiteral("#e53935"));

        // Real time passes, the pill's clock does not: nothing it shows changes, so no frame.
        QSignalSpy frames(rig.view(), &QQuickWindow::frameSwapped);
        // A full second of real time would show any animation that runs by itself. One frame is
        // allowed for a late redraw of the state set above.
        QTest::qWait(1000);
        QVERIFY2(frames.size() <= 1, qPrintable(QString::number(frames.size())));

        // One period of the pulse on the pill's clock: a frame for each step and each second.
        frames.clear();
        QStringList colours;
        // The number of steps in one whole pulse, up and back down. It is derived from the model's
        // constants, so the checks below follow if the step is changed.
        const int steps = int(2 * RecordingPillModel::kPulseHalf / RecordingPillModel::kPulseStep);
        for (int i = 0; i < steps; ++i) {
            rig.clock->advance(RecordingPillModel::kPulseStep);
            // Gives the window time to draw after each step; without it several steps could end up
            // in a single frame and the lower bound below would fail.
            QTest::qWait(40);
            colours << dotColour();
        }
        // The colour is noted after each advance, so step k is at index k - 1, and the brightest
        // colour, reached after half the steps, is at steps / 2 - 1.
        QCOMPARE(colours.indexOf(QStringLiteral("#ff7062")), steps / 2 - 1); // all the way at half the period
        QCOMPARE(colours.last(), QStringLiteral("#e53935"));                  // and back
        // The way down passes the same colours as the way up, so the distinct ones are the steps
        // of the rise plus the resting red. With four steps the list is middle, light, middle,
        // red: three colours, 4 / 2 + 1.
        QCOMPARE(QSet<QString>(colours.begin(), colours.end()).size(), steps / 2 + 1);
        QCOMPARE(rig.item("elapsed")->property("text").toString(), QStringLiteral("00:02"));
        // The upper bound leaves two spare frames beyond one per step. The lower bound shows that
        // the pill really does redraw, so a frozen window cannot pass.
        QVERIFY2(frames.size() <= steps + 2, qPrintable(QString::number(frames.size())));
        QVERIFY(frames.size() >= steps / 2);

        // Paused: the dot is amber and still; the time stands, so no frame either.
        rig.setState(QVariantMap{{"isRecording", true}, {"isPaused", true},
                                 {"recordingPausedElapsedSeconds", qint64(5)}, {"meetingTitle", "Standup"}});
        // Lets the frame that shows the paused state go by before counting starts, so only redraws
        // caused by the clock are counted.
        QTest::qWait(40);
        frames.clear();
        for (int i = 0; i < 8; ++i) {
            rig.clock->advance(RecordingPillModel::kPulseStep);
            QTest::qWait(40);
        }
        QCOMPARE(dotColour(), QStringLiteral("#ffa726"));
        QVERIFY2(frames.size() <= 1, qPrintable(QString::number(frames.size())));

        // Running but hidden: the dot does not move.
        rig.setState(QVariantMap{{"isRecording", true}, {"isPaused", false},
                                 {"recordingStartedAtMs", ms(localAt(5, 9))}, {"meetingTitle", "Standup"}});
        rig.view()->hide();
        QTest::qWait(40);
        rig.clock->advance(RecordingPillModel::kPulseStep * 2);
        // A moving dot would be away from rest by now, since one step alone brings it to 0.5.
        // After the view is shown again, that first step gives 0.5, so the pulse starts over from
        // rest and does not jump to where it would have been.
        QCOMPARE(model->dotPulse(), 0.0);
        rig.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.view()));
        rig.clock->advance(RecordingPillModel::kPulseStep);
        QCOMPARE(model->dotPulse(), 0.5);
        QVERIFY(rig.engine->qmlWarnings().isEmpty());
    }

    // The "Open Mirel" button shows the brand mark in white: an 18-pt white disc with the mark
    // cut out, so inside the disc there is both white and the button's dark behind the mark (a
    // plain disc tinted white would be white all over).
    void pillOpenGlyphShowsTheMark()
    {
        PanelRig rig("recordingPillMain", runRecordingPillApp, "mirel/recording_pill", {440, 64});
        rig.setState(QVariantMap{{"isRecording", true}, {"isPaused", true},
                                 {"recordingPausedElapsedSeconds", qint64(5)}, {"meetingTitle", "Standup"}});
        QQuickItem *glyph = rig.item("openGlyph");
        QVERIFY(glyph);
        const QImage shot = rig.view()->grabWindow();
        // With this variable set to a directory, the picture is also saved there to be looked at.
        // The test's result does not depend on it.
        if (const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR"); !dir.isEmpty())
            shot.save(dir + QStringLiteral("/recording-pill.png"));
        // The picture is in device pixels while items are measured in logical points, so each
        // point is multiplied by this ratio before a pixel is read. At a ratio of 2, point (10, 5)
        // is pixel (20, 10).
        const qreal dpr = shot.devicePixelRatio();
        const QRectF box = glyph->mapRectToScene(QRectF(0, 0, glyph->width(), glyph->height()));
        QCOMPARE(box.size(), QSizeF(18, 18));
        int white = 0, dark = 0, inside = 0;
        for (int y = int(box.top()); y < int(box.bottom()); ++y) {
            for (int x = int(box.left()); x < int(box.right()); ++x) {
                // The 0.5 measures from the middle of each point. Stopping at 7 keeps the blended
                // edge of the disc out of the count.
                if (QLineF(box.center(), QPointF(x + 0.5, y + 0.5)).length() > 7)
                    continue;   // well inside the disc's 9-pt radius
                ++inside;
                // Greys between the two limits count as neither, so the blended edges of the mark
                // do not tip the result.
                const int v = qGray(shot.pixel(int(x * dpr), int(y * dpr)));
                white += v > 230 ? 1 : 0;
                dark += v < 110 ? 1 : 0;
            }
        }
        // A radius of 7 covers about 154 points, so this asks for more than about 51 white and 19
        // dark ones. A disc white all over has no dark points and fails.
        QVERIFY2(white > inside / 3 && dark > inside / 8,
                 qPrintable(QStringLiteral("white %1, dark %2 of %3").arg(white).arg(dark).arg(inside)));
        QVERIFY(rig.engine->qmlWarnings().isEmpty());
    }

    // The pill's 1-pt rim is white at 8 % over the pill's own dark: opaque and a shade lighter
    // than the inside, never the see-through window showing under a translucent border.
    void pillRimLiesOverThePill()
    {
        PanelRig rig("recordingPillMain", runRecordingPillApp, "mirel/recording_pill", {440, 64});
        rig.setState(QVariantMap{{"isRecording", true}, {"isPaused", true},
                                 {"recordingPausedElapsedSeconds", qint64(5)}, {"meetingTitle", "Standup"}});
        QVERIFY(rig.item("pillRim"));
        // A format with an alpha channel, so that a see-through rim shows up as alpha below 255.
        const QImage shot = rig.view()->grabWindow().convertToFormat(QImage::Format_ARGB32);
        const qreal dpr = shot.devicePixelRatio();
        // Allows a difference of 2 per channel for rounding in the blending, but none in alpha:
        // the pixel must be fully opaque.
        const auto near = [](QColor a, QColor b) {
            return a.alpha() == 255 && std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                && std::abs(a.blue() - b.blue()) <= 2;
        };
        // Middle of the top and bottom edges, and inside.
        for (const auto &[point, expected] : {std::pair{QPoint(220, 0), QColor(0x2D, 0x2D, 0x2F)},
                                               std::pair{QPoint(220, 63), QColor(0x2D, 0x2D, 0x2F)},
                                               std::pair{QPoint(220, 2), QColor(0x1B, 0x1B, 0x1D)}}) {
            // The expected rim is white at 8 % over the inside colour: 0x1B is 27, and 27 + 0.08 *
            // (255 - 27) is about 45, which is 0x2D. Rows 0 and 63 are the first and last of the
            // 64-point window, and row 2 already lies inside the 1-point rim.
            const QColor got = shot.pixelColor(int(point.x() * dpr), int(point.y() * dpr));
            QVERIFY2(near(got, expected), qPrintable(QStringLiteral("(%1,%2): %3 alpha %4")
                                                         .arg(point.x()).arg(point.y()).arg(got.name()).arg(got.alpha())));
        }
        QVERIFY(rig.engine->qmlWarnings().isEmpty());
    }

    // A button's tooltip shows after half a second of hover, beside the buttons rather than over
    // them, and takes no clicks: a click on the upper part of the hovered button still acts.
    void pillTooltips_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("key");
        QTest::newRow("open") << "openButton" << "Open Mirel" << "open_mirel";
        QTest::newRow("pause") << "pauseButton" << "Pause recording" << "pause_recording";
        QTest::newRow("stop") << "stopButton" << "Stop recording" << "stop_recording";
    }
    void pillTooltips()
    {
        QFETCH(QString, button);
        QFETCH(QString, tip);
        QFETCH(QString, key);
        PanelRig rig("recordingPillMain", runRecordingPillApp, "mirel/recording_pill", {440, 64});
        // Recording and not paused, because the pause row expects the tip and the key the button
        // has only in that state.
        rig.setState(QVariantMap{{"isRecording", true}, {"isPaused", false},
                                 {"recordingStartedAtMs", ms(localAt(5, 9))}, {"meetingTitle", "Standup"}});
        QQuickItem *target = rig.item(button);
        QVERIFY(target);
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseMove(rig.view(), centre);
        // The delay runs on the panel's clock: at 499 ms there must be no tip, and one more
        // millisecond brings it. The real 50 ms wait only handles events and cannot use up the
        // delay.
        rig.clock->advance(std::chrono::milliseconds(499));
        QTest::qWait(50);
        QVERIFY(!rig.shownText(tip));
        rig.clock->advance(std::chrono::milliseconds(1));
        // Searched from the window's content item and not from the root object, so the tip is
        // found even if it is shown in a popup layer outside the panel's own item.
        QTRY_VERIFY(rig.shownText(tip));

        // Nothing of the tooltip lies over a button.
        QQuickItem *shown = rig.shownText(tip);
        // Climbs from the text to the item just below "pillTooltip", or below the content item, so
        // that the rectangle tested is the tip's outer box and not only its letters.
        while (shown->parentItem() && shown->parentItem() != rig.view()->contentItem()
               && shown->parentItem()->objectName() != QLatin1String("pillTooltip"))
            shown = shown->parentItem();
        const QRectF tipRect = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        for (const char *name : {"openButton", "pauseButton", "stopButton"}) {
            QQuickItem *b = rig.item(QString::fromLatin1(name));
            // All three buttons are checked, not only the hovered one, since a tip beside one
            // button could cover its neighbour. Rectangles that merely touch do not intersect.
            QVERIFY2(!tipRect.intersects(b->mapRectToScene(QRectF(0, 0, b->width(), b->height()))), name);
        }

        // A click on the upper part of the button, where a tooltip above it would sit.
        const QPoint upper = target->mapToScene(QPointF(target->width() / 2, target->height() * 0.2)).toPoint();
        // One fifth of the way down the button, with the tip still open. Exactly one action with
        // the button's own key shows that the click went to the button and was not swallowed.
        QTest::mouseMove(rig.view(), upper);
        QTest::mouseClick(rig.view(), Qt::LeftButton, {}, upper);
        QTest::qWait(30);
        QStringList keys;
        for (const auto &c : rig.sent("action"))
            keys << c.arguments.toMap().value("key").toString();
        QCOMPARE(keys, QStringList{key});

        // Leaving the button takes the tooltip away.
        QTest::mouseMove(rig.view(), rig.item("dragArea")->mapToScene(QPointF(4, 4)).toPoint());
        QTRY_VERIFY(!rig.shownText(tip));
        QVERIFY(rig.engine->qmlWarnings().isEmpty());
    }

    // --- meeting-detected panel

    void meetingPanelTexts_data()
    {
        QTest::addColumn<QVariantMap>("state");
        QTest::addColumn<QStringList>("expected");   // title, subtitle, big text, button label, showButton
        // Without a title or a button label the defaults are used, the big text falls back to the
        // app's name, and the button is shown unless the state says otherwise.
        QTest::newRow("detected") << QVariantMap{{"appName", "Zoom Workplace"}, {"bundleId", "us.zoom"}}
                                  << QStringList({"Meeting Detected", "", "Zoom Workplace", "Record Audio", "true"});
        QTest::newRow("ten-minute reminder")
            << QVariantMap{{"title", "Meeting starting in 10 min"}, {"subtitle", "9:30 AM"}, {"bigText", "Weekly sync"},
                           {"buttonLabel", ""}, {"showButton", false}}
            << QStringList({"Meeting starting in 10 min", "9:30 AM", "Weekly sync", "Record Audio", "false"});
        // Empty strings count as missing. The big text is left empty because the app's name, its
        // fallback, is empty too.
        QTest::newRow("empty texts fall back") << QVariantMap{{"title", ""}, {"bigText", ""}, {"appName", ""}}
                                               << QStringList({"Meeting Detected", "", "", "Record Audio", "true"});
    }
    void meetingPanelTexts()
    {
        QFETCH(QVariantMap, state);
        QFETCH(QStringList, expected);
        // The model is built directly on an engine that is never run and has no view, so only its
        // texts are tested, without QML. The model is declared after the engine and is therefore
        // destroyed before it.
        engine::EntryTable entries;
        engine::Engine engine("popup", "meetingDetectedPopupMain", entries);
        MeetingDetectedModel model(engine);
        const auto s = MeetingDetectedSnapshot::fromMap(state);
        QVERIFY(s);
        QMetaObject::invokeMethod(&model, [] {});
        // The host's channel lasts for this one statement; the wait that follows gives the state
        // time to reach the model.
        engine::MethodChannel(engine.messenger(), "mirel/meeting_popup", engine::Side::Host).invokeMethod("setState", state);
        QTest::qWait(20);
        // The flag is turned into text so that all five values are compared in one list, in the
        // order given by the column's comment.
        QCOMPARE(QStringList({model.titleText(), model.subtitleText(), model.bigText(), model.buttonLabel(),
                              model.showButton() ? "true" : "false"}),
                 expected);
    }

    void meetingSnapshotReading()
    {
        // The icon may arrive as a list of integers, which is turned into bytes one by one: 137 is
        // 0x89, and 80, 78, 71 are the letters P, N, G.
        auto bytes = MeetingDetectedSnapshot::fromMap({{"iconPng", QVariantList{qint64(137), qint64(80), qint64(78), qint64(71)}}});
        QVERIFY(bytes && bytes->iconPng);
        QCOMPARE(*bytes->iconPng, QByteArray("\x89PNG"));
        // An icon of the wrong type is only dropped and the rest of the snapshot stays usable,
        // unlike the wrong types below, which refuse it altogether.
        auto odd = MeetingDetectedSnapshot::fromMap({{"iconPng", "not bytes"}});
        QVERIFY(odd && !odd->iconPng);
        QVERIFY(!MeetingDetectedSnapshot::fromMap({{"showButton", "no"}}));
        QVERIFY(!MeetingDetectedSnapshot::fromMap({{"bundleId", 5}}));
        QVERIFY(!MeetingDetectedSnapshot::fromMap({{"title", QVariantList{}}}));
    }

    void meetingPanelView()
    {
        PanelRig rig("meetingDetectedPopupMain", runMeetingDetectedPopupApp, "mirel/meeting_popup", {380, 220});
        QCOMPARE(rig.sent("ready").size(), 1);
        rig.setState(QVariantMap{{"appName", "Zoom Workplace"}});
        QTRY_VERIFY(!rig.sent("reportHeight").isEmpty());
        // Kept to compare with the card without buttons further down, which must be lower even
        // though it has a subtitle and a longer text.
        const double withButtons = rig.sent("reportHeight").last().arguments.toMap().value("height").toDouble();
        QVERIFY(rig.shown("monogram"));
        QVERIFY(rig.shown("buttons"));
        QCOMPARE(rig.text("title"), "Meeting Detected");
        QCOMPARE(rig.text("bigText"), "Zoom Workplace");

        rig.click(rig.item("recordButton"));
        QCOMPARE(rig.sent("action").last().arguments, QVariant(QVariantMap{{"actionId", "TAKE_NOTES"}}));
        rig.click(rig.item("skipButton"));
        rig.click(rig.item("closeButton"));
        // Skip and close both send "dismiss", one call each.
        QCOMPARE(rig.sent("dismiss").size(), 2);

        // Without this the next wait would end at once on a height reported for the earlier state.
        rig.calls.clear();
        rig.setState(QVariantMap{{"title", "Meeting starting in 10 min"}, {"subtitle", "9:30 AM"},
                                 {"bigText", "A rather long meeting title that keeps going well past the width of the card "
                                             "and then some more words so that it has to end with an ellipsis"},
                                 {"buttonLabel", ""}, {"showButton", false}});
        QTRY_VERIFY(!rig.sent("reportHeight").isEmpty());
        const double without = rig.sent("reportHeight").last().arguments.toMap().value("height").toDouble();
        QVERIFY2(without < withButtons, qPrintable(QString("%1 vs %2").arg(without).arg(withButtons)));
        QVERIFY(!rig.shown("buttons"));
        // The long text is held to two lines and elided, so the length of a title cannot make the
        // card grow any further.
        QCOMPARE(rig.item("bigText")->property("lineCount").toInt(), 2);
        QVERIFY(rig.item("bigText")->property("truncated").toBool());

        // Heights follow the line heights as multiples of the font size, and every new state is
        // reported, even one of the same height as the last (the host resets the panel's size).
        const QVariantMap detected{{"appName", "Zoom"}};
        // Neither state mentions showButton, so both cards have their buttons. The expected sums,
        // 156.55 and 163.75, differ only in the second term, 28 against 35.2, and only the
        // reminder has a subtitle.
        const QVariantMap reminder{{"title", "Standup"}, {"subtitle", "9:30 AM"}, {"bigText", "Standup"}};
        for (const auto &[state, expected] : {std::pair{detected, 14 + 28 + 14 + 23.75 + 24 + 36.8 + 16},
                                              std::pair{reminder, 14 + 35.2 + 14 + 23.75 + 24 + 36.8 + 16}}) {
            // The second round sends the same state again to an empty call list, so it passes only
            // if the unchanged height is reported once more.
            for (int round = 0; round < 2; ++round) {
                rig.calls.clear();
                rig.setState(state);
                QTRY_VERIFY(!rig.sent("reportHeight").isEmpty());
                QTest::qWait(50); // a layout pass may report once more; the last report counts
                const double height = rig.sent("reportHeight").last().arguments.toMap().value("height").toDouble();
                QVERIFY2(std::abs(height - expected) < 0.6, qPrintable(QString("%1 vs %2").arg(height).arg(expected)));
            }
        }

        // A malformed state keeps the card.
        rig.setState(QVariantMap{{"showButton", "yes"}, {"title", "Other"}});
        // The title in the refused map was valid, but it is not taken over either; the card still
        // shows the last reminder.
        QCOMPARE(rig.text("title"), "Standup");
        QVERIFY(rig.engine->qmlWarnings().isEmpty());
    }

    // The app glyph covers its square and is cut to the rounded corners; bytes that are no
    // picture leave the monogram instead of an image that fails to load.
    void meetingPanelAppGlyph()
    {
        // Twice as wide as high, so that covering the square and merely fitting into it give
        // different pictures.
        QImage wide(40, 20, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && wide.save(&buffer, "PNG"));

        const QImage glyph = roundedAppGlyph(png, 84, 24);
        QCOMPARE(glyph.size(), QSize(84, 84));
        QCOMPARE(qAlpha(glyph.pixel(0, 0)), 0);   // corners cut
        QCOMPARE(qAlpha(glyph.pixel(83, 83)), 0);
        QCOMPARE(glyph.pixelColor(42, 42), QColor(Qt::red));
        // To cover the square, 20 rows are scaled by 4.2 to 84, the width becomes 168, and the
        // sides are cropped. Fitted inside instead, the picture would be only 42 high and this
        // point near the top would be empty.
        QCOMPARE(glyph.pixelColor(42, 1), QColor(Qt::red)); // a wide picture still fills top to bottom
        QCOMPARE(glyph.pixelColor(1, 42), QColor(Qt::red)); // and side to side
        // Bytes that cannot be decoded give a null image, not an error, which is the case where
        // the card keeps its monogram.
        QVERIFY(roundedAppGlyph("not a picture", 84, 24).isNull());

        PanelRig rig("meetingDetectedPopupMain", runMeetingDetectedPopupApp, "mirel/meeting_popup", {380, 220});
        rig.setState(QVariantMap{{"appName", "Zoom"}, {"iconPng", png}});
        QTRY_VERIFY(rig.shown("appIcon"));
        QTRY_COMPARE(rig.item("appIcon")->property("status").toInt(), 1); // Image.Ready
        QVERIFY(!rig.shown("monogram"));
        // These bytes start like a PNG but cannot be decoded, so looking at the first bytes would
        // not be enough. The earlier good icon must go as well, since this state replaces it.
        rig.setState(QVariantMap{{"appName", "Zoom"}, {"iconPng", QByteArray("\x89PNG broken")}});
        QTRY_VERIFY(rig.shown("monogram"));
        QVERIFY(rig.engine->qmlWarnings().isEmpty());
    }
};

// The panel tests open QQuickView windows, so they need the GUI application that QTEST_MAIN
// creates. The moc file is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_MAIN(PanelsTest)
#include "test_panels.moc"

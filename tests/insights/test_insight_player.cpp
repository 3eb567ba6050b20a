// The recording player's logic against a fake player on a manual clock: address resolution and
// its bound, play from the start after the end, clamped seeks, dragging, and the address log.
#include "presentation/meeting_insights/insight_player.h"
#include "support/manual_clock.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// Writes down the calls it gets, in order, and reports nothing by itself. A play() here leads to
// no playingChanged until the test raises it, so each test decides what the player says and when.
class FakePlayer final : public AudioPlayerBackend {
public:
    QStringList calls;
    void setSource(const QUrl &url) override { calls << "source " + url.toString(); }
    void play(std::int64_t fromMs) override { calls << "play " + QString::number(fromMs); }
    void pause() override { calls << "pause"; }
    QString seekError;  // what the next seeks answer
    // The call is noted before the answer is given, so a refused seek shows up in calls too.
    QString seek(std::int64_t ms) override
    {
        calls << "seek " + QString::number(ms);
        return seekError;
    }
};

// The address is taken by value because the coroutine outlives the call that made it. The clock is
// a reference and has to live until the wait is over.
QCoro::Task<std::optional<QString>> answerAfter(Clock &clock, std::chrono::milliseconds delay, std::optional<QString> url)
{
    co_await ClockDelay(clock, delay);
    co_return url;
}

// The exception is thrown after the wait, so it reaches the controller through the awaited task
// and not from the call to the resolver.
QCoro::Task<std::optional<QString>> failAfter(Clock &clock, std::chrono::milliseconds delay)
{
    co_await ClockDelay(clock, delay);
    throw std::runtime_error("no answer");
}

// Members are destroyed in reverse order, so the card goes first, while the clock and player it
// refers to still exist. Keep it declared last.
struct Fixture {
    ManualClock clock;
    FakePlayer player;
    // Counts the resolver calls, to show that a meeting without a usable id is never asked about.
    int resolves = 0;
    std::unique_ptr<InsightPlayerController> card;

    // The card is started here, so the wait for the address is already running when a test first
    // advances the clock. When fail is set, url is ignored.
    Fixture(const QString &meetingId, std::chrono::milliseconds delay, std::optional<QString> url, bool fail = false)
    {
        // The resolver captures this, so a Fixture must stay where it was built.
        card = std::make_unique<InsightPlayerController>(meetingId, player, [this, delay, url, fail] {
            ++resolves;
            return fail ? failAfter(clock, delay) : answerAfter(clock, delay, url);
        }, clock);
        card->start();
    }
    // Resolved with a 70-second recording loaded.
    void ready()
    {
        // Enough only for fixtures whose address takes at most one second.
        clock.advance(1s);
        player.durationChanged(70000);
        // What was recorded while the address was resolved is dropped, so a test compares only the
        // calls it causes itself.
        player.calls.clear();
    }
};

// Never opened: the fake player only notes it down.
const QString kUrl = QStringLiteral("http://127.0.0.1:9/media/s-1.wav?signature=secret");

} // namespace

class InsightPlayerTest : public QObject {
    Q_OBJECT
private slots:
    // Delay and advance are whole seconds on the manual clock, so even the row with an hour's
    // delay takes no real time.
    void resolution_data()
    {
        QTest::addColumn<QString>("meetingId");
        QTest::addColumn<int>("delayS");
        QTest::addColumn<bool>("hasUrl");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("advanceS");
        QTest::addColumn<QString>("shown");  // loading/enabled/failed text
        // The clock stops exactly when the answer is due, which is enough for it to arrive.
        QTest::newRow("address") << "m-1" << 1 << true << false << 1 << "ready";
        QTest::newRow("still loading") << "m-1" << 5 << true << false << 4 << "loading";
        QTest::newRow("no address: disabled, no text") << "m-1" << 1 << false << false << 1 << "disabled";
        QTest::newRow("failure: disabled, no text") << "m-1" << 1 << true << true << 1 << "disabled";
        // The answer would come after an hour. Advancing exactly 30 s already ends the wait, so
        // the bound itself counts as expired.
        QTest::newRow("never answers: bounded at 30 s") << "m-1" << 3600 << true << false << 30 << "disabled";
        // This row and the next have an address ready to give, but the card fails on the meeting
        // id without asking for it.
        QTest::newRow("unknown meeting") << "Unknown" << 1 << true << false << 1 << "failed: Recording unavailable";
        QTest::newRow("empty meeting") << "" << 1 << true << false << 1 << "failed: Recording unavailable";
    }
    void resolution()
    {
        QFETCH(QString, meetingId);
        QFETCH(int, delayS);
        QFETCH(bool, hasUrl);
        QFETCH(bool, fail);
        QFETCH(int, advanceS);
        QFETCH(QString, shown);
        Fixture f(meetingId, std::chrono::seconds(delayS), hasUrl ? std::optional<QString>(kUrl) : std::nullopt, fail);
        f.clock.advance(std::chrono::seconds(advanceS));
        // Loading is looked at first and failed before enabled, so a card with two of these set at
        // once would show up as the earlier one.
        const QString state = f.card->loading() ? QStringLiteral("loading")
            : f.card->failed()                  ? "failed: " + f.card->unavailableText()
            : f.card->enabled()                 ? QStringLiteral("ready")
                                                : QStringLiteral("disabled");
        QCOMPARE(state, shown);
        QCOMPARE(f.resolves, meetingId == "m-1" ? 1 : 0);
        if (shown == QLatin1String("disabled"))
            QCOMPARE(f.card->unavailableText(), QString());
    }

    // An answer arriving after the bound is dropped.
    void lateAnswerAfterTheBoundIsDropped()
    {
        // The address is due at 40 s, 10 s past the bound, and one advance to 45 s passes both
        // moments.
        Fixture f(QStringLiteral("m-1"), 40s, kUrl);
        f.clock.advance(45s);
        QVERIFY(!f.card->enabled());
        // Not even a source was set, so the late address never reached the player.
        QCOMPARE(f.player.calls, QStringList{});
    }

    // Four presses give play 0, pause, play 20000 and play 0. The card takes its playing state and
    // position from the player's reports, so the fake has to raise them between the presses.
    void playPauseAndTheEnd()
    {
        Fixture f(QStringLiteral("m-1"), 1s, kUrl);
        f.ready();
        f.card->togglePlayPause();
        f.player.playingChanged(true);
        f.player.positionChanged(20000);
        f.card->togglePlayPause();
        f.player.playingChanged(false);
        f.card->togglePlayPause();  // resumes where it was
        // Completion puts the position at the full 70000 ms without a position report, and that is
        // what makes the next play start from 0.
        f.player.completed();
        QCOMPARE(f.card->position(), 70000);
        f.card->togglePlayPause();  // from the start again
        // The extra parentheses keep the commas inside the braces from being read as macro
        // arguments.
        QCOMPARE(f.player.calls, (QStringList{"play 0", "pause", "play 20000", "play 0"}));
    }

    void seeksClampAndDragging()
    {
        Fixture f(QStringLiteral("m-1"), 1s, kUrl);
        f.card->seekRelative(15000);  // duration unknown: nothing
        f.ready();
        f.player.positionChanged(10000);
        // 10000 - 15000 would be -5000, so the seek goes to 0.
        f.card->seekRelative(-15000);
        f.player.positionChanged(60000);
        // 60000 + 15000 would be 75000, past the 70000 ms recording, so the seek goes to its end.
        f.card->seekRelative(15000);
        QCOMPARE(f.player.calls, (QStringList{"seek 0", "seek 70000"}));
        // The fake has reported nothing since the seek: the card shows the target at once, 70 s as
        // 1:10.
        QCOMPARE(f.card->positionText(), QStringLiteral("1:10"));

        f.card->dragStart();
        f.card->dragTo(5000);
        f.player.positionChanged(61000);  // ignored while dragging
        QCOMPARE(f.card->position(), 5000);
        f.card->dragEnd(5000);
        // The drag is over, so the player's reports move the bar again.
        f.player.positionChanged(5200);
        QCOMPARE(f.card->position(), 5200);
        QCOMPARE(f.player.calls.last(), QStringLiteral("seek 5000"));
    }

    // A seek the player refuses at the end of a drag is logged; the bar follows the player again.
    void failedSeekAfterADragIsLogged()
    {
        Fixture f(QStringLiteral("m-1"), 1s, kUrl);
        f.ready();
        f.player.positionChanged(10000);
        // Stays set, so each seek from here on is refused.
        f.player.seekError = QStringLiteral("the recording cannot seek");
        f.card->dragStart();
        f.card->dragTo(40000);
        // Must come before the call that logs. The text has to match exactly, and the test fails
        // if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, "[InsightAudioPlayer] seek (end) failed: the recording cannot seek");
        f.card->dragEnd(40000);
        QCOMPARE(f.player.calls.last(), QStringLiteral("seek 40000"));
        // The refused target of 40000 doesn't stick: the next report replaces it.
        f.player.positionChanged(10500);
        QCOMPARE(f.card->position(), 10500);
    }

    // A player error (the recording could not be opened), before play or while playing: the card
    // fails with "Recording unavailable", is not playing whatever the player says after, and
    // takes no press.
    void playerErrorFailsTheCard_data()
    {
        QTest::addColumn<bool>("playingFirst");
        QTest::newRow("when opened") << false;
        QTest::newRow("after play") << true;
    }
    void playerErrorFailsTheCard()
    {
        QFETCH(bool, playingFirst);
        Fixture f(QStringLiteral("m-1"), 1s, kUrl);
        f.ready();
        if (playingFirst) {
            f.card->togglePlayPause();
            f.player.playingChanged(true);
        }
        f.player.failed(QStringLiteral("Could not open the media"));
        // A late "playing" report after the error, which the card must not believe.
        f.player.playingChanged(true);
        QVERIFY(f.card->failed());
        QVERIFY(!f.card->playing());
        QVERIFY(!f.card->enabled());
        QCOMPARE(f.card->unavailableText(), QStringLiteral("Recording unavailable"));
        // In the "after play" row the first press has left a call here; it is cleared so that only
        // the press below counts.
        f.player.calls.clear();
        f.card->togglePlayPause();
        QCOMPARE(f.player.calls, QStringList{});
    }

    // The unknown meeting fails the card from the start. Drags and presses on it must end without
    // one call to the player, the seek at the drag's end included.
    void disabledCardTakesNoDrag()
    {
        Fixture f(QStringLiteral("Unknown"), 1s, kUrl);
        f.card->dragStart();
        f.card->dragTo(3000);
        f.card->dragEnd(3000);
        f.card->togglePlayPause();
        QCOMPARE(f.player.calls, QStringList{});
    }

    // User name, password, port, query and fragment are all removed, so only the scheme, host and
    // path reach the log.
    void addressLogHidesTheSignature()
    {
        QCOMPARE(InsightPlayerController::addressForLog(QStringLiteral("https://u:p@rec.example:8443/signed/s-1.wav?signature=abc#t")),
                 QStringLiteral("https://rec.example/signed/s-1.wav"));
    }
};

QTEST_GUILESS_MAIN(InsightPlayerTest)
#include "test_insight_player.moc"

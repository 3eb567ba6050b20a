// The one-time code's digit boxes and the resend countdown.
#include "presentation/auth/otp_code_boxes.h"
#include "presentation/auth/resend_countdown.h"
#include "support/manual_clock.h"

#include <QtTest>

using namespace mirel;
using Input = OtpCodeBoxes::Input;
using Ending = ResendCountdown::Ending;

// Checks the digit boxes and the resend countdown as plain objects, with no window and no real
// waiting. Box cases run a small action script through play() and compare the rendered boxes, the
// focus and the submit count with the table row. Countdown cases move a manual clock forward and
// read the state afterwards. The enums are registered as metatypes so that they can travel through
// the test tables' columns.
Q_DECLARE_METATYPE(OtpCodeBoxes::Input)
Q_DECLARE_METATYPE(ResendCountdown::Ending)

namespace {

// Plays a script of user actions, separated by ';': "i=text" sets box i's text to `text` (typing
// or pasting), "i<" is a Backspace key-down in box i, "@i" focuses box i. Answers how many actions
// left the code complete after a change, which is how often a view submitting on the sixth digit
// would submit.
int play(OtpCodeBoxes &boxes, const QString &script)
{
    // Trimming lets scripts put a blank after ';'. Blanks inside the text survive, so "1=12 3"
    // reaches the box with its gap.
    int submits = 0;
    for (const QString &raw : script.split(';', Qt::SkipEmptyParts)) {
        const QString action = raw.trimmed();
        bool changed = false;
        if (action.startsWith('@')) {
            boxes.setFocus(action.mid(1).toInt());
        } else if (action.endsWith('<')) {
            // A trailing '<' is tested before '=', so a script cannot set a text that ends in '<'.
            changed = boxes.backspace(action.chopped(1).toInt());
        } else {
            const qsizetype eq = action.indexOf('=');
            // With nothing after '=', as in "1=", the text is empty and the box is cleared.
            changed = boxes.edit(action.left(eq).toInt(), action.mid(eq + 1));
        }
        // Both conditions matter: retyping the same digit leaves the code complete but is no
        // change, and focusing a box never counts.
        if (changed && boxes.isComplete())
            ++submits;
    }
    return submits;
}

// The boxes as one line, '_' for an empty box.
QString shown(const OtpCodeBoxes &boxes)
{
    QString line;
    // A box's whole text is appended, so a box wrongly holding two characters makes the line too
    // long and fails the comparison.
    for (int i = 0; i < OtpCodeBoxes::boxCount; ++i)
        line += boxes.box(i).isEmpty() ? QStringLiteral("_") : boxes.box(i);
    return line;
}

} // namespace

// Qt Test runs the private slots, calling each test once per row of the function with the same
// name plus "_data". Every run builds its own boxes or countdown, so no state passes between rows.
class OtpEntryTest : public QObject {
    Q_OBJECT
private slots:
    void boxes_data()
    {
        QTest::addColumn<Input>("input");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("submits");

        const int none = OtpCodeBoxes::noFocus;
        const auto first = Input::FirstCharacter;
        const auto spread = Input::Spread;
        const QString sixTyped = "@0; 0=1; 1=2; 2=3; 3=4; 4=5; 5=6";

        // Typing box by box.
        QTest::newRow("sixth digit completes once") << first << sixTyped << "123456" << 5 << 1;
        // A single digit typed into the last box gives up the focus here, while FirstCharacter
        // stays on box 5. A paste that reaches the last box keeps the focus in both modes.
        QTest::newRow("spread: last digit drops the focus") << spread << sixTyped << "123456" << none << 1;
        QTest::newRow("five digits do not complete") << first << "0=1; 1=2; 2=3; 3=4; 4=5" << "12345_" << 5 << 0;
        // Box 5 is already filled, so the change that completes the code is the one in box 4, and
        // only that one counts.
        QTest::newRow("last box filled first, others after") << first << "5=6; @0; 0=1; 1=2; 2=3; 3=4; 4=5"
                                                             << "123456" << 5 << 1;

        // What a box keeps.
        QTest::newRow("letters dropped") << first << "0=a; 0=-" << "______" << none << 0;
        QTest::newRow("letter then digit keeps the digit") << first << "0=x7" << "7_____" << 1 << 0;
        // U+0663 is a digit in Unicode, so a check by Unicode category alone would let it through.
        QTest::newRow("non-ASCII digit dropped") << first << QString("0=\u0663") << "______" << none << 0;
        QTest::newRow("paste keeps the first digit") << first << "0=987654" << "9_____" << 1 << 0;
        // The first character of "47" is the 4 already there, so nothing changes and the focus
        // does not move on.
        QTest::newRow("typing into a filled box keeps it") << first << "0=4; @0; 0=47" << "4_____" << 0 << 0;
        QTest::newRow("replacing a digit moves on") << first << "0=4; @0; 0=7" << "7_____" << 1 << 0;

        // Correcting after a refused code: the boxes stay, a changed digit submits again, the
        // same digit does not.
        QTest::newRow("changed digit resubmits") << first << sixTyped + "; @3; 3=9" << "123956" << 4 << 2;
        QTest::newRow("same digit is no change") << first << sixTyped + "; @3; 3=4" << "123456" << 3 << 1;

        // Emptying a box.
        QTest::newRow("cleared box keeps the focus") << first << "0=1; 1=2; @1; 1=" << "1_____" << 1 << 0;
        // Clearing box 1 moves the focus to box 0; in FirstCharacter mode it stays on box 1.
        QTest::newRow("spread: cleared box steps back") << spread << "0=1; 1=2; @1; 1=" << "1_____" << 0 << 0;
        QTest::newRow("spread: clearing box 0 stays") << spread << "0=1; @0; 0=" << "______" << 0 << 0;

        // Backspace.
        QTest::newRow("backspace in empty box clears the previous") << first << "0=1; 1=2; 2<" << "1_____" << 1 << 0;
        // The first Backspace empties box 1 and focuses it. Box 1 is then empty itself, so the
        // second one clears box 0.
        QTest::newRow("backspace twice walks back") << first << "0=1; 1=2; 2<; 1<" << "______" << 0 << 0;
        // Box 1 keeps its 2 because deleting it is left to the text field, whose new text would
        // arrive as an edit.
        QTest::newRow("backspace in a filled box is the field's") << first << "0=1; 1=2; @1; 1<" << "12____" << 1 << 0;
        QTest::newRow("backspace in the first box does nothing") << first << "0=1; @0; 0=; 0<" << "______" << 0 << 0;
        QTest::newRow("spread: backspace likewise") << spread << "0=1; 1=2; 2<" << "1_____" << 1 << 0;

        // Spreading.
        QTest::newRow("spread: paste fills from the box") << spread << "@0; 0=123456" << "123456" << 5 << 1;
        // Five boxes remain from box 1, so 12345 fits and 678 is dropped. Box 0 is still empty,
        // hence no submit.
        QTest::newRow("spread: eight digits into the second box") << spread << "@1; 1=12345678" << "_12345" << 5 << 0;
        QTest::newRow("spread: short paste focuses after it") << spread << "@1; 1=12 3" << "_123__" << 4 << 0;
        QTest::newRow("spread: non-digits removed first") << spread << "0=1a-2" << "12____" << 2 << 0;
        QTest::newRow("spread: typing into a filled box") << spread << "0=4; @0; 0=47" << "47____" << 2 << 0;
        // Only boxes 0 and 1 are overwritten; box 2 keeps its 3, and the focus lands just after
        // the pasted digits.
        QTest::newRow("spread: paste over filled boxes") << spread << "0=1; 1=2; 2=3; @0; 0=98" << "983___" << 2 << 0;
        QTest::newRow("spread: into the last box keeps one") << spread << "@5; 5=78" << "_____7" << 5 << 0;
    }
    void boxes()
    {
        QFETCH(Input, input);
        QFETCH(QString, script);
        OtpCodeBoxes boxes(input);
        const int submits = play(boxes, script);
        QTEST(shown(boxes), "expected");
        QTEST(boxes.focus(), "focus");
        QTEST(submits, "submits");
        // Ties isComplete() to the rendered boxes in every row, whatever the submit count was.
        QCOMPARE(boxes.isComplete(), !shown(boxes).contains('_'));
    }

    void codeJoinsTheBoxesInOrder()
    {
        OtpCodeBoxes boxes;
        play(boxes, "3=4; 0=1; 5=6; 1=2; 4=5; 2=3");
        QCOMPARE(boxes.code(), QString("123456"));
        play(boxes, "@2; 2=");
        // An empty box adds nothing to the code, so the gap at box 2 closes up and five digits
        // remain.
        QCOMPARE(boxes.code(), QString("12456"));
        QVERIFY(!boxes.isComplete());
    }

    // Seconds after start → seconds shown, resend allowed, timer still running.
    void countdown_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("running");

        QTest::newRow("start") << Ending::StopAtZero << 0 << 30 << false << true;
        QTest::newRow("one tick") << Ending::StopAtZero << 1 << 29 << false << true;
        QTest::newRow("29 s") << Ending::StopAtZero << 29 << 1 << false << true;
        QTest::newRow("30 s: allowed at zero") << Ending::StopAtZero << 30 << 0 << true << false;
        QTest::newRow("long after: stopped at zero") << Ending::StopAtZero << 120 << 0 << true << false;
        // ShowZero spends one more second at 0 with the resend still refused; the 31st tick allows
        // it and stops the timer.
        QTest::newRow("show zero: 30 s shows 0") << Ending::ShowZero << 30 << 0 << false << true;
        QTest::newRow("show zero: 31 s allowed") << Ending::ShowZero << 31 << 0 << true << false;
        QTest::newRow("show zero: long after") << Ending::ShowZero << 120 << 0 << true << false;
    }
    void countdown()
    {
        QFETCH(Ending, ending);
        QFETCH(int, after);
        test::ManualClock clock;
        int changes = 0;
        ResendCountdown countdown(clock, ending, [&] { ++changes; });
        countdown.start();
        clock.advance(std::chrono::seconds(after));
        QTEST(countdown.secondsLeft(), "seconds");
        QTEST(countdown.canResend(), "allowed");
        QTEST(countdown.isRunning(), "running");
        // One announcement for the start and one per tick, none once stopped.
        const int ticks = ending == Ending::StopAtZero ? std::min(after, 30) : std::min(after, 31);
        // For 120 s this expects 31 changes with StopAtZero and 32 with ShowZero.
        QCOMPARE(changes, 1 + ticks);
    }

    void resendIsInertUntilAllowedAndRestarts()
    {
        test::ManualClock clock;
        ResendCountdown countdown(clock, Ending::StopAtZero);
        countdown.start();
        clock.advance(std::chrono::seconds(29));
        // A refused claim must leave the countdown as it was, still at 1.
        QVERIFY(!countdown.claimResend());
        QCOMPARE(countdown.secondsLeft(), 1);

        clock.advance(std::chrono::seconds(1));
        QVERIFY(countdown.claimResend());
        QCOMPARE(countdown.secondsLeft(), 30);
        QVERIFY(!countdown.canResend());
        QVERIFY(!countdown.claimResend()); // a second tap right after does nothing

        clock.advance(std::chrono::seconds(10));
        QCOMPARE(countdown.secondsLeft(), 20);
        // Claiming restarts the countdown, which must leave one timer running, not two.
        QCOMPARE(clock.activeTimers(), 1);
    }

    void restartDropsTheRunningCountdown()
    {
        test::ManualClock clock;
        ResendCountdown countdown(clock, Ending::StopAtZero);
        countdown.start();
        // The old timer has ticked once at 1 s and would tick again at 2 s, 500 ms after the
        // restart.
        clock.advance(std::chrono::milliseconds(1500));
        countdown.start();
        QCOMPARE(clock.activeTimers(), 1);
        clock.advance(std::chrono::milliseconds(900));
        QCOMPARE(countdown.secondsLeft(), 30); // the old timer's tick at 2 s does not count
        // Now a full second has passed since the restart, so the new timer's first tick is due.
        clock.advance(std::chrono::milliseconds(100));
        QCOMPARE(countdown.secondsLeft(), 29);
    }

    void restartFromInsideATick()
    {
        test::ManualClock clock;
        // Declared before it is filled because the callback captures it by reference; start()
        // comes after the assignment, so the callback finds a valid pointer.
        std::unique_ptr<ResendCountdown> countdown;
        countdown = std::make_unique<ResendCountdown>(clock, Ending::StopAtZero, [&] {
            // The claim sets the countdown back to 30 and canResend() to false, so a change
            // announced by the restart claims nothing again.
            if (countdown->canResend())
                countdown->claimResend();
        });
        countdown->start();
        // The 30th tick reaches zero and its callback restarts at once; the tick must not stop the
        // new timer when it returns.
        clock.advance(std::chrono::seconds(30));
        QCOMPARE(countdown->secondsLeft(), 30);
        QVERIFY(countdown->isRunning());
        clock.advance(std::chrono::seconds(5));
        QCOMPARE(countdown->secondsLeft(), 25);
    }

    void closingStopsTheTimer()
    {
        test::ManualClock clock;
        int changes = 0;
        {
            // The inner block destroys the countdown while its timer is still running.
            ResendCountdown countdown(clock, Ending::StopAtZero, [&] { ++changes; });
            countdown.start();
            clock.advance(std::chrono::seconds(3));
        }
        QCOMPARE(clock.activeTimers(), 0);
        clock.advance(std::chrono::seconds(30));
        // One change for the start and three for the ticks; the 30 s after destruction add none.
        QCOMPARE(changes, 4);
    }
};

// A core application is enough here, so the test needs no display.
QTEST_GUILESS_MAIN(OtpEntryTest)
#include "test_otp_entry.moc"

// The text rules of the insight cards and the player: escaped sequences, TL;DR runs, evidence
// timestamps, collapsed text, player times, seek clamps and the seek bar's range.
#include "presentation/meeting_insights/insight_text_rules.h"

#include <QtTest>

using namespace mirel::insight_text;

namespace {
QString describe(const QList<Run> &runs)
{
    QStringList out;
    for (const Run &r : runs)
        out << (r.style == Run::Style::bold ? "B:" : r.style == Run::Style::italic ? "I:" : "P:") + r.text;
    return out.join(u'|');
}
} // namespace

class InsightTextRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The inputs are C++ literals, so a doubled backslash is one character: "a\\nb" holds a
    // backslash and the letter n, and the expected "a\nb" a real line break.
    void normalizeMarkdown_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("escaped line break") << "a\\nb" << "a\nb";
        QTest::newRow("tab and quote") << "\\tx \\\"y\\\"" << "x \"y\"";  // the leading tab is trimmed
        // Two backslashes in the text become one.
        QTest::newRow("double backslash last") << "a\\\\b" << "a\\b";
        // The escaped break at the end is gone as well, so trimming comes after the sequences are
        // decoded. Trimming first would leave a line break behind "body".
        QTest::newRow("trimmed") << "  body \\n " << "body";
    }
    void normalizeMarkdown()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        // The qualified name is needed: inside the class the plain name finds the test slot
        // itself, which takes no argument. The same holds for the tests below.
        QCOMPARE(mirel::insight_text::normalizeMarkdown(in), out);
    }

    void tldrRuns_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("runs");
        // The asterisks go, while the spaces and punctuation around them stay in the plain runs,
        // so the joined texts still read as the sentence.
        QTest::newRow("bold and italic") << "Launch **holds**, kit *late*." << "P:Launch |B:holds|P:, kit |I:late|P:.";
        QTest::newRow("unmatched asterisk stays") << "Only one * here" << "P:Only one * here";
        QTest::newRow("italic does not cross lines") << "*a\nb*" << "P:*a\nb*";
        // HTML and link syntax get no run of their own and stay literally in one plain run.
        QTest::newRow("markup in text stays text") << "<b>x</b> [l](http://e)" << "P:<b>x</b> [l](http://e)";
        QTest::newRow("empty") << "" << "";
    }
    void tldrRuns()
    {
        QFETCH(QString, in);
        QFETCH(QString, runs);
        QCOMPARE(describe(mirel::insight_text::tldrRuns(in)), runs);
    }

    void shortTimestamp_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Only the first two parts are kept, so the seconds are dropped.
        QTest::newRow("h:mm:ss") << "01:02:03" << "01:02";
        // The speaker's name before the space is skipped, then 00:12:34 is shortened like any
        // other time.
        QTest::newRow("after the first space") << "Dana 00:12:34" << "00:12";
        QTest::newRow("mm:ss") << " 12:34 " << "12:34";
        // Three digits before the colon don't count as a time part, so the text is returned as it
        // is.
        QTest::newRow("long first part unchanged") << "123:45" << "123:45";
        QTest::newRow("no colon") << "later" << "later";
        QTest::newRow("empty") << "   " << "";
    }
    void shortTimestamp()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(mirel::insight_text::shortTimestamp(in), out);
    }

    void truncate_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("cut");
        // The blank line is kept but not counted: "one" and "two" fill the limit. A cut between
        // lines adds no ellipsis.
        QTest::newRow("three lines, limit two") << "one\n\ntwo\nthree" << 2 << "one\n\ntwo" << true;
        // Line breaks at the end don't count as lines, and a text that fits is returned untouched,
        // those breaks included.
        QTest::newRow("two lines fit") << "one\ntwo\n\n" << 2 << "one\ntwo\n\n" << false;
        const QString words = QString("word ").repeated(60);  // 300 characters
        QTest::newRow("long line cut at a space") << words << 2 << words.left(159) + "…" << true;  // the space at 159 lies before 160
        const QString solid = QString(300, u'x');
        // Two lines allow 2 x 80 = 160 characters; the ellipsis comes on top of them.
        QTest::newRow("no space: cut at n x 80") << solid << 2 << QString(160, u'x') + "…" << true;
        // The only space is at index 2, and cutting there would leave just "ab". The cut falls at
        // 160 instead: 3 characters plus 157.
        QTest::newRow("space too early: cut at n x 80") << "ab " + QString(297, u'y') << 2 << "ab " + QString(157, u'y') + "…" << true;
        QTest::newRow("short text") << "short" << 3 << "short" << false;
    }
    void truncate()
    {
        QFETCH(QString, in);
        QFETCH(int, lines);
        QFETCH(QString, shown);
        QFETCH(bool, cut);
        const Truncated t = mirel::insight_text::truncate(in, lines);
        QCOMPARE(t.text, shown);
        QCOMPARE(t.cut, cut);
    }

    void formatDuration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00";
        // Part seconds are cut off, not rounded: 5999 ms is still 5 s.
        QTest::newRow("seconds") << qint64(5999) << "0:05";
        // 754 s is 12 x 60 + 34.
        QTest::newRow("minutes unpadded") << qint64(754000) << "12:34";
        QTest::newRow("just under an hour") << qint64(3599000) << "59:59";
        // 3723 s is 3600 + 2 x 60 + 3. Once hours are shown, the minutes are padded to two digits.
        QTest::newRow("hours") << qint64(3723000) << "1:02:03";
    }
    void formatDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(mirel::insight_text::formatDuration(ms), text);
    }

    void seekClamps_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("target");
        QTest::newRow("forward") << qint64(10000) << qint64(15000) << qint64(60000) << qint64(25000);
        QTest::newRow("back past the start") << qint64(10000) << qint64(-15000) << qint64(60000) << qint64(0);
        QTest::newRow("forward past the end") << qint64(50000) << qint64(15000) << qint64(60000) << qint64(60000);
        // With a duration of 0 both limits are 0, so no step can leave the start.
        QTest::newRow("unknown duration") << qint64(0) << qint64(15000) << qint64(0) << qint64(0);
    }
    void seekClamps()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, step);
        QFETCH(qint64, duration);
        QFETCH(qint64, target);
        QCOMPARE(mirel::insight_text::seekTarget(position, step, duration), target);
    }

    void sliderRange()
    {
        // An unknown duration still gives a maximum of 1, so the bar's range is never empty, and
        // the position of 500 is shown as 0.
        const SliderRange none = mirel::insight_text::sliderRange(0, 500);
        QCOMPARE(none.maximum, 1.0);
        QCOMPARE(none.value, 0.0);
        // A position past the end is held at the duration, so the value never exceeds the maximum.
        const SliderRange over = mirel::insight_text::sliderRange(1000, 1500);
        QCOMPARE(over.maximum, 1000.0);
        QCOMPARE(over.value, 1000.0);
    }
};

QTEST_GUILESS_MAIN(InsightTextRulesTest)
#include "test_insight_text_rules.moc"

// Date and time texts, run under two fixed zones (CTest sets TZ): America/New_York (daylight
// saving) and Asia/Kolkata (half-hour offset). Each row gives the expected text for New York and,
// when it differs, for Kolkata.
#include "ground/utils/date_utils.h"
#include "ground/utils/iso_date_time.h"

#include <QtTest>

using namespace mirel;

namespace {
// True in the run whose TZ is Asia/Kolkata. Any other value counts as New York here, so dateTexts
// checks the zone itself before it trusts this answer.
bool inKolkata() { return qgetenv("TZ") == "Asia/Kolkata"; }

std::optional<QString> arg(const QString& s) {
    if (s == u"<none>") return std::nullopt;
    return s;
}

// The result is dereferenced without a check, so a row that goes through here must hold text that
// parseIsoDateTime can read.
QDateTime localOrParsed(const QString& s) { return *parseIsoDateTime(s); }

// Calls the function a row names and brings its result to text, so one table with only text
// columns can cover functions with different signatures. Booleans become "true" or "false", and
// day bounds go through dayBoundText. A new function needs a branch here; an unknown name returns
// a marker that no row expects, so a misspelled row fails.
QString call(const QString& fn, const QString& a, const QString& b, const QDateTime& now) {
    if (fn == u"getDateOnlyFromUtc") return getDateOnlyFromUtc(arg(a));
    if (fn == u"getMonthTextFromUtc") return getMonthTextFromUtc(arg(a));
    if (fn == u"formatUtcDate") return formatUtcDate(arg(a), arg(b), now);
    if (fn == u"formatUtcDateTimeOrDate") return formatUtcDateTimeOrDate(arg(a), now);
    if (fn == u"getCurrentLocalTime") return getCurrentLocalTime(now);
    if (fn == u"timeLabelFromTimestampOrRaw") return timeLabelFromTimestampOrRaw(arg(a));
    if (fn == u"formatScheduleTime") return formatScheduleTime(QTime::fromString(a, u"HH:mm"), now);
    if (fn == u"formatToUtcIso") return formatToUtcIso(localOrParsed(a));
    if (fn == u"formatSecondsToTime") return formatSecondsToTime(a == u"<none>" ? std::nullopt : std::optional<double>(a.toDouble()));
    if (fn == u"isFutureDate") return isFutureDate(a, now) ? u"true"_qs : u"false"_qs;
    if (fn == u"isToday") return isToday(localOrParsed(a), now) ? u"true"_qs : u"false"_qs;
    if (fn == u"getLocalStartOfDayUTC") return dayBoundText(getLocalStartOfDayUTC(localOrParsed(a)));
    if (fn == u"getLocalEndOfDayUTC") return dayBoundText(getLocalEndOfDayUTC(localOrParsed(a)));
    if (fn == u"toFriendlyDate") return toFriendlyDate(a, now);
    if (fn == u"toTimeRange") return toTimeRange(a, b);
    if (fn == u"durationUntil") return durationUntil(a, b);
    return u"<unknown function>"_qs;
}
}  // namespace

// QtTest runs each slot once per row of the table built by the slot of the same name ending in
// _data. One process sees one zone, so covering both expected columns takes two runs.
class TestDateUtils : public QObject {
    Q_OBJECT
private slots:
    void parsesServiceForms_data();
    void parsesServiceForms();
    void dateTexts_data();
    void dateTexts();
};

void TestDateUtils::parsesServiceForms_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");  // the instant in UTC, or "invalid"; "local:" = local wall time
    // Text without a zone is local time, so these rows compare wall-clock fields. The same
    // expected text then holds under both zones.
    QTest::newRow("date only is local midnight") << "2025-03-05" << "local:2025-03-05T00:00:00.000";
    QTest::newRow("T and minutes") << "2025-03-05T14:30" << "local:2025-03-05T14:30:00.000";
    QTest::newRow("space and fraction") << "2025-03-05 14:30:12.5" << "local:2025-03-05T14:30:12.500";
    // Nine fraction digits are accepted but only milliseconds remain: .123456789 becomes .123. Ten
    // digits are refused further down.
    QTest::newRow("Z with nine digits") << "2025-03-05T14:30:12.123456789Z" << "2025-03-05T14:30:12.123Z";
    QTest::newRow("offset with colon") << "2025-03-05T14:30:00+05:30" << "2025-03-05T09:00:00.000Z";
    // A negative offset is added to reach UTC: 14:30 plus 3:30 is 18:00.
    QTest::newRow("offset without colon") << "2025-03-05T14:30:00-0330" << "2025-03-05T18:00:00.000Z";
    // 01:00 at +02 is 23:00 UTC on the day before, so the date has to move along with the hour.
    QTest::newRow("offset hours only") << "2025-03-05T01:00:00+02" << "2025-03-04T23:00:00.000Z";
    // The fraction is a decimal part, not a count of milliseconds: .1 is 100 ms, not 1 ms.
    QTest::newRow("one fraction digit") << "2025-03-05T14:30:12.1Z" << "2025-03-05T14:30:12.100Z";
    QTest::newRow("ten fraction digits") << "2025-03-05T14:30:12.1234567890Z" << "invalid";
    QTest::newRow("no month padding") << "2025-3-05" << "invalid";
    QTest::newRow("hour 25") << "2025-03-05T25:00:00Z" << "invalid";
    // The shape is right, but 2025 has no 29 February. The date must be refused, not rolled over
    // to 1 March.
    QTest::newRow("not a leap day") << "2025-02-29" << "invalid";
    QTest::newRow("trailing junk") << "2025-03-05T14:30:00Zx" << "invalid";
    QTest::newRow("clock time only") << "10:30" << "invalid";
    QTest::newRow("empty") << "" << "invalid";
}

void TestDateUtils::parsesServiceForms() {
    QFETCH(QString, text);
    QFETCH(QString, utc);
    const auto d = parseIsoDateTime(text);
    // Refused rows end here, before anything below dereferences the empty optional.
    if (utc == u"invalid") {
        QVERIFY(!d);
        return;
    }
    QVERIFY(d);
    if (utc.startsWith(u"local:")) {
        // The text compared next carries no zone, so a UTC value with the same fields would pass
        // without this check.
        QCOMPARE(d->timeSpec(), Qt::LocalTime);
        // mid(6) drops the six characters of "local:".
        QCOMPARE(d->toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_qs), utc.mid(6));
    } else {
        QCOMPARE(isoText(*d), utc);
    }
}

void TestDateUtils::dateTexts_data() {
    QTest::addColumn<QString>("now");  // local wall time
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("newYork");
    QTest::addColumn<QString>("kolkata");  // "=" when the same as New York

    // Wall time without a zone, so "now" reads 2:30 PM on Wednesday in both runs. The instant
    // differs: 19:30 UTC in New York, 09:00 UTC in Kolkata.
    const QString now = u"2025-03-05T14:30:00"_qs;
    // Adds one row. Leaving out the last argument stores "=", which dateTexts reads as "same as
    // New York".
    auto row = [&](const char* name, const QString& at, const char* fn, const QString& a, const QString& b,
                   const QString& ny, const QString& kol = u"="_qs) {
        QTest::newRow(name) << at << QString::fromLatin1(fn) << a << b << ny << kol;
    };
    row("day tile", now, "getDateOnlyFromUtc", u"2025-03-05T10:00:00"_qs, {}, u"05"_qs);
    // 02:00 UTC is 9 PM on the 4th in New York and 7:30 AM on the 5th in Kolkata.
    row("day tile of UTC text", now, "getDateOnlyFromUtc", u"2025-03-05T02:00:00Z"_qs, {}, u"04"_qs, u"05"_qs);
    row("day tile of nothing", now, "getDateOnlyFromUtc", u"<none>"_qs, {}, u"-"_qs);
    row("day tile of empty", now, "getDateOnlyFromUtc", u""_qs, {}, u"-"_qs);
    row("month tile of UTC text", now, "getMonthTextFromUtc", u"2025-03-31T23:00:00Z"_qs, {}, u"Mar"_qs, u"Apr"_qs);

    row("meeting now", now, "formatUtcDate", u"2025-03-05T14:00:00"_qs, u"2025-03-05T15:00:00"_qs,
        u"Now, 2:00 PM - 3:00 PM"_qs);
    row("meeting today, over", u"2025-03-05T16:00:00"_qs, "formatUtcDate", u"2025-03-05T14:00:00"_qs,
        u"2025-03-05T15:00:00"_qs, u"2:00 PM"_qs);
    // The end falls on the next day, so it carries its own date; the plain "Now" row shows only
    // times.
    row("meeting now across midnight", u"2025-03-05T23:45:00"_qs, "formatUtcDate", u"2025-03-05T23:30:00"_qs,
        u"2025-03-06T00:30:00"_qs, u"Now, 11:30 PM - 6 Mar, 12:30 AM"_qs);
    row("meeting yesterday", now, "formatUtcDate", u"2025-03-04T09:05:00"_qs, u"2025-03-04T10:00:00"_qs,
        u"Yesterday, 9:05 AM"_qs);
    row("meeting tomorrow", now, "formatUtcDate", u"2025-03-06T09:05:00"_qs, u"2025-03-06T10:00:00"_qs,
        u"Tomorrow, 9:05 AM"_qs);
    row("meeting in three days", now, "formatUtcDate", u"2025-03-08T09:05:00"_qs, u"2025-03-08T10:00:00"_qs,
        u"8 Mar 9:05 AM"_qs);
    // The day after the spring change has a 23-hour midnight-to-midnight span in New York.
    row("tomorrow after clocks go forward", u"2025-03-09T12:00:00"_qs, "formatUtcDate", u"2025-03-10T09:00:00"_qs,
        u"2025-03-10T10:00:00"_qs, u"Tomorrow, 9:00 AM"_qs);
    // 2 November lasts 25 hours in New York. Days must be counted by calendar date, since dividing
    // elapsed hours by 24 can go wrong around such a day.
    row("yesterday after clocks go back", u"2025-11-03T08:00:00"_qs, "formatUtcDate", u"2025-11-02T23:30:00"_qs,
        u"2025-11-03T00:30:00"_qs, u"Yesterday, 11:30 PM"_qs);
    // 19:00 UTC is 2 PM in New York, so the meeting is running. In Kolkata it is 12:30 AM on the
    // 6th, which is tomorrow.
    row("meeting given in UTC", now, "formatUtcDate", u"2025-03-05T19:00:00Z"_qs, u"2025-03-05T20:00:00Z"_qs,
        u"Now, 2:00 PM - 3:00 PM"_qs, u"Tomorrow, 12:30 AM"_qs);
    row("meeting without end", now, "formatUtcDate", u"2025-03-05T14:00:00"_qs, u"<none>"_qs, u"-"_qs);

    row("time for today", now, "formatUtcDateTimeOrDate", u"2025-03-05T09:15:00"_qs, {}, u"9:15 AM"_qs);
    row("date and time for another day", now, "formatUtcDateTimeOrDate", u"2025-02-27T17:08:00"_qs, {},
        u"27 Feb, 5:08 PM"_qs);
    row("current local time", now, "getCurrentLocalTime", {}, {}, u"05 Mar 2025, 02:30 PM"_qs);
    row("time label", now, "timeLabelFromTimestampOrRaw", u"2025-03-05T07:05:00"_qs, {}, u"07:05 AM"_qs);
    row("time label of clock text", now, "timeLabelFromTimestampOrRaw", u"10:30"_qs, {}, u"10:30"_qs);
    row("time label of nothing", now, "timeLabelFromTimestampOrRaw", u"<none>"_qs, {}, u""_qs);
    row("schedule time", now, "formatScheduleTime", u"17:08"_qs, {}, u"5:08 PM"_qs);
    // Milliseconds are cut, not rounded: 12.999 seconds stays 12.
    row("UTC ISO drops milliseconds", now, "formatToUtcIso", u"2025-03-05T15:30:12.999"_qs, {},
        u"2025-03-05T20:30:12Z"_qs, u"2025-03-05T10:00:12Z"_qs);
    // 1741185000 is 14:30 UTC on 5 March 2025, hence 9:30 AM and 8:00 PM.
    row("seconds to time", now, "formatSecondsToTime", u"1741185000.9"_qs, {}, u"9:30 AM"_qs, u"8:00 PM"_qs);
    row("seconds of nothing", now, "formatSecondsToTime", u"<none>"_qs, {}, u""_qs);
    row("future local", now, "isFutureDate", u"2025-03-05T14:31:00"_qs, {}, u"true"_qs);
    row("past local", now, "isFutureDate", u"2025-03-05T14:29:00"_qs, {}, u"false"_qs);
    // 12:00 UTC is 7 AM in New York, already past, but 5:30 PM in Kolkata, still ahead of 2:30 PM.
    row("future depends on zone", now, "isFutureDate", u"2025-03-05T12:00:00Z"_qs, {}, u"false"_qs, u"true"_qs);
    row("is today", now, "isToday", u"2025-03-05T23:59:00"_qs, {}, u"true"_qs);
    row("is not today", now, "isToday", u"2025-03-06T00:00:00"_qs, {}, u"false"_qs);
    // In Kolkata this instant is 4:30 AM on the 6th, yet the answer is true: the value's own date
    // is compared, without converting it to local time.
    row("is today by own fields", now, "isToday", u"2025-03-05T23:00:00Z"_qs, {}, u"true"_qs);
    row("start of day", now, "getLocalStartOfDayUTC", u"2024-03-07T15:00:00"_qs, {}, u"2024-03-07 05:00:00.000"_qs,
        u"2024-03-06 18:30:00.000"_qs);
    row("end of day", now, "getLocalEndOfDayUTC", u"2024-03-07T15:00:00"_qs, {}, u"2024-03-08 04:59:59.999"_qs,
        u"2024-03-07 18:29:59.999"_qs);
    // The day starts at UTC-5 and ends at UTC-4, so it is 23 hours long. Adding 24 hours to its
    // start would end it an hour late, at 04:59:59.999.
    row("end of day clocks go forward", now, "getLocalEndOfDayUTC", u"2025-03-09T15:00:00"_qs, {},
        u"2025-03-10 03:59:59.999"_qs, u"2025-03-09 18:29:59.999"_qs);
    row("friendly today", now, "toFriendlyDate", u"2025-03-05T08:00:00"_qs, {}, u"Wed"_qs);
    // Weekday names reach back six days. On the seventh the name would be Wednesday again, the
    // same as today, so the date is shown instead.
    row("friendly six days ago", now, "toFriendlyDate", u"2025-02-27T08:00:00"_qs, {}, u"Thu"_qs);
    row("friendly seven days ago", now, "toFriendlyDate", u"2025-02-26T08:00:00"_qs, {}, u"26 Feb"_qs);
    row("friendly tomorrow", now, "toFriendlyDate", u"2025-03-06T08:00:00"_qs, {}, u"06 Mar"_qs);
    row("friendly of non-date", now, "toFriendlyDate", u"soon"_qs, {}, u"soon"_qs);
    row("time range", now, "toTimeRange", u"2025-03-05T09:00:00"_qs, u"2025-03-05T17:30:00"_qs,
        u"09:00 AM - 05:30 PM"_qs);
    row("time range failure", now, "toTimeRange", u"2025-03-05T09:00:00"_qs, u"later"_qs, u""_qs);
    const QString t0 = u"2025-03-05T10:00:00"_qs;
    row("45 mins", now, "durationUntil", t0, u"2025-03-05T10:45:00"_qs, u"45 mins"_qs);
    // Part minutes are dropped: 1 minute 59 seconds counts as 1.
    row("1 min", now, "durationUntil", t0, u"2025-03-05T10:01:59"_qs, u"1 mins"_qs);
    row("60 mins", now, "durationUntil", t0, u"2025-03-05T11:00:00"_qs, u"1 hr"_qs);
    row("90 mins reversed", now, "durationUntil", u"2025-03-05T11:30:00"_qs, t0, u"1 hr 30 mins"_qs);
    row("120 mins", now, "durationUntil", t0, u"2025-03-05T12:00:00"_qs, u"2 hrs"_qs);
    row("125 mins", now, "durationUntil", t0, u"2025-03-05T12:05:00"_qs, u"2 hrs 5 mins"_qs);
    // New York clocks jump from 2:00 to 3:00 that night, so only one hour passes between these
    // wall times. Kolkata has no jump and gets two.
    row("duration across the spring change", now, "durationUntil", u"2025-03-09T01:00:00"_qs,
        u"2025-03-09T03:00:00"_qs, u"1 hr"_qs, u"2 hrs"_qs);
    row("duration failure", now, "durationUntil", t0, u""_qs, u""_qs);
}

void TestDateUtils::dateTexts() {
    QFETCH(QString, now);
    QFETCH(QString, fn);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, newYork);
    QFETCH(QString, kolkata);
    const QByteArray tz = qgetenv("TZ");
    // Under any other zone neither expected column applies, so the row stops here with a hint
    // instead of a puzzling text mismatch.
    QVERIFY2(tz == "America/New_York" || tz == "Asia/Kolkata", "run through CTest (sets TZ)");
    const QString expected = (inKolkata() && kolkata != u"=") ? kolkata : newYork;
    QCOMPARE(call(fn, a, b, *parseIsoDateTime(now)), expected);
}

QTEST_GUILESS_MAIN(TestDateUtils)
#include "test_date_utils.moc"

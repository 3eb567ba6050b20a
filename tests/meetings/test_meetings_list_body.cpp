// The meetings list body's rows (runs with TZ=UTC and an English default locale): the state rows,
// the Live / Up next / recent-day sections, the day filter, the search rows and the sort, all
// seen at one fixed moment; and the list model the view reads them through.
#include "presentation/meetings/meetings_list_body.h"
#include "presentation/meetings/meetings_list_rows_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <QLocale>
#include <QtTest>

using namespace mirel;

// Builds meetings states by hand, turns them into rows with composeMeetingsListRows at the fixed
// moment kNow, and compares them in the short text form that describe gives. The data functions
// prepare states and expected texts; the slot of the same name fetches and checks them. The model
// test sends such rows through setRows several times, so its later checks depend on the earlier
// contents. Sorting and card actions are checked by calling their functions directly. The
// metatypes are declared because QtTest's data columns need types known to the meta-object system.
Q_DECLARE_METATYPE(mirel::MeetingsState)
Q_DECLARE_METATYPE(mirel::MeetingList)

namespace {

using Kind = MeetingsListRowKind;
using Variant = MeetingsPageCardVariant;

// Sunday 15 June 2025, noon.
const QDateTime kNow(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);

// A meeting "id" titled `title`, starting at `start` (as sent; absent when null).
CalendarMeetingPtr meeting(const QString &id, const QString &start = {}, const QString &title = {})
{
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = id;
    // isNull decides, not isEmpty: an empty string that is not null is still stored as a start, so
    // absent and unreadable starts stay distinct.
    if (!start.isNull())
        m->startTime = start;
    if (!title.isNull())
        m->summary = title;
    return m;
}

MeetingsState loaded(MeetingList ongoing = {}, MeetingList upcoming = {}, MeetingList recent = {})
{
    MeetingsState s;
    s.status = MeetingsStatus::loaded;
    s.ongoingMeetings = ongoing;
    s.upcomingMeetings = upcoming;
    s.recentMeetings = recent;
    return s;
}

MeetingsState recording(MeetingsState s)
{
    s.activeRecordingSessionId = QStringLiteral("rec-1");
    return s;
}

// One line per row: "gap24", "recording", "shimmer5", "error:<text>", "empty", "none:<text>",
// "head:<TEXT>" (+ "*" with the live dot, "|" at full width), "<variant>:<id>", "more", "spin".
QStringList describe(const QList<MeetingsListRow> &rows)
{
    QStringList out;
    for (const auto &row : rows) {
        // There is no default branch: a new row kind without a case adds no text, so its row would
        // be missing from the compared list.
        switch (row.kind) {
        case Kind::spacer: out << QStringLiteral("gap%1").arg(row.height); break;
        case Kind::recordingCard: out << QStringLiteral("recording"); break;
        case Kind::shimmer: out << QStringLiteral("shimmer%1").arg(row.shimmerRows); break;
        case Kind::error: out << QStringLiteral("error:") + row.text; break;
        case Kind::empty: out << QStringLiteral("empty"); break;
        case Kind::noResults: out << QStringLiteral("none:") + row.text; break;
        case Kind::sectionHeader:
            out << QStringLiteral("head:") + row.text + (row.liveDot ? QStringLiteral("*") : QString()) +
                       (row.fullWidth ? QStringLiteral("|") : QString());
            break;
        case Kind::card: {
            const char *variant = row.variant == Variant::live ? "live" : row.variant == Variant::upNext ? "upNext" : "recent";
            out << QString::fromLatin1(variant) + u':' + row.meeting->id.value_or(QString());
            break;
        }
        case Kind::viewMore: out << QStringLiteral("more"); break;
        case Kind::loadingMore: out << QStringLiteral("spin"); break;
        }
    }
    return out;
}

MeetingList upcoming(int count)
{
    MeetingList list;
    // The number goes straight after a literal 0 in the hour, so i = 4 gives 04:00 on 16 June.
    // That holds up to nine meetings; a tenth would give an hour of three digits.
    for (int i = 1; i <= count; ++i)
        list << meeting(QStringLiteral("u%1").arg(i), QStringLiteral("2025-06-16T0%1:00:00Z").arg(i));
    return list;
}

} // namespace

class MeetingsListBodyTest : public QObject {
    Q_OBJECT
private slots:
    // Expected labels such as "3 MAR" need English month names, so the locale is fixed before the
    // first test. The time zone has to come from the environment.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void sections_data();
    void sections();
    void stateAndSearchRows_data();
    void stateAndSearchRows();
    void sortOrders_data();
    void sortOrders();
    void cardActionsFollowTheVariant();
    void modelChangesOnlyWhatChanged();
    void modelRoles();
};

void MeetingsListBodyTest::sections_data()
{
    QTest::addColumn<MeetingsState>("state");
    QTest::addColumn<QStringList>("rows");

    const auto o1 = meeting(QStringLiteral("o1"), QStringLiteral("2025-06-15T11:30:00Z"));
    const auto r1 = meeting(QStringLiteral("r1"), QStringLiteral("2025-06-15T09:00:00Z"));

    // Four meetings go in and three cards come out; u4 gets no row. As the first section, UP NEXT
    // follows the 24 gap directly, without a 12 gap above it.
    QTest::newRow("four upcoming: three cards and View more")
        << loaded({}, upcoming(4)) << QStringList{"gap24", "head:UP NEXT|", "upNext:u1", "upNext:u2", "upNext:u3", "more", "gap12"};
    QTest::newRow("one upcoming still offers View more")
        << loaded({}, upcoming(1)) << QStringList{"gap24", "head:UP NEXT|", "upNext:u1", "more", "gap12"};
    // The session id alone opens the Live section, here just a header and its closing gap. The
    // second gap12 belongs to UP NEXT, which adds one on top when a section stands before it.
    QTest::newRow("recording without ongoing meetings: card, then an empty Live")
        << recording(loaded({}, upcoming(1)))
        << QStringList{"gap24", "recording", "head:LIVE*", "gap12", "gap12", "head:UP NEXT|", "upNext:u1", "more", "gap12"};
    // Each later section puts its own gap12 next to the closing one of the section before, hence
    // the pairs. UP NEXT keeps its full-width header in second place, while a day header has it
    // when it comes first, as in "head:TODAY|" below.
    QTest::newRow("all three sections: the first day header is not full width")
        << loaded({o1}, upcoming(1), {r1})
        << QStringList{"gap24", "head:LIVE*", "live:o1", "gap12", "gap12", "head:UP NEXT|", "upNext:u1", "more", "gap12",
                       "gap12", "head:TODAY", "recent:r1", "gap12"};

    // Local time is UTC here: 23:30 at -02:00 on the 14th is already the 15th.
    const MeetingList recent{
        meeting(QStringLiteral("today"), QStringLiteral("2025-06-15T09:00:00Z")),
        meeting(QStringLiteral("yesterday"), QStringLiteral("2025-06-14T18:00:00Z")),
        meeting(QStringLiteral("march"), QStringLiteral("2025-03-03T10:00:00Z")),
        meeting(QStringLiteral("no-start")),
        meeting(QStringLiteral("unreadable"), QStringLiteral("last week")),
        meeting(QStringLiteral("blank"), QStringLiteral("")),
        meeting(QStringLiteral("last-year"), QStringLiteral("2024-12-20T10:00:00Z")),
        meeting(QStringLiteral("today-late-zone"), QStringLiteral("2025-06-14T23:30:00-02:00")),
    };
    // Eight meetings give five cards: no-start, unreadable and blank have no day to stand under.
    // today-late-zone is last in the input but starts at 01:30 UTC on the 15th and joins the first
    // group, so a day does not depend on neighbours in the list. Between two days there is one
    // gap12, not a pair. The December label carries its year because that differs from kNow's.
    QTest::newRow("recent days grouped and labelled; unreadable starts left out")
        << loaded({}, {}, recent)
        << QStringList{"gap24", "head:TODAY|", "recent:today", "recent:today-late-zone", "gap12", "head:YESTERDAY",
                       "recent:yesterday", "gap12", "head:3 MAR", "recent:march", "gap12", "head:20 DEC 2024",
                       "recent:last-year", "gap12"};

    auto more = loaded({}, {}, {r1});
    more.isLoadingMoreRecent = true;
    QTest::newRow("next recent page loading")
        << more << QStringList{"gap24", "head:TODAY|", "recent:r1", "gap12", "spin"};
}

void MeetingsListBodyTest::sections()
{
    QFETCH(MeetingsState, state);
    QFETCH(QStringList, rows);
    QCOMPARE(describe(composeMeetingsListRows(state, kNow)), rows);
}

void MeetingsListBodyTest::stateAndSearchRows_data()
{
    QTest::addColumn<MeetingsState>("state");
    QTest::addColumn<QStringList>("rows");

    const QDate day(2025, 6, 10);
    const auto onDay = meeting(QStringLiteral("on-day"), QStringLiteral("2025-06-10T08:00:00Z"));
    const auto otherDay = meeting(QStringLiteral("other-day"), QStringLiteral("2025-06-11T08:00:00Z"));
    const auto old = meeting(QStringLiteral("old"), QStringLiteral("2025-06-01T08:00:00Z"));
    const QString noZeta = QStringLiteral("none:No meetings found for \"zeta\"");

    MeetingsState blocking;
    blocking.status = MeetingsStatus::loading;
    QTest::newRow("first load: shimmer only") << blocking << QStringList{"gap24", "shimmer5"};

    // The running search and the first load each bring their own shimmer, so two appear, and the
    // recording card stays above both.
    auto blockingSearch = recording(blocking);
    blockingSearch.searchQuery = QStringLiteral("zeta");
    blockingSearch.searchStatus = SearchStatus::searching;
    QTest::newRow("first load while searching and recording")
        << blockingSearch << QStringList{"gap24", "recording", "shimmer5", "shimmer5"};

    // Same status as the first load, but with a meeting listed: the shimmer needs both loading and
    // empty lists.
    auto reloading = loaded({}, {}, {old});
    reloading.status = MeetingsStatus::loading;
    QTest::newRow("reload keeps the listed meetings")
        << reloading << QStringList{"gap24", "head:1 JUN|", "recent:old", "gap12"};

    auto failed = loaded();
    failed.meetingsError = QStringLiteral("No connection");
    QTest::newRow("failure with nothing listed") << failed << QStringList{"gap24", "error:No connection"};

    auto failedWithData = loaded({}, {}, {old});
    failedWithData.meetingsError = QStringLiteral("No connection");
    QTest::newRow("failure with meetings listed shows them")
        << failedWithData << QStringList{"gap24", "head:1 JUN|", "recent:old", "gap12"};

    QTest::newRow("nothing at all") << loaded() << QStringList{"gap24", "empty"};

    auto dayNoData = loaded();
    dayNoData.selectedDay = day;
    QTest::newRow("day chosen, no meetings: one empty state") << dayNoData << QStringList{"gap24", "empty"};

    // other-day is on the 11th and old on the 1st, yet both are listed for the 10th: a chosen day
    // removes the sections but does not filter the loaded lists. The order is ongoing, upcoming,
    // recent. None of the three has a title, so an alphabetical sort would tie them and keep that
    // order.
    auto dayWithData = loaded({otherDay}, {onDay}, {old});
    dayWithData.selectedDay = day;
    dayWithData.sort = MeetingsSort::alphabetical;
    QTest::newRow("day chosen: every list in order, as recent cards")
        << dayWithData << QStringList{"gap24", "recent:other-day", "recent:on-day", "recent:old"};

    auto searching = loaded({}, {}, {old});
    searching.searchQuery = QStringLiteral("zeta");
    searching.searchStatus = SearchStatus::searching;
    QTest::newRow("search running") << searching << QStringList{"gap24", "shimmer5"};

    // The no-results text needs a finished search whose completed query equals the current one.
    // The loaded recent meeting does not count as a result.
    auto completed = loaded({}, {}, {old});
    completed.searchQuery = QStringLiteral("zeta");
    completed.completedSearchQuery = QStringLiteral("zeta");
    completed.searchStatus = SearchStatus::done;
    QTest::newRow("search done without results") << completed << QStringList{"gap24", noZeta};

    auto noDataSearch = completed;
    noDataSearch.recentMeetings.clear();
    QTest::newRow("search done without results, nothing listed")
        << noDataSearch << QStringList{"gap24", noZeta};

    // The typed text has moved on to zeta2 while the answer is still for zeta, so neither text nor
    // shimmer appears and just the top gap remains.
    auto stale = completed;
    stale.searchQuery = QStringLiteral("zeta2");
    QTest::newRow("results of an earlier query: no text yet") << stale << QStringList{"gap24"};

    auto results = completed;
    results.searchResults = {otherDay, onDay};
    QTest::newRow("search results") << results << QStringList{"gap24", "recent:other-day", "recent:on-day"};

    // Here the chosen day does filter: on-day is on the 10th and stays, other-day is on the 11th
    // and goes. The flag for a further recent page adds no spinner under search results.
    auto resultsOfDay = results;
    resultsOfDay.selectedDay = day;
    resultsOfDay.isLoadingMoreRecent = true;
    QTest::newRow("search results of the chosen day, no spinner")
        << resultsOfDay << QStringList{"gap24", "recent:on-day"};

    auto noneOfDay = results;
    noneOfDay.selectedDay = QDate(2025, 6, 12);
    QTest::newRow("no search result on the chosen day") << noneOfDay << QStringList{"gap24", noZeta};

    // g comes from ongoing and b from upcoming, yet both become recent cards in one list. n has no
    // title and sorts first; alpha precedes Beta because case is ignored, where plain code order
    // would put capitals first.
    auto alphabetical = loaded({meeting(QStringLiteral("g"), {}, QStringLiteral("Gamma"))},
                               {meeting(QStringLiteral("b"), {}, QStringLiteral("Beta"))},
                               {meeting(QStringLiteral("a"), {}, QStringLiteral("alpha")), meeting(QStringLiteral("n"))});
    alphabetical.sort = MeetingsSort::alphabetical;
    QTest::newRow("alphabetical: one flat list, starts not needed")
        << alphabetical << QStringList{"gap24", "recent:n", "recent:a", "recent:b", "recent:g"};
}

void MeetingsListBodyTest::stateAndSearchRows()
{
    QFETCH(MeetingsState, state);
    QFETCH(QStringList, rows);
    QCOMPARE(describe(composeMeetingsListRows(state, kNow)), rows);
}

void MeetingsListBodyTest::sortOrders_data()
{
    QTest::addColumn<MeetingList>("meetings");
    QTest::addColumn<MeetingsSort>("sort");
    QTest::addColumn<QStringList>("ids");

    // The untitled meeting sorts ahead of alpha. Beta and beta are equal without case, so B stays
    // before B2 as in the input; an unstable sort could swap them.
    const MeetingList titled{meeting(QStringLiteral("B"), {}, QStringLiteral("Beta")),
                             meeting(QStringLiteral("a"), {}, QStringLiteral("alpha")),
                             meeting(QStringLiteral("none")),
                             meeting(QStringLiteral("B2"), {}, QStringLiteral("beta"))};
    QTest::newRow("alphabetical ignores case and keeps ties in order")
        << titled << MeetingsSort::alphabetical << QStringList{"none", "a", "B", "B2"};

    // 09:30 at -02:00 is 11:30 UTC, so late-zoned is newer than early at 10:00. no-start and
    // unreadable both count as 2000, which puts them after the 2025 meetings and before 1999, and
    // their tie keeps the input order.
    const MeetingList timed{meeting(QStringLiteral("no-start")),
                            meeting(QStringLiteral("early"), QStringLiteral("2025-06-01T10:00:00Z")),
                            meeting(QStringLiteral("late-zoned"), QStringLiteral("2025-06-01T09:30:00-02:00")),
                            meeting(QStringLiteral("1999"), QStringLiteral("1999-12-31T10:00:00Z")),
                            meeting(QStringLiteral("unreadable"), QStringLiteral("soon"))};
    QTest::newRow("chronological: newest first, missing starts as 2000")
        << timed << MeetingsSort::chronological << QStringList{"late-zoned", "early", "no-start", "unreadable", "1999"};
}

void MeetingsListBodyTest::sortOrders()
{
    QFETCH(MeetingList, meetings);
    QFETCH(MeetingsSort, sort);
    QFETCH(QStringList, ids);
    QStringList got;
    for (const auto &m : sortMeetings(meetings, sort))
        got << m->id.value_or(QString());
    QCOMPARE(got, ids);
}

void MeetingsListBodyTest::cardActionsFollowTheVariant()
{
    using A = MeetingCardAction;
    // The whole sets are compared, so an action offered too many fails just like a missing one.
    const MeetingCardActions editing = A::deleteMeeting | A::editMeetingName | A::attachFile | A::addToSpace | A::prep;
    QCOMPARE(meetingsListCardActions(Variant::live), A::tap | A::frame | A::viewLiveNotes);
    QCOMPARE(meetingsListCardActions(Variant::upNext), A::tap | A::frame | editing | A::attendWithMirel | A::joinMeeting);
    QCOMPARE(meetingsListCardActions(Variant::recent), A::tap | A::frame | editing);
}

// A next page, a reload with fresh records and a removal touch only the rows they change, so the
// view keeps its delegates and scroll position.
void MeetingsListBodyTest::modelChangesOnlyWhatChanged()
{
    MeetingsListRowsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // This spy and the one for removals are not cleared below, so their final counts cover the
    // first fill and the later changes together.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    const auto r1 = meeting(QStringLiteral("r1"), QStringLiteral("2025-06-15T09:00:00Z"));
    const auto r2 = meeting(QStringLiteral("r2"), QStringLiteral("2025-06-15T08:00:00Z"));
    const auto r3 = meeting(QStringLiteral("r3"), QStringLiteral("2025-06-14T08:00:00Z"));
    model.setRows(composeMeetingsListRows(loaded({}, {}, {r1, r2}), kNow), kNow);
    QCOMPARE(describe(model.rows()), (QStringList{"gap24", "head:TODAY|", "recent:r1", "recent:r2", "gap12"}));
    inserted.clear();

    // Next page: a new day group (its gap, header, card and closing gap) after the kept rows.
    model.setRows(composeMeetingsListRows(loaded({}, {}, {r1, r2, r3}), kNow), kNow);
    QCOMPARE(inserted.size(), 1);
    // rowsInserted carries parent, first and last. Rows 0 to 4 were there before, so the YESTERDAY
    // header, r3 and the closing gap take 5, 6 and 7 in one range.
    QCOMPARE(inserted[0][1].toInt(), 5);
    QCOMPARE(inserted[0][2].toInt(), 7);
    QCOMPARE(removed.size(), 0);
    inserted.clear();

    // A reload brings new records of the same meetings: nothing inserted or removed, but the
    // rows show the new records.
    const auto r2renamed = meeting(QStringLiteral("r2"), QStringLiteral("2025-06-15T08:00:00Z"), QStringLiteral("Renamed"));
    // r2renamed is another object with the same id. Matching rows by pointer would show up here as
    // a removal and an insertion.
    model.setRows(composeMeetingsListRows(loaded({}, {}, {r1, r2renamed, r3}), kNow), kNow);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(model.data(model.index(3), MeetingsListRowsModel::CardRole).toMap().value(QStringLiteral("title")).toString(),
             QStringLiteral("Renamed"));

    // A meeting removed from the middle.
    model.setRows(composeMeetingsListRows(loaded({}, {}, {r1, r3}), kNow), kNow);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][1].toInt(), 3);
    QCOMPARE(removed[0][2].toInt(), 3);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(describe(model.rows()), (QStringList{"gap24", "head:TODAY|", "recent:r1", "gap12", "head:YESTERDAY",
                                                  "recent:r3", "gap12"}));
}

void MeetingsListBodyTest::modelRoles()
{
    MeetingsListRowsModel model;
    const auto o1 = meeting(QStringLiteral("o1"), QStringLiteral("2025-06-15T11:30:00Z"), QStringLiteral("Standup"));
    model.setRows(composeMeetingsListRows(loaded({o1}), kNow), kNow);
    const auto names = model.roleNames();
    // Finds the role number by its name. key() gives 0 for an unknown name, so a misspelt role
    // would read Qt::DisplayRole instead of stopping the test.
    const auto role = [&](int row, const QByteArray &name) { return model.data(model.index(row), names.key(name)); };

    QCOMPARE(model.count(), 4); // gap24, LIVE header, card, gap12
    QCOMPARE(role(0, "kind").toString(), QStringLiteral("spacer"));
    QCOMPARE(role(0, "rowHeight").toInt(), 24);
    QCOMPARE(role(1, "kind").toString(), QStringLiteral("sectionHeader"));
    QCOMPARE(role(1, "text").toString(), QStringLiteral("LIVE"));
    QCOMPARE(role(1, "liveDot").toBool(), true);
    QCOMPARE(role(1, "card").toMap(), QVariantMap());
    QCOMPARE(role(2, "kind").toString(), QStringLiteral("card"));
    QCOMPARE(role(2, "variant").toString(), QStringLiteral("live"));
    QCOMPARE(role(2, "meetingId").toString(), QStringLiteral("o1"));
    const QVariantMap card = role(2, "card").toMap();
    QCOMPARE(card.value(QStringLiteral("variant")).toString(), QStringLiteral("live"));
    QCOMPARE(card.value(QStringLiteral("title")).toString(), QStringLiteral("Standup"));
}

// No window system is needed, so a core application is enough. The moc output is included below
// because the Q_OBJECT class lives in a source file.
QTEST_GUILESS_MAIN(MeetingsListBodyTest)
#include "test_meetings_list_body.moc"

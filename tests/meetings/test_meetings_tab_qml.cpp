// The meetings tab drawn offscreen against the fake service, in virtual time: the sections with
// their headers, a day picked (and reset), a search, a delete from the card's menu (kept when the
// service agrees, back after a failure) and scrolling to the end for the next recent page; the
// wide page's sort chip and a tap on a card there. The pages' QML stays free of warnings.
#include "meetings_rig.h"
#include "data/controllers/audio_level_source.h"
#include "data/controllers/recording_slots.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "presentation/meetings/meeting_list_actions.h"
#include "presentation/meetings/meetings_bloc.h"
#include "presentation/meetings/meetings_list_body_controller.h"
#include "presentation/meetings/meetings_pages.h"
#include "support/fake_recorder_controller.h"
#include "support/kit_harness.h"

#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;
using fake::Answer;

namespace {

// Builds one page of the recent list with ids r<from> to r<from + count - 1>. Odd numbers fall on
// 5 January and even ones on 4 January, at 07:<number modulo 60>, so any page of two or more rows
// spans two days. Number 21 gives r21, "Recorded 21", 2026-01-05T07:21:00Z.
QByteArray recentPage(int page, int totalPages, int from, int count)
{
    QStringList rows;
    for (int i = from; i < from + count; ++i)
        rows << QStringLiteral(R"({"id":"r%1","summary":"Recorded %1","start_time":"2026-01-0%2T07:%3:00Z"})")
                    .arg(i)
                    .arg(i % 2 ? 5 : 4)
                    .arg(i % 60, 2, 10, QLatin1Char('0'));
    // The joined rows go in first and the later arg() calls scan the result again, so the row text
    // must hold no percent sign followed by a digit; otherwise the page number would land inside a
    // meeting.
    return QStringLiteral(R"({"meetings":[%1],"page":%2,"total_pages":%3})")
        .arg(rows.join(u','))
        .arg(page)
        .arg(totalPages)
        .toUtf8();
}

// A recorder as the wide page's card reads it: its state, and its level history for the waveform.
class LevelledRecorder final : public AudioLevelSource, public RecorderControllerView {
public:
    // The values are fixed so the card's text can be compared exactly: 75 elapsed seconds must
    // read as 00:01:15. There is no start time, so a time on the card can't be derived from this
    // recorder's start.
    bool isRecording() const override { return true; }
    bool isPaused() const override { return false; }
    std::optional<QString> sessionId() const override { return QStringLiteral("rec-1"); }
    std::optional<QDateTime> startTime() const override { return std::nullopt; }
    std::optional<QString> sessionTitle() const override { return QStringLiteral("Design review"); }
    qint64 elapsedSeconds() const override { return 75; }
    // The listener is dropped and never called, so a change here reaches the page through
    // levelsChanged or through an event the test adds itself.
    ListenerId addListener(std::function<void()>) override { return 1; }
    void removeListener(ListenerId) override {}
    QList<qreal> levels() const override { return m_levels; }
    void push(qreal level)
    {
        // The level is stored before the signal goes out, so a reader that calls levels() from its
        // handler already sees the new value.
        m_levels << level;
        emit levelsChanged();
    }

private:
    QList<qreal> m_levels;
};

// The base supplies the fake service, the client and the clock; this adds the QML engine, the
// tab's model and the page. The model is declared after the engine it is built with, so it is
// destroyed first. The page is a plain pointer, null when creation fails, hence the QVERIFY on it
// in the first test.
struct TabRig : MeetingsApiRig {
    KitEngine kit{QStringLiteral("meetingsTab")};
    std::unique_ptr<MobileMeetingsPageModel> model;
    QQuickItem *page = nullptr;

    TabRig()
    {
        // The answers are registered before the model exists, so that its first load finds them. A
        // test that needs other ones swaps them right after constructing the rig, before its first
        // wait runs the event loop.
        service.on("GET", "/meetings/ongoing",
                   Answer::json(R"({"meetings":[{"id":"o1","summary":"Standup","start_time":"2026-01-05T08:30:00Z"}]})"));
        service.on("GET", "/meetings/upcoming",
                   Answer::json(R"({"meetings":[{"id":"u1","summary":"Planning","start_time":"2026-01-06T10:00:00Z"},)"
                                R"({"id":"u2","start_time":"2026-01-06T11:00:00Z"},{"id":"u3","start_time":"2026-01-06T12:00:00Z"},)"
                                R"({"id":"u4","start_time":"2026-01-07T12:00:00Z"}],"page":1,"total_pages":1})"));
        // Answers are registered by path, without the page number, so their order decides which
        // page is served. The first one is used up after one request, and the next request gets
        // page 2 with r21 to r25.
        Answer first = Answer::json(recentPage(1, 2, 1, 20));
        first.times = 1;
        service.on("GET", "/meetings/recent", first);
        service.on("GET", "/meetings/recent", Answer::json(recentPage(2, 2, 21, 5)));
        model = std::make_unique<MobileMeetingsPageModel>(kit.engine(), nullptr,
                                                          std::make_unique<MeetingsRepositoryImpl>(*client), clock);
        // The dialogs are taken out, changed and set back as a whole, so the other callbacks keep
        // what they had. Confirming at once lets a delete run through without a dialog on screen.
        MeetingListDialogs dialogs = model->actions().dialogs();
        dialogs.confirmDelete = []() -> QCoro::Task<bool> { co_return true; };
        model->actions().setDialogs(dialogs);
        // The sheet picks delete whatever options it is offered, so a click on a card's menu
        // button leads straight to the deletion.
        model->body().setOptionsSheet(
            [](QList<MeetingCardOption>, QSet<MeetingCardOption>) -> QCoro::Task<std::optional<MeetingCardOption>> {
                co_return MeetingCardOption::deleteMeeting;
            });
        // The page gets the model as a bare object pointer under the name viewModel; the rig keeps
        // ownership, so the model must stay alive while the page is used.
        page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                          "MobileMeetingsPage { width: 480; height: 900 }",
                          {{"viewModel", QVariant::fromValue<QObject *>(model.get())}});
    }

    const MeetingsState &state() const { return model->bloc().state(); }
    QQuickItem *list() const { return findItem(page, QStringLiteral("meetingsListBody")); }
    // Runs the real event loop until the condition holds and returns false after five seconds. The
    // condition is called again and again, so one that calls drawn() also renders a frame on each
    // try. Virtual time doesn't move here; a test advances the clock itself.
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 5000); }
    void settle()
    {
        // Grabbing forces a full polish and render pass, which creates the rows near the viewport;
        // the short wait afterwards lets events posted by that pass run. Without both, lookups by
        // name could miss rows that the model already holds.
        kit.view()->grabWindow(); // lays out the list at once
        QTest::qWait(20);
    }

    // Every item under `root` named with `prefix`, top to bottom.
    static QList<QQuickItem *> named(QQuickItem *root, const QString &prefix)
    {
        QList<QQuickItem *> out;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            // isVisible() is the effective visibility, so an item under a hidden parent is left
            // out, while one merely scrolled out of view still counts.
            if (item->objectName().startsWith(prefix) && item->isVisible())
                out << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(root);
        // Children come in the order they were added, which needn't match the screen, so the items
        // are sorted by their scene position. Items at the same height have no fixed order among
        // themselves.
        std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return out;
    }
    // The headers' texts and the cards' ids in the order drawn.
    QStringList drawn()
    {
        // A list view creates rows near its viewport, so a card missing from the result may just
        // be far down the list. Tests on absence are meaningful for places the view has laid out,
        // as at the top of the list.
        settle();
        QStringList out;
        // The prefix also matches the list itself and parts of the cards such as meetingCardMore;
        // the two checks below let through section labels and names with the underscore.
        // "meetingCard_" has 12 characters, so mid(12) leaves the id: "meetingCard_u1" becomes
        // "u1".
        for (QQuickItem *item : named(list(), QStringLiteral("meeting"))) {
            if (item->objectName() == u"meetingsSectionLabel")
                out << item->property("text").toString();
            else if (item->objectName().startsWith(u"meetingCard_"))
                out << item->objectName().mid(12);
        }
        return out;
    }
    // Null when the row isn't created at the moment, so settle the list first. Don't keep the
    // pointer across a reload, since the list may build its rows anew.
    QQuickItem *card(const QString &id) { return findItem(list(), QStringLiteral("meetingCard_") + id); }
    // The text of the toast on screen; empty when none shows.
    QString shownToast() const
    {
        // The message item can exist while hidden, so both its presence and its visibility are
        // checked before its text counts as shown.
        QQuickItem *message = kit.find(QStringLiteral("toastMessage"));
        return message && message->isVisible() ? message->property("text").toString() : QString();
    }
};

} // namespace

// Each test builds its own TabRig, so no answers, requests or model state carry over between them.
// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row.
class MeetingsTabQmlTest : public QObject {
    Q_OBJECT
private slots:
    // Date texts such as "2 Jan" depend on the locale, so it is fixed before the first test
    // instead of being taken from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void sectionsAndHeader();
    void dayFilterAndReset();
    void searchShowsOnlyTheResults();
    void deleteFromTheCardMenu_data();
    void deleteFromTheCardMenu();
    void scrollingToTheEndLoadsTheNextPage();
    void reloadKeepsThePlaceInLaterPages();
    void widePageSortChipAndTap();
    void recordingCardOnlyWhileRecording();
    void widePageRecordingCard();
    void pullShowsTheRingThenTurnsUntilLoaded();
    void failedFirstLoadShowsTheErrorAndPagesNothing_data();
    void failedFirstLoadShowsTheErrorAndPagesNothing();
};

void MeetingsTabQmlTest::sectionsAndHeader()
{
    TabRig rig;
    QVERIFY(rig.page);
    QVERIFY(rig.waitFor([&] { return rig.state().status == MeetingsStatus::loaded; }));
    const QStringList drawn = rig.drawn();
    // Just the first seven entries are compared, because how many recent cards follow depends on
    // how far the view has laid out rows. TODAY heads the recent meetings, which relies on the
    // rig's clock standing on 5 January, the newer of the two days recentPage() deals out.
    QCOMPARE(drawn.mid(0, 7), (QStringList{"LIVE", "o1", "UP NEXT", "u1", "u2", "u3", "TODAY"}));
    QVERIFY(!drawn.contains("u4")); // three up next, then "View more"
    QVERIFY(findItem(rig.list(), "meetingsViewMore"));
    QVERIFY(findItem(rig.list(), "liveDot")->isVisible());
    QVERIFY(findItem(rig.page, "profileInitial"));
    // The version label may show only when the application has a version; in a run without one it
    // must be hidden.
    QVERIFY(!findItem(rig.page, "meetingsVersion")->isVisible() || !QCoreApplication::applicationVersion().isEmpty());

    // The selection button floats over the list only while meetings are selected.
    QQuickItem *fab = findItem(rig.page, "meetingSelectionFab");
    // The lookup finds hidden items too, so the button is fetched once here and the same pointer
    // is watched until it appears.
    QVERIFY(fab && !fab->isVisible());
    rig.model->bloc().add(MeetingsSelectionModeChanged{});
    rig.model->bloc().add(MeetingsToggleSelection{QStringLiteral("u1")});
    QVERIFY(rig.waitFor([&] { return fab->isVisible(); }));
    QCOMPARE(findItem(fab, "meetingSelectionFabLabel")->property("text").toString(), "1 selected");
    QCOMPARE(rig.kit.warnings(), QString());
}

void MeetingsTabQmlTest::dayFilterAndReset()
{
    TabRig rig;
    QVERIFY(rig.waitFor([&] { return rig.state().status == MeetingsStatus::loaded; }));
    // The answer for the day has to be in place before the day is picked, since picking it sends
    // the request.
    rig.service.on("GET", "/meetings/",
                   Answer::json(R"({"meetings":[{"id":"d1","summary":"Offsite","start_time":"2026-01-02T09:00:00Z"}]})"));
    // The method is called by name, as the QML does, and the argument must be a QVariant to match
    // its signature. If name or type stops matching, nothing fails to compile; the wait below
    // simply runs out.
    QMetaObject::invokeMethod(rig.model.get(), "selectDay", Q_ARG(QVariant, QVariant(QDate(2026, 1, 2))));
    QVERIFY(rig.waitFor([&] { return rig.drawn().contains("d1"); }));
    QVERIFY(!rig.drawn().contains("LIVE"));
    QQuickItem *chip = findItem(rig.page, "resetChip");
    QVERIFY(chip && chip->isVisible());
    QCOMPARE(findItem(chip, "resetChipLabel")->property("text").toString(), "2 Jan");

    QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(chip));
    // The state is checked first and the drawn list after it, so a failure tells whether the chip
    // didn't clear the day or the sections didn't come back.
    QVERIFY(rig.waitFor([&] { return !rig.state().selectedDay; }));
    QVERIFY(rig.waitFor([&] { return rig.drawn().contains("LIVE"); }));
    QVERIFY(!findItem(rig.page, "resetChip")->isVisible());
    QCOMPARE(rig.kit.warnings(), QString());
}

void MeetingsTabQmlTest::searchShowsOnlyTheResults()
{
    TabRig rig;
    QVERIFY(rig.waitFor([&] { return rig.state().status == MeetingsStatus::loaded; }));
    Answer hit = Answer::json(R"({"results":[{"id":"r3","title":"Recorded 3"}]})");
    // Limited to one use, so that the second search gets the empty result registered further down
    // and not this hit again.
    hit.times = 1;
    rig.service.on("GET", "/meetings/search", hit);
    QQuickItem *field = findItem(rig.page, "searchField");
    QVERIFY(field);
    field->setProperty("text", "rec");
    // The query reaches the state as soon as the field's text changes; the request waits for the
    // pause, which runs on the rig's clock and therefore has to be advanced by hand.
    QCOMPARE(rig.state().searchQuery, "rec");
    rig.clock.advance(60ms); // the bloc's pause
    QVERIFY(rig.waitFor([&] { return rig.state().searchStatus == SearchStatus::done; }));
    // The whole drawn list is compared, so a section header left over from before the search would
    // fail here as well.
    QCOMPARE(rig.drawn(), QStringList{"r3"});
    QCOMPARE(rig.service.requestsTo("/meetings/search").size(), 1);

    rig.service.on("GET", "/meetings/search", Answer::json(R"({"results":[]})"));
    field->setProperty("text", "recx");
    rig.clock.advance(60ms);
    // The status may still read done from the first search, so the wait is on the query that was
    // completed; otherwise the old result could be taken for the new one.
    QVERIFY(rig.waitFor([&] { return rig.state().completedSearchQuery == u"recx"; }));
    rig.settle();
    QQuickItem *none = findItem(rig.list(), "meetingsNoResults");
    QVERIFY(none);
    QVERIFY(none->property("text").toString().contains("\"recx\""));

    field->setProperty("text", "");
    // Clearing the field needs no advance of the clock: the sections return without the pause that
    // a query goes through.
    QVERIFY(rig.waitFor([&] { return rig.drawn().contains("LIVE"); }));
    QCOMPARE(rig.kit.warnings(), QString());
}

// The card goes and "Meeting deleted successfully" shows at once; a refusal brings the card back
// and "Something went wrong" takes the place of the success toast, still up by then.
void MeetingsTabQmlTest::deleteFromTheCardMenu_data()
{
    // The column names and types must match the QFETCH lines of the test, which looks them up by
    // name at run time.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("toastAfter");
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("service agrees") << 200 << "Meeting deleted successfully" << false;
    QTest::newRow("service fails") << 500 << "Something went wrong" << true;
}

void MeetingsTabQmlTest::deleteFromTheCardMenu()
{
    QFETCH(int, status);
    QFETCH(QString, toastAfter);
    QFETCH(bool, comesBack);
    TabRig rig;
    QVERIFY(rig.waitFor([&] { return rig.state().status == MeetingsStatus::loaded; }));
    Answer answer = Answer::json("{}");
    answer.status = status;
    // The delay opens a window in which the card must already be gone and the success toast up
    // although the service hasn't answered.
    answer.delay = 100ms;
    rig.service.on("DELETE", "/meetings/u2", answer);
    rig.settle();
    QQuickItem *more = findItem(rig.card("u2"), "meetingCardMore");
    QVERIFY(more && more->isVisible());
    QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(more));

    QVERIFY(rig.waitFor([&] { return !rig.drawn().contains("u2"); })); // gone before the answer
    // At this moment the request may or may not have left, so zero and one are both accepted; the
    // exact count is checked further down.
    QCOMPARE(rig.service.requestsTo("DELETE", "/meetings/u2").size() <= 1, true);
    QVERIFY(rig.waitFor([&] { return rig.shownToast() == u"Meeting deleted successfully"; }));
    QVERIFY(rig.waitFor([&] { return rig.service.requestsTo("DELETE", "/meetings/u2").size() == 1; }));
    // Waiting past the 100 ms delay matters most when the service agrees: the expected toast is up
    // already and the card gone, so without this pause the checks below would pass before the
    // answer had any effect.
    QTest::qWait(200); // the answer, 100 ms late
    QVERIFY(rig.waitFor([&] { return rig.shownToast() == toastAfter; }));
    if (comesBack)
        QVERIFY(rig.waitFor([&] { return rig.drawn().contains("u2"); }));
    else
        QVERIFY(!rig.drawn().contains("u2"));
    // Still a single request after the answer, so a refusal isn't followed by a second try.
    QCOMPARE(rig.service.requestsTo("DELETE", "/meetings/u2").size(), 1);
    QCOMPARE(rig.kit.warnings(), QString());
}

void MeetingsTabQmlTest::scrollingToTheEndLoadsTheNextPage()
{
    TabRig rig;
    QVERIFY(rig.waitFor([&] { return rig.state().status == MeetingsStatus::loaded; }));
    rig.settle();
    QCOMPARE(rig.service.requestsTo("/meetings/recent").size(), 1);
    QQuickItem *list = rig.list();
    // Down the list in steps, as a flick would.
    for (int i = 0; i < 40 && rig.service.requestsTo("/meetings/recent").size() < 2; ++i) {
        // The furthest scroll position is worked out anew at each step, because a list view
        // estimates its content height from the rows it has created and may move its origin.
        // Taking the smaller value keeps a step of 400 from overshooting the end.
        const double end = list->property("contentHeight").toDouble() + list->property("originY").toDouble()
            - list->height();
        list->setProperty("contentY", std::min(end, list->property("contentY").toDouble() + 400));
        rig.settle();
    }
    // 20 meetings from the first page and 5 from the second.
    QVERIFY(rig.waitFor([&] { return rig.state().recentMeetings.size() == 25; }));
    const QList<QPair<QString, QString>> query = rig.service.requestsTo("/meetings/recent").last().query.queryItems();
    QVERIFY(query.contains({"page", "2"}));
    // Further scrolling on the last page asks for nothing more.
    list->setProperty("contentY", list->property("contentY").toDouble() + 200);
    rig.settle();
    // The service reported two pages in total and both have been asked for, so the count must stay
    // at two.
    QCOMPARE(rig.service.requestsTo("/meetings/recent").size(), 2);
    QCOMPARE(rig.kit.warnings(), QString());
}

// Scrolled into the third recent page, a reload (a rename, a frame, a join) brings the list back to
// its first page; the later pages are asked for again and the card that was at the top comes back
// to the top, at the same offset.
void MeetingsTabQmlTest::reloadKeepsThePlaceInLaterPages()
{
    TabRig rig;
    // The rig's two-page answers are dropped before the first wait, while the model's load hasn't
    // been answered yet; after it, the first of them would already be in the list.
    rig.service.clearAnswers("GET", "/meetings/recent");
    for (int round = 0; round < 2; ++round)
        for (int page = 1; page <= 3; ++page) {
            // Six answers are queued in the order they will be asked for: pages 1 to 3 for the
            // scrolling and the same again for the reload. Page 3 starts at 20 * 2 + 1, so it
            // holds r41 to r60, and r45 sits among its first rows.
            Answer a = Answer::json(recentPage(page, 3, 20 * (page - 1) + 1, 20));
            a.times = round == 1 && page == 3 ? -1 : 1;
            rig.service.on("GET", "/meetings/recent", a);
        }
    QVERIFY(rig.waitFor([&] { return rig.state().status == MeetingsStatus::loaded; }));
    QQuickItem *list = rig.list();
    const auto end = [&] {
        return list->property("contentHeight").toDouble() + list->property("originY").toDouble() - list->height();
    };
    for (int i = 0; i < 80 && rig.state().recentMeetings.size() < 60; ++i) {
        list->setProperty("contentY", std::min(end(), list->property("contentY").toDouble() + 400));
        rig.settle();
    }
    QVERIFY(rig.waitFor([&] { return rig.state().recentMeetings.size() == 60; }));
    rig.settle();
    // r45 at the top, 30 pt into it.
    const QList<MeetingsListRow> &rows = rig.model->body().rowsModel().rows();
    // The rows include headers, which carry no meeting, so the pointer is tested before the id,
    // and the index found here isn't the meeting's number.
    const auto r45 = std::find_if(rows.begin(), rows.end(), [](const MeetingsListRow &r) {
        return r.meeting && r.meeting->id == QStringLiteral("r45");
    });
    QVERIFY(r45 != rows.end());
    // Mode 0 is ListView.Beginning, which puts the row at the top. The index is cast to int
    // because the call by name needs the exact argument type.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(r45 - rows.begin())), Q_ARG(int, 0));
    rig.settle();
    QQuickItem *card = rig.card(QStringLiteral("r45"));
    QVERIFY(card);
    // Gives the card's top relative to the viewport, scrolling included: 0 at the list's upper
    // edge, negative once the card is partly scrolled out.
    const auto topOf = [&](QQuickItem *item) { return item->mapToItem(list, QPointF(0, 0)).y(); };
    // The card's measured position is added, so the result is right even if the row didn't land
    // exactly at the top. With the card at 12, the view moves by 42 and the top ends at -30.
    list->setProperty("contentY", list->property("contentY").toDouble() + topOf(card) + 30);
    rig.settle();
    const double before = topOf(rig.card(QStringLiteral("r45")));
    QVERIFY(qAbs(before + 30) < 1);

    const qsizetype asked = rig.service.requestsTo("/meetings/recent").size();
    rig.model->bloc().add(MeetingsExternalRefreshRequested{});
    // One request for each of the three pages: the reload fetches again as many pages as were
    // loaded before it.
    QVERIFY(rig.waitFor([&] { return rig.service.requestsTo("/meetings/recent").size() == asked + 3; }));
    QVERIFY(rig.waitFor([&] { return rig.state().recentMeetings.size() == 60; }));
    QVERIFY(rig.waitFor([&] {
        rig.settle();
        // The card is looked up afresh on every try, since the reload may have replaced the item
        // measured earlier. The position is restored some time after the data arrives, hence the
        // polling with a tolerance of one pixel.
        QQuickItem *back = rig.card(QStringLiteral("r45"));
        return back && qAbs(topOf(back) - before) < 1;
    }));
    QCOMPARE(rig.kit.warnings(), QString());
}

void MeetingsTabQmlTest::widePageSortChipAndTap()
{
    TabRig rig;
    // This second model has its own repository but shares the client and the service with the
    // tab's model. Both take from the same queued recent answers, so the test relies on u1 and not
    // on particular recent ids.
    WebMeetingsScreenModel web(rig.kit.engine(), nullptr, std::make_unique<MeetingsRepositoryImpl>(*rig.client), rig.clock);
    QStringList routes;
    // Routes are collected here instead of being followed, so a tap can be checked by the address
    // it asks for.
    web.pushRoute = [&](const QString &route) { routes << route; };
    QQuickItem *page = rig.kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "WebMeetingsPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&web)}});
    QVERIFY(page);
    QVERIFY(rig.waitFor([&] { return web.bloc().state().status == MeetingsStatus::loaded; }));
    rig.kit.view()->grabWindow();
    QQuickItem *chip = findItem(page, "sortChip");
    QVERIFY(chip);
    QCOMPARE(findItem(chip, "sortChipLabel")->property("text").toString(), "Sort: Chronological");
    QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(chip));
    QVERIFY(rig.waitFor([&] { return findItem(chip, "sortChipLabel")->property("text").toString() == u"Sort: Alphabetical"; }));
    rig.kit.view()->grabWindow();
    // Alphabetical: one flat list of recent cards, no sections.
    QList<QQuickItem *> labels = TabRig::named(findItem(page, "meetingsListBody"), "meetingsSectionLabel");
    QVERIFY(labels.isEmpty());

    // u1 comes from the upcoming answer, so the alphabetical list has to include upcoming meetings
    // as well.
    QQuickItem *card = findItem(page, "meetingCard_u1");
    QVERIFY(card);
    QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(findItem(card, "meetingCardTitle")));
    QVERIFY(rig.waitFor([&] { return !routes.isEmpty(); }));
    QCOMPARE(routes, QStringList{"/meetings/u1"});
    QCOMPARE(rig.kit.warnings(), QString());
}


// The live recording's card tops the list only while a recording runs (the card is loaded by
// address when first needed), with the recording's title and running time.
void MeetingsTabQmlTest::recordingCardOnlyWhileRecording()
{
    TabRig rig;
    QVERIFY(rig.waitFor([&] { return rig.state().status == MeetingsStatus::loaded; }));
    rig.settle();
    QVERIFY(!findItem(rig.page, "meetingsRecordingCard"));

    // 75 seconds before the rig's time, which the card must show as 01:15; moving the clock by two
    // seconds later gives 01:17.
    const QDateTime start = rig.clock.now().addSecs(-75);
    rig.model->bloc().add(MeetingsRecordingDataUpdated{QStringLiteral("rec-1"), start});
    QVERIFY(rig.waitFor([&] { return findItem(rig.page, "meetingsRecordingCard"); }));
    rig.settle();
    QQuickItem *card = findItem(rig.page, "meetingsRecordingCard");
    QVERIFY(card->isVisible());
    QVERIFY(card->height() > 0);
    // No recorder is set at this point, so there is no title to read and the card falls back to
    // the untitled text.
    QCOMPARE(findItem(card, "liveVoiceNoteTitle")->property("text").toString(), MobileMeetingsPageModel::kUntitledRecording);
    QCOMPARE(findItem(card, "liveVoiceNoteDetail2")->property("text").toString(), "01:15");
    // Above every section of the list.
    QQuickItem *firstHeader = rig.named(rig.list(), QStringLiteral("meetingsSectionLabel")).value(0);
    QVERIFY(firstHeader);
    QVERIFY(card->mapToScene({0, 0}).y() < firstHeader->mapToScene({0, 0}).y());
    // The running time moves with the clock.
    rig.clock.advance(2s);
    QTRY_COMPARE(findItem(card, "liveVoiceNoteDetail2")->property("text").toString(), "01:17");
    // Full strength while the recorder records, dimmed while it is paused.
    FakeRecorderController recorder;
    RecordingSlots::of(rig.kit.engine()).currentRecorderController = &recorder;
    rig.clock.advance(1s);
    QTRY_COMPARE(findItem(card, "liveVoiceNoteContent")->opacity(), 1.0);
    // Setting the field announces nothing by itself; the event added next makes the page look at
    // the recorder again.
    recorder.paused = true;
    rig.model->bloc().add(MeetingsMutated{}); // what the list hears from the recorder
    QTRY_COMPARE(findItem(card, "liveVoiceNoteContent")->opacity(), 0.4);
    rig.settle();
    // Pictures are saved when this variable names a folder, which must exist already because
    // saving an image doesn't create it. The checks don't depend on them.
    if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
        rig.kit.view()->grabWindow().save(grab + "/meetings_tab_recording_paused.png");
    // The slot holds a plain pointer to a local that is destroyed before the rig, so it is cleared
    // while the engine is still in use.
    RecordingSlots::of(rig.kit.engine()).currentRecorderController = nullptr;

    rig.model->bloc().add(MeetingsRecordingStopped{});
    // The card must leave the item tree altogether; being hidden wouldn't satisfy this lookup.
    QVERIFY(rig.waitFor([&] { return !findItem(rig.page, "meetingsRecordingCard"); }));
    QCOMPARE(rig.kit.warnings(), QString());
}

// The wide page's recording card: the recorder's title and time, its waveform drawn from the
// recorder's levels (only while the page shows), full strength while online and dimmed with a
// grey border and waveform offline. The page's view is logged when it shows, and again when it
// comes back in front.
void MeetingsTabQmlTest::widePageRecordingCard()
{
    TabRig rig;
    rig.page->setVisible(false);
    // The analytics have to be in the engine before the page is created, because the page logs its
    // view on showing and the first record is expected straight after creation.
    auto *analytics = rig.kit.engine().objects().put(std::make_unique<AppAnalytics>(std::make_unique<LocalAnalyticsSink>()));
    // The downcast holds because the sink was created as a LocalAnalyticsSink on the line above;
    // with another sink there, it would be undefined behaviour.
    auto &sink = static_cast<LocalAnalyticsSink &>(analytics->sink());
    LevelledRecorder recorder;
    RecordingSlots::of(rig.kit.engine()).currentRecorderController = &recorder;
    WebMeetingsScreenModel web(rig.kit.engine(), nullptr, std::make_unique<MeetingsRepositoryImpl>(*rig.client), rig.clock);
    QQuickItem *page = rig.kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "WebMeetingsPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&web)}});
    QVERIFY(page);
    QCOMPARE(sink.records().size(), 1);
    QVERIFY(rig.waitFor([&] { return web.bloc().state().status == MeetingsStatus::loaded; }));
    // The start time is the current one, so a card counting from it would show zero. The 00:01:15
    // expected below therefore proves that the time comes from the recorder's 75 seconds.
    web.bloc().add(MeetingsRecordingDataUpdated{QStringLiteral("rec-1"), rig.clock.now()});
    QVERIFY(rig.waitFor([&] { return findItem(page, "meetingsRecordingCard") && web.recordingShown(); }));
    rig.settle();
    QQuickItem *card = findItem(page, "meetingsRecordingCard");
    QVERIFY(card->isVisible());
    QCOMPARE(findItem(card, "liveVoiceNoteWebTitle")->property("text").toString(), "Design review");
    QCOMPARE(findItem(card, "liveVoiceNoteWebSubtitle")->property("text").toString(), "00:01:15");
    QQuickItem *wave = findItem(card, "liveVoiceNoteWebWaveform");
    // The recorder has two bases, and the cast picks the one that is a QObject, which is what the
    // waveform's property holds.
    QCOMPARE(wave->property("source").value<QObject *>(), static_cast<AudioLevelSource *>(&recorder));
    for (qreal level : {0.3, 0.8, 0.5})
        recorder.push(level);
    rig.settle();
    QTRY_VERIFY(wave->property("barsDrawn").toInt() > 0);
    QQuickItem *box = findItem(card, "liveVoiceNoteWebCard");
    QCOMPARE(box->opacity(), 1.0);
    QCOMPARE(wave->property("waveColor").value<QColor>(), QColor(0xF4, 0x43, 0x36));
    QCOMPARE(findItem(card, "liveVoiceNoteWebBorder")->property("color").value<QColor>(), QColor(0xFF, 0x1F, 0x1F));

    web.bloc().add(MeetingsConnectivityChanged{false});
    // Opacity is waited for because the change may take a few turns of the event loop; the colours
    // are then compared directly and must have changed by that time.
    QTRY_COMPARE(box->opacity(), 0.4);
    QCOMPARE(wave->property("waveColor").value<QColor>(), QColor(0xAD, 0xAF, 0xB7));
    QCOMPARE(findItem(card, "liveVoiceNoteWebBorder")->property("color").value<QColor>(), QColor(0xAD, 0xAF, 0xB7));
    rig.settle();
    if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
        rig.kit.view()->grabWindow().save(grab + "/all_meetings_recording_offline.png");
    web.bloc().add(MeetingsConnectivityChanged{true});
    QTRY_COMPARE(box->opacity(), 1.0);
    rig.settle();
    if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
        rig.kit.view()->grabWindow().save(grab + "/all_meetings_recording.png");

    // Hidden under another page: the waveform lets go of the levels; back in front it takes them
    // again and the view is logged once more.
    page->setVisible(false);
    // Hiding releases the source without logging anything; the second record appears when the page
    // is shown again.
    QTRY_VERIFY(!wave->property("source").value<QObject *>());
    QCOMPARE(sink.records().size(), 1);
    page->setVisible(true);
    QTRY_VERIFY(wave->property("source").value<QObject *>());
    QCOMPARE(sink.records().size(), 2);
    QCOMPARE(sink.records().last().name, "web_meetings_screen_viewed");

    RecordingSlots::of(rig.kit.engine()).currentRecorderController = nullptr;
    QCOMPARE(rig.kit.warnings(), QString());
}

// The first load fails (the ongoing meetings answer 500): the list shows the error with its
// retry and asks for no later recent page, whatever the view scrolls meanwhile (the wide page's
// header moves the list once as it lays out); "Try again", clicked, brings Live, Up next and the
// recent days, and paging starts from there.
void MeetingsTabQmlTest::failedFirstLoadShowsTheErrorAndPagesNothing_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("meetings tab") << false;
    QTest::newRow("all meetings") << true;
}

void MeetingsTabQmlTest::failedFirstLoadShowsTheErrorAndPagesNothing()
{
    QFETCH(bool, wide);
    TabRig rig;
    // As in the reload test, the rig's answer is removed before the first wait, so that the very
    // first load meets the failure.
    rig.service.clearAnswers("GET", "/meetings/ongoing");
    Answer down = Answer::failure(500, R"({"detail":"The meetings store is down"})");
    // Each model uses up one failure. With a single one on the wide page, one of the two models
    // would load normally and its recent request would break the count of zero below.
    down.times = wide ? 2 : 1; // the tab's model loads too
    rig.service.on("GET", "/meetings/ongoing", down);
    rig.service.on("GET", "/meetings/ongoing",
                   Answer::json(R"({"meetings":[{"id":"o1","summary":"Standup","start_time":"2026-01-05T08:30:00Z"}]})"));
    // Declared outside the branch so that the model, and the bloc pointer taken from it, live
    // until the end of the test.
    std::unique_ptr<WebMeetingsScreenModel> web;
    QQuickItem *page = rig.page;
    MeetingsBloc *bloc = &rig.model->bloc();
    if (wide) {
        web = std::make_unique<WebMeetingsScreenModel>(rig.kit.engine(), nullptr,
                                                       std::make_unique<MeetingsRepositoryImpl>(*rig.client), rig.clock);
        rig.page->setVisible(false);
        page = rig.kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                              "WebMeetingsPage { width: 480; height: 900 }",
                              {{"viewModel", QVariant::fromValue<QObject *>(web.get())}});
        QVERIFY(page);
        bloc = &web->bloc();
    }
    QQuickItem *list = findItem(page, "meetingsListBody");
    QVERIFY(rig.waitFor([&] { return bloc->state().meetingsError.has_value(); }));
    QQuickItem *error = nullptr;
    QVERIFY(rig.waitFor([&] {
        rig.settle();
        error = findItem(list, "meetingsError");
        return error && error->isVisible();
    }));
    if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
        rig.kit.view()->grabWindow().save(grab + (wide ? "/all_meetings_first_load_failed.png" : "/meetings_tab_first_load_failed.png"));
    // Scrolled as far as the list goes, it still asks for nothing.
    list->setProperty("contentY", list->property("contentHeight").toDouble());
    rig.settle();
    QTest::qWait(100);
    // The service counts requests from both models, so on the wide page this also covers the
    // hidden tab.
    QCOMPARE(rig.service.requestsTo("/meetings/recent").size(), 0);
    QVERIFY(bloc->state().recentMeetings.isEmpty());
    QVERIFY(findItem(list, "meetingsError")->isVisible());

    // The button has to be back inside the window, since the click below goes to its position on
    // screen.
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    rig.settle();
    QQuickItem *retry = findItem(error, "errorRetry");
    QVERIFY(retry && retry->isVisible());
    QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(retry));
    QStringList drawn;
    // One failed load plus the retry makes two on the tab; on the wide page the two models'
    // failures plus one retry make three.
    QVERIFY(rig.waitFor([&] { return rig.service.requestsTo("/meetings/ongoing").size() == (wide ? 3 : 2); }));
    QVERIFY(rig.waitFor([&] {
        rig.settle();
        drawn.clear();
        // This repeats the walk of TabRig::drawn() because that one reads the tab's list, which is
        // hidden when the wide page is tested.
        for (QQuickItem *item : TabRig::named(list, QStringLiteral("meeting")))
            if (item->objectName() == u"meetingsSectionLabel")
                drawn << item->property("text").toString();
            else if (item->objectName().startsWith(u"meetingCard_"))
                drawn << item->objectName().mid(12);
        return drawn.mid(0, 3) == QStringList{"LIVE", "o1", "UP NEXT"};
    }));
    // No recent request was made before the retry, so the first queued answer is still unused and
    // brings r1.
    QVERIFY2(drawn.contains("r1"), qPrintable(drawn.join(", ")));
    QVERIFY(!findItem(list, "meetingsError") || !findItem(list, "meetingsError")->isVisible());
    const auto pages = rig.service.requestsTo("/meetings/recent");
    QVERIFY(!pages.isEmpty());
    QVERIFY(pages.first().query.queryItems().contains({"page", "1"}));
    QCOMPARE(rig.kit.warnings(), QString());
}

// Pulled down with the mouse, the list's ring (stroke 2.5, #535353) shows how far, standing
// still; let go past the threshold it turns 40 below the list's top while the reload runs and
// goes when the list is loaded.
void MeetingsTabQmlTest::pullShowsTheRingThenTurnsUntilLoaded()
{
    TabRig rig;
    QVERIFY(rig.waitFor([&] { return rig.state().status == MeetingsStatus::loaded; }));
    rig.settle();
    // The gate holds the reload's answer back until it is opened, so the turning ring can be
    // examined for as long as needed. It is shared between the test and the answer.
    auto gate = std::make_shared<fake::AnswerGate>();
    fake::Answer held = fake::Answer::json(recentPage(1, 1, 1, 20));
    held.gate = gate;
    rig.service.clearAnswers("GET", "/meetings/recent");
    rig.service.on("GET", "/meetings/recent", held);
    QQuickItem *ring = findItem(rig.page, QStringLiteral("meetingsRefreshSpinner"));
    QVERIFY(ring);
    QVERIFY(!ring->isVisible());
    QCOMPARE(ring->property("strokeWidth").toReal(), 2.5);
    QCOMPARE(ring->property("color").value<QColor>(), QColor(0xFF535353));

    QQuickView *view = rig.kit.view();
    // Starts 120 below the list's top edge, in the middle of its width, in window coordinates as
    // the mouse events need.
    const QPoint from = rig.list()->mapToScene(QPointF(rig.list()->width() / 2, 120)).toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    // Six moves of 20 pull 120 in all, in small steps 16 ms apart so the list sees a drag; that is
    // enough for the ring to show but not to fill its arc of 270 degrees.
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(view, from + QPoint(0, 20 * i), 16);
    QTRY_VERIFY(ring->isVisible());
    const qreal partly = ring->property("pullSweep").toReal();
    QVERIFY2(partly > 0 && partly < 270, qPrintable(QString::number(partly)));
    QVERIFY(!ring->property("spinning").toBool());
    if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
        view->grabWindow().save(grab + "/meetings_tab_pulled.png");
    // The pull goes on from 140 to 260, beyond the threshold, where the arc stops growing at 270.
    for (int i = 7; i <= 13; ++i)
        QTest::mouseMove(view, from + QPoint(0, 20 * i), 16);
    QCOMPARE(ring->property("pullSweep").toReal(), 270.0);
    const qsizetype asked = rig.service.requestsTo("/meetings/recent").size();
    // Released at the point of the last move, so the release adds no further distance.
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(0, 260), 16);
    QVERIFY(rig.list()->property("refreshing").toBool());
    QVERIFY(rig.waitFor([&] { return rig.service.requestsTo("/meetings/recent").size() > asked; }));
    QTRY_VERIFY(ring->property("spinning").toBool());
    // After the release the list still slides back, and the ring's place is measured against the
    // list, so the movement has to end first.
    QTRY_COMPARE(rig.list()->property("moving").toBool(), false);
    QCOMPARE(ring->mapToItem(rig.list(), QPointF(0, 0)).y(), 40.0);
    rig.settle();
    if (const QString grab = qEnvironmentVariable("MIREL_GRAB_DIR"); !grab.isEmpty())
        view->grabWindow().save(grab + "/meetings_tab_refreshing.png");

    // Opened after all checks on the turning ring, since the answer ends the reload and hides it.
    gate->open();
    QVERIFY(rig.waitFor([&] { return !ring->isVisible(); }));
    QVERIFY(!ring->property("spinning").toBool());
    QCOMPARE(rig.kit.warnings(), QString());
}

// Supplies main() with the application object and runs the slots. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(MeetingsTabQmlTest)
#include "test_meetings_tab_qml.moc"

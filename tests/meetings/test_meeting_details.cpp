// The meeting details screen: the join window as the button's state, the 30-second rebuild on the
// engine clock, the reload of the record, the menu's rules with recorded ports, the pieces'
// texts, and the page and participants sheet in an offscreen window.
#include "data/services/meetings_manager.h"
#include "presentation/navigation/app_router.h"
#include "wiring/router/dev_paths.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "presentation/meetings/meeting_details_pieces.h"
#include "presentation/meetings/meeting_details_screen.h"
#include "support/await_task.h"
#include "support/kit_harness.h"
#include "support/manual_clock.h"
#include "meetings_rig.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

namespace {

// The start of the standard meeting and the default time of the rig's clock.
const QDateTime kTen(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);

// Passing {} for the end or the link gives an empty string, which the tables use for a missing
// value. The fixed id "m-1" is the one that the fake service's paths are registered under.
CalendarMeetingPtr meetingAt(const QString &start, const QString &end, const QString &link)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = QStringLiteral("m-1");
    m->summary = QStringLiteral("Design critique");
    m->startTime = start;
    m->endTime = end;
    m->meetingLink = link;
    return m;
}

CalendarMeetingPtr tenToEleven() { return meetingAt("2026-01-05T10:00:00Z", "2026-01-05T11:00:00Z", "https://meet.example/abc"); }

// What the recorded ports saw, in order.
struct RecordedPorts {
    QStringList log;
    std::optional<MeetingCardOption> choice;
    QSet<MeetingCardOption> disabledSeen;
    QList<MeetingCardOption> shownSeen;
    // Lets a test move the clock between the moment the sheet opens and the moment the user
    // chooses.
    std::function<void()> whileSheetOpen; // runs before the sheet answers
    bool confirm = true;
    bool renameAnswer = true;
    bool frameAnswer = true;
    QString newTitle;
    MeetingsManager *manager = nullptr;

    // The lambdas hold a pointer to this object, so it must stay where it is and outlive the
    // screen. They read the answers when they are called, which is why a test can set choice or
    // confirm after the screen is built.
    MeetingDetailsPorts ports()
    {
        MeetingDetailsPorts p;
        p.showOptions = [this](QSet<MeetingCardOption> disabled,
                               QList<MeetingCardOption> shown) -> QCoro::Task<std::optional<MeetingCardOption>> {
            // Stored before whileSheetOpen runs, so these show the menu as it was opened and not
            // as it would be after the clock has moved.
            disabledSeen = disabled;
            shownSeen = shown;
            log << "sheet";
            if (whileSheetOpen)
                whileSheetOpen();
            co_return choice;
        };
        p.rename = [this](QString title, QString id) -> QCoro::Task<bool> {
            // Logged before the title changes, so the log shows the title that the dialog was
            // opened with.
            log << "rename " + title + " " + id;
            // The dialog renames the meetings manager's current meeting.
            if (renameAnswer && manager && manager->currentMeeting)
                manager->currentMeeting->summary = newTitle;
            co_return renameAnswer;
        };
        // Only records and answers. The meeting is left alone, so a frameProvided flag seen later
        // was set by the screen.
        p.frame = [this](CalendarMeetingPtr m) -> QCoro::Task<bool> {
            log << "frame " + m->id.value_or(QString());
            co_return frameAnswer;
        };
        p.confirmDelete = [this]() -> QCoro::Task<bool> {
            log << "confirm";
            co_return confirm;
        };
        p.pickSpace = [this](CalendarMeetingPtr) -> QCoro::Task<std::optional<QString>> {
            log << "spaces";
            // Answers as if the user left the picker without choosing a space.
            co_return std::nullopt;
        };
        p.toast = [this](const QString &message) { log << "toast " + message; };
        p.openUrl = [this](const QUrl &url) { log << "open " + url.toString(); };
        p.showParticipants = [this](const QStringList &people) { log << "participants " + people.join(','); };
        p.pop = [this] { log << "pop"; };
        return p;
    }
};

// A screen over the fake service with recorded ports.
struct DetailsRig {
    MeetingsApiRig api;
    ManualClock clock{kTen};
    EventBus bus;
    MeetingsManager manager;
    RecordedPorts recorded;
    int refreshEvents = 0;
    // Subscribes while the rig is being built, so the bus has to be declared above this member,
    // and the counter too, so that its zero is set first.
    Subscription refreshes = bus.on<RefreshMeetingsEvent>([this](const RefreshMeetingsEvent &) { ++refreshEvents; });

    // The clock starts at the given time before any screen exists, because a screen works out its
    // button when it is built. The manager is handed to the ports so that the rename port can
    // change its current meeting.
    explicit DetailsRig(QDateTime now = kTen) : clock(now) { recorded.manager = &manager; }

    std::unique_ptr<MeetingDetailsScreen> screen(CalendarMeetingPtr meeting)
    {
        // The screen refers to the rig's clock, bus, manager and ports, so the rig must outlive
        // it; tests get this by declaring the rig first. The error handler rethrows, so an
        // unexpected exception is not swallowed.
        return std::make_unique<MeetingDetailsScreen>(std::move(meeting), *api.repository, clock, bus, manager,
                                                      recorded.ports(), [](std::exception_ptr e) {
                                                          std::rethrow_exception(e);
                                                      });
    }
};

QQuickItem *loadDetailsPage(KitEngine &kit, QObject *model)
{
    // The model goes in through setSource's initial properties, so the page has its viewModel when
    // its bindings first run. Setting it afterwards would evaluate them against null and leave
    // warnings, which the page test forbids.
    QQuickItem *loader = kit.create(
        "Loader { anchors.fill: parent; property QtObject vm\n"
        "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/meetings/MeetingDetailsPage.qml', {viewModel: vm}) }",
        {{"vm", QVariant::fromValue(model)}});
    if (!loader)
        return nullptr;
    (void)QTest::qWaitFor([loader] { return loader->property("item").value<QQuickItem *>() != nullptr; }, 2000);
    return loader->property("item").value<QQuickItem *>();
}

QString textOf(KitEngine &kit, const char *name)
{
    QQuickItem *item = kit.find(QString::fromLatin1(name));
    // A fixed marker keeps an item that was not found apart from one whose text is empty.
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

class TestMeetingDetails : public QObject {
    Q_OBJECT

private slots:
    // The join button's state for a meeting from 10:00 to 11:00 (UTC) with a link.
    void joinWindow_data()
    {
        QTest::addColumn<CalendarMeetingPtr>("meeting");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("a second before the window") << tenToEleven() << QTime(9, 44, 59) << false;
        // The window opens 15 minutes before the start, 10:00 minus 15 being 09:45:00, and that
        // second counts as open. It closes after 11:00:00, which still counts too.
        QTest::newRow("15 minutes before the start") << tenToEleven() << QTime(9, 45, 0) << true;
        QTest::newRow("while it runs") << tenToEleven() << QTime(10, 30) << true;
        QTest::newRow("at the end") << tenToEleven() << QTime(11, 0, 0) << true;
        QTest::newRow("a second after the end") << tenToEleven() << QTime(11, 0, 1) << false;
        // This row and the ones for a blank link, an unreadable start and a missing end use 10:30,
        // well inside the hour, so only the missing value can be what disables the button.
        QTest::newRow("no link") << meetingAt("2026-01-05T10:00:00Z", "2026-01-05T11:00:00Z", {}) << QTime(10, 30)
                                 << false;
        QTest::newRow("a blank link") << meetingAt("2026-01-05T10:00:00Z", "2026-01-05T11:00:00Z", "   ")
                                      << QTime(10, 30) << false;
        QTest::newRow("an unreadable start") << meetingAt("soon", "2026-01-05T11:00:00Z", "https://meet.example/a")
                                             << QTime(10, 30) << false;
        QTest::newRow("no end") << meetingAt("2026-01-05T10:00:00Z", {}, "https://meet.example/a") << QTime(10, 30)
                                << false;
        // 11:00 at +01:00 is 10:00 UTC, so the window opens at 09:45 UTC. Comparing the written
        // hours would keep the button off until 10:45.
        QTest::newRow("an offset is one instant") << meetingAt("2026-01-05T11:00:00+01:00", "2026-01-05T12:00:00+01:00",
                                                               "https://meet.example/a")
                                                  << QTime(9, 45) << true;
    }
    void joinWindow()
    {
        QFETCH(CalendarMeetingPtr, meeting);
        QFETCH(QTime, now);
        QFETCH(bool, enabled);
        DetailsRig rig(QDateTime(kTen.date(), now, Qt::UTC));
        auto screen = rig.screen(meeting);
        QCOMPARE(screen->joinEnabled(), enabled);
        // Called in the disabled rows too: join() has to refuse by itself and not rely on the
        // button being greyed out.
        screen->join();
        QCOMPARE(rig.recorded.log.filter("open ").size(), enabled ? 1 : 0);
    }

    // The button follows the clock through the 30-second rebuilds alone, and the timer ends with
    // the screen.
    void rebuildMovesTheButtonOverTheWindow()
    {
        // The window opens 20 seconds from here and the first rebuild comes after 30, which leaves
        // a gap where the clock and the shown state differ.
        DetailsRig rig(QDateTime(kTen.date(), QTime(9, 44, 40), Qt::UTC));
        auto screen = rig.screen(tenToEleven());
        QSignalSpy rebuilt(screen.get(), &MeetingDetailsScreen::rebuilt);
        QVERIFY(!screen->joinEnabled());
        rig.clock.advance(25s); // 09:45:05: the window is open, the screen was not rebuilt yet
        QVERIFY(!screen->joinEnabled());
        rig.clock.advance(5s); // 09:45:10: the first rebuild
        QCOMPARE(rebuilt.size(), 1);
        QVERIFY(screen->joinEnabled());
        // 75 minutes are 4500 seconds, or 150 more rebuilds at 30 seconds each, on top of the
        // first.
        rig.clock.advance(std::chrono::minutes(75)); // 11:00:10, after the end
        QVERIFY(!screen->joinEnabled());
        QCOMPARE(rebuilt.size(), 1 + 150);
        // One repeating timer, however many rebuilds there were. Once the screen is gone none may
        // be left, or it would fire into a destroyed object.
        QCOMPARE(rig.clock.activeTimers(), 1);
        screen.reset();
        QCOMPARE(rig.clock.activeTimers(), 0);
    }

    void fetchMeetingDetail_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("title");
        // Agenda items win over the description: the first answer also carries the description
        // "x", which must not appear. An item with a time gets it in brackets, as in "(15m)", and
        // one without is only its title.
        QTest::addColumn<QString>("agenda");
        QTest::newRow("the answer's values are taken over")
            << "m-1" << 200
            << QByteArray(R"({"id":"m-1","summary":"Design review","description":"x","agenda":[{"title":"Intro","time":15,"discussion_prompts":[]},{"title":"Wrap-up","discussion_prompts":[]}]})")
            << 1 << "Design review" << QString::fromUtf8("• Intro (15m)\n• Wrap-up");
        QTest::newRow("a failure keeps the record") << "m-1" << 500 << QByteArray("{}") << 1 << "Design critique"
                                                    << "Opened with this";
        // The request succeeds but start_time cannot be read, and then nothing of the answer is
        // taken over.
        QTest::newRow("an unreadable answer keeps the record")
            << "m-1" << 200 << QByteArray(R"({"id":"m-1","start_time":"never"})") << 1 << "Design critique"
            << "Opened with this";
        // The service would answer "Other" here, so a request sent by mistake would show in the
        // title as well as in the count.
        QTest::newRow("a blank id sends nothing") << "  " << 200 << QByteArray(R"({"summary":"Other"})") << 0
                                                  << "Design critique" << "Opened with this";
    }
    void fetchMeetingDetail()
    {
        QFETCH(QString, id);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, requests);
        QFETCH(QString, title);
        QFETCH(QString, agenda);
        DetailsRig rig;
        rig.api.service.on("GET", "/meetings/" + id.trimmed(), fake::Answer::json(body, status));
        // Answers the path that a blank id would lead to, so that a wrongly sent request is not
        // hidden behind an error reply.
        rig.api.service.on("GET", "/meetings/", fake::Answer::json(body, status));
        CalendarMeetingPtr shared = tenToEleven();
        shared->id = id;
        // The padding checks that the agenda text is trimmed when it falls back to the
        // description.
        shared->description = QStringLiteral("  Opened with this ");
        auto screen = rig.screen(shared);
        QSignalSpy rebuilt(screen.get(), &MeetingDetailsScreen::rebuilt);
        await(screen->fetchMeetingDetail());
        QCOMPARE(int(rig.api.service.requests().size()), requests);
        QCOMPARE(screen->title(), title);
        QCOMPARE(screen->agendaBody(), agenda);
        QCOMPARE(screen->meeting().get(), shared.get()); // the caller's record, changed in place
        // A rebuild is expected only when the record changed. The unreadable answer also has
        // status 200 and one request, so the unchanged title is what tells it apart.
        QCOMPARE(rebuilt.size(), status == 200 && requests == 1 && title != "Design critique" ? 1 : 0);
    }

    // The menu offers five options in order; join is disabled outside the window and checked
    // again when it is chosen.
    void menuJoinIsCheckedWhenChosen_data()
    {
        QTest::addColumn<QTime>("openedAt");
        QTest::addColumn<int>("sheetOpenFor"); // seconds
        QTest::addColumn<bool>("disabledInSheet");
        QTest::addColumn<bool>("opened");
        QTest::newRow("inside the window") << QTime(10, 30) << 0 << false << true;
        // 10:59:50 plus 20 seconds is 11:00:10, past the end, so the choice opens nothing although
        // the sheet offered it.
        QTest::newRow("the window closed while the sheet was open") << QTime(10, 59, 50) << 20 << false << false;
        // 09:44:50 plus 10 seconds is exactly 09:45:00, the first second of the window. The sheet
        // still showed join as disabled, yet the choice goes through, because the check at that
        // point decides.
        QTest::newRow("the window opened while the sheet was open") << QTime(9, 44, 50) << 10 << true << true;
        QTest::newRow("outside the window") << QTime(8, 0) << 0 << true << false;
    }
    void menuJoinIsCheckedWhenChosen()
    {
        QFETCH(QTime, openedAt);
        QFETCH(int, sheetOpenFor);
        QFETCH(bool, disabledInSheet);
        QFETCH(bool, opened);
        DetailsRig rig(QDateTime(kTen.date(), openedAt, Qt::UTC));
        auto screen = rig.screen(tenToEleven());
        rig.recorded.choice = MeetingCardOption::joinMeeting;
        // The clock moves by at most 20 seconds, less than one rebuild interval, so the state
        // stored in the screen stays old. The outcome is right only if the choice is checked
        // against the clock itself.
        rig.recorded.whileSheetOpen = [&] { rig.clock.advance(std::chrono::seconds(sheetOpenFor)); };
        await(screen->runMoreMenu());
        const QList<MeetingCardOption> order{MeetingCardOption::editName, MeetingCardOption::addToSpace,
                                             MeetingCardOption::frame, MeetingCardOption::joinMeeting,
                                             MeetingCardOption::deleteMeeting};
        QCOMPARE(rig.recorded.shownSeen, order);
        QCOMPARE(rig.recorded.disabledSeen.contains(MeetingCardOption::joinMeeting), disabledInSheet);
        // Join is the one option that is ever disabled here; the other four stay available outside
        // the window.
        QCOMPARE(rig.recorded.disabledSeen.size(), disabledInSheet ? 1 : 0);
        QCOMPARE(rig.recorded.log.contains("open https://meet.example/abc"), opened);
    }

    // Only http(s) links leave the application.
    void joinOpensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https, trimmed") << "  https://zoom.us/j/1  " << "https://zoom.us/j/1";
        QTest::newRow("http") << "http://meet.example/a" << "http://meet.example/a";
        // From here on the links are refused, and the expected log is empty.
        QTest::newRow("a script") << "javascript:alert(1)" << "";
        QTest::newRow("a file") << "file:///etc/passwd" << "";
        QTest::newRow("no scheme") << "meet.example/a" << "";
        QTest::newRow("not a link") << "https://exa mple.com/%%" << "";
    }
    void joinOpensOnlyWebLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        DetailsRig rig(QDateTime(kTen.date(), QTime(10, 30), Qt::UTC));
        auto screen = rig.screen(meetingAt("2026-01-05T10:00:00Z", "2026-01-05T11:00:00Z", link));
        // Even a refused link leaves the button enabled: the state looks only at the time and at
        // whether there is a link, and the scheme is checked in join().
        QVERIFY(screen->joinEnabled());
        screen->join();
        // The whole log is compared, so a refused link must not cause a toast or any other port
        // call either.
        QCOMPARE(rig.recorded.log, opened.isEmpty() ? QStringList() : QStringList{"open " + opened});
    }

    // Delete waits for the service, then tells the user; only a success refreshes and leaves.
    void deleteIsAwaited_data()
    {
        QTest::addColumn<bool>("confirm");
        // A negative status stands for a connection that the service drops without an answer.
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("deleteRequests");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("deleted") << true << 200 << QStringList{"confirm", "toast Meeting deleted successfully", "pop"}
                                 << 1 << 1;
        // After a failure the user gets a toast but stays on the page: no pop, and no refresh of
        // the lists.
        QTest::newRow("the service refuses") << true << 500 << QStringList{"confirm", "toast Something went wrong"} << 1
                                             << 0;
        QTest::newRow("offline") << true << -1 << QStringList{"confirm", "toast Something went wrong"} << 1 << 0;
        QTest::newRow("cancelled") << false << 200 << QStringList{"confirm"} << 0 << 0;
    }
    void deleteIsAwaited()
    {
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QStringList, log);
        QFETCH(int, deleteRequests);
        QFETCH(int, refreshes);
        DetailsRig rig;
        fake::Answer answer = status < 0 ? fake::Answer::dropped() : fake::Answer::json("{}", status);
        // The late answer shows whether the menu really waits. If the request were only started,
        // the log would still end at "confirm" when it is compared.
        answer.delay = 50ms;
        rig.api.service.on("DELETE", "/meetings/m-1", answer);
        auto screen = rig.screen(tenToEleven());
        rig.recorded.confirm = confirm;
        rig.recorded.choice = MeetingCardOption::deleteMeeting;
        await(screen->runMoreMenu());
        // Skips the leading "sheet" entry, which the menu adds in every row.
        QCOMPARE(rig.recorded.log.mid(1), log);
        // Compares whether a request was made at all, not how many there were.
        QCOMPARE(int(rig.api.service.requestsTo("/meetings/m-1").size()) > 0 ? 1 : 0, deleteRequests);
        // Gives the bus time to deliver, so that the rows expecting no refresh would notice a late
        // one.
        QTest::qWait(20);
        QCOMPARE(rig.refreshEvents, refreshes);
    }

    // Rename makes the meeting current, opens the dialog with the title and id, and after a
    // rename shows the new title and asks the lists to refresh.
    void renameShowsTheNewTitle_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<int>("rebuilds");
        QTest::newRow("renamed") << "m-1" << true << "Budget review" << 1 << 1;
        QTest::newRow("dialog closed") << "m-1" << false << "Design critique" << 0 << 0;
        // The port is set to answer true, so the title stays only because the dialog is never
        // opened for a blank id.
        QTest::newRow("blank id opens nothing") << " " << true << "Design critique" << 0 << 0;
    }
    void renameShowsTheNewTitle()
    {
        QFETCH(QString, id);
        QFETCH(bool, renamed);
        QFETCH(QString, title);
        QFETCH(int, refreshes);
        QFETCH(int, rebuilds);
        DetailsRig rig;
        auto meeting = tenToEleven();
        meeting->id = id;
        auto screen = rig.screen(meeting);
        QSignalSpy rebuilt(screen.get(), &MeetingDetailsScreen::rebuilt);
        rig.recorded.renameAnswer = renamed;
        rig.recorded.newTitle = QStringLiteral("Budget review");
        rig.recorded.choice = MeetingCardOption::editName;
        await(screen->runMoreMenu());
        QCOMPARE(screen->title(), title);
        QCOMPARE(rebuilt.size(), rebuilds);
        // The log also holds "sheet", so the entries are filtered; a blank id must leave no rename
        // among them.
        QCOMPARE(rig.recorded.log.filter("rename").size(), id.trimmed().isEmpty() ? 0 : 1);
        if (!id.trimmed().isEmpty()) {
            QCOMPARE(rig.recorded.log.last(), QString("rename Design critique m-1"));
            // The manager must hold this very record and not a copy. The dialog changes the
            // manager's current meeting, and the screen shows the new title because both point to
            // the same object.
            QCOMPARE(rig.manager.currentMeeting.get(), meeting.get());
        }
        QTest::qWait(20);
        QCOMPARE(rig.refreshEvents, refreshes);
    }

    // A saved framing takes the "Frame" link away; the sheet's choices run only after it closed.
    void frameAndOtherChoices()
    {
        DetailsRig rig;
        auto screen = rig.screen(tenToEleven());
        QVERIFY(screen->info().value("showFrame").toBool());
        // First the user closes the framing without saving, and the link has to stay.
        rig.recorded.frameAnswer = false;
        await(screen->frameMeeting());
        QVERIFY(screen->info().value("showFrame").toBool());
        rig.recorded.frameAnswer = true;
        // The second time framing is reached through the menu, so both ways in are covered by the
        // same check.
        rig.recorded.choice = MeetingCardOption::frame;
        await(screen->runMoreMenu());
        QVERIFY(!screen->info().value("showFrame").toBool());
        QVERIFY(screen->meeting()->frameProvided);

        rig.recorded.log.clear();
        // An empty choice means that the sheet was closed without picking anything; only its
        // opening may be in the log.
        rig.recorded.choice.reset();
        await(screen->runMoreMenu());
        QCOMPARE(rig.recorded.log, QStringList{"sheet"});

        // No attendees: the stack does nothing; with attendees it opens the sheet with them.
        screen->showParticipants();
        QCOMPARE(rig.recorded.log, QStringList{"sheet"});
        // Written straight into the shared record with no rebuild in between, so
        // showParticipants() has to read the attendees when it is called.
        screen->meeting()->attendees = QStringList{"a@x", "b@x"};
        screen->showParticipants();
        QCOMPARE(rig.recorded.log.last(), QString("participants a@x,b@x"));
    }

    void avatarStack_data()
    {
        QTest::addColumn<QStringList>("participants");
        QTest::addColumn<QStringList>("initials");
        QTest::addColumn<int>("overflow");
        QTest::addColumn<qreal>("width");
        // With n circles the width is 28 + 20 × (n - 1), and 0 when there are none. Five people
        // give three initials and one "+2" circle, so n is 4 and the width 88; three people give
        // 68.
        QTest::newRow("none") << QStringList{} << QStringList{} << 0 << 0.0;
        QTest::newRow("one") << QStringList{"dana@x"} << QStringList{"D"} << 0 << 28.0;
        QTest::newRow("five") << QStringList{"ann@x", "bo@x", "cy@x", "di@x", "ed@x"} << QStringList{"A", "B", "C"} << 2
                              << 88.0;
        // A blank entry and one that starts with "@" both get "?", and the padded one is trimmed
        // before its first letter is taken.
        QTest::newRow("blank, at-first and dotted")
            << QStringList{"   ", "@demo.example", " first.last@x "} << QStringList{"?", "?", "F"} << 0 << 68.0;
    }
    void avatarStack()
    {
        QFETCH(QStringList, participants);
        QFETCH(QStringList, initials);
        QFETCH(int, overflow);
        QFETCH(qreal, width);
        const ParticipantsStack stack = participantsStack(participants);
        QCOMPARE(stack.initials, initials);
        QCOMPARE(stack.overflow, overflow);
        QCOMPARE(stack.width(), width);
        // The overflow, when there is one, is the last entry of the same list, so the page draws
        // it like any other circle.
        const QVariantList circles = stack.toVariantMap().value("circles").toList();
        if (overflow > 0)
            QCOMPARE(circles.last().toMap().value("text").toString(), "+" + QString::number(overflow));
        // Circles are 28 wide but only 20 apart, so each covers 8 of its neighbour. The overflow
        // circle keeps the same step.
        for (int i = 0; i < circles.size(); ++i)
            QCOMPARE(circles[i].toMap().value("x").toReal(), i * 20.0);
    }

    void participantNames_data()
    {
        QTest::addColumn<QString>("participant");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("name");
        QTest::newRow("first.last") << "first.last@demo.example" << "F" << "First Last";
        // Underscores and dashes separate words like dots do, and several in a row count as one,
        // so no empty words appear.
        QTest::newRow("runs of separators") << "one_two--three@x" << "O" << "One Two Three";
        // Nothing stands before the "@", so there is no name, and the initial falls back to "?".
        QTest::newRow("at first") << "@x" << "?" << "";
        QTest::newRow("no at") << "lee" << "L" << "Lee";
        // Only the first letter of each word is raised; lowering the rest would turn "McDonald"
        // into "Mcdonald".
        QTest::newRow("rest kept as written") << "mcDonald.o'neil@x" << "M" << "McDonald O'neil";
        // The initial is the first character as written, even a separator, while the name is built
        // from the words and so comes out empty.
        QTest::newRow("separators only") << "._-@x" << "." << "";
    }
    void participantNames()
    {
        QFETCH(QString, participant);
        QFETCH(QString, initial);
        QFETCH(QString, name);
        QCOMPARE(participantSheetInitial(participant), initial);
        QCOMPARE(participantDisplayName(participant), name);
    }

    void agendaBody_data()
    {
        QTest::addColumn<QList<Agenda>>("agenda");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("body");
        Agenda intro;
        intro.title = QStringLiteral("Intro");
        intro.time = 10;
        // Has no time set, so its line ends after the title, without brackets.
        Agenda plan;
        plan.title = QStringLiteral("Plan");
        QTest::newRow("items with and without time")
            << QList<Agenda>{intro, plan} << "ignored" << QString::fromUtf8("• Intro (10m)\n• Plan");
        QTest::newRow("description, trimmed") << QList<Agenda>{} << "\n  Talk budgets  " << "Talk budgets";
        // A description of blanks counts as none and gives the fixed text, so the page never shows
        // an empty agenda.
        QTest::newRow("blank description") << QList<Agenda>{} << "   " << "No agenda available";
    }
    void agendaBody()
    {
        QFETCH(QList<Agenda>, agenda);
        QFETCH(QString, description);
        QFETCH(QString, body);
        CalendarMeetingDo meeting;
        meeting.agenda = agenda;
        meeting.description = description;
        QCOMPARE(resolveAgendaBody(meeting), body);
    }

    void infoTexts_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // The day keeps its leading zero while the hour has none: 14:30 is written as "2:30 PM".
        QTest::newRow("both") << "2026-03-05T14:30:00Z" << "2026-03-05T15:15:00Z" << "05 Mar" << "2:30 PM - 3:15 PM";
        // The time text needs both ends, so a missing end empties it, but the date depends on the
        // start alone.
        QTest::newRow("no end") << "2026-03-05T09:05:00Z" << "" << "05 Mar" << "";
        // Without a readable start both texts are empty, even though the end could be read.
        QTest::newRow("unreadable start") << "later" << "2026-03-05T15:15:00Z" << "" << "";
    }
    void infoTexts()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, date);
        QFETCH(QString, time);
        CalendarMeetingDo meeting;
        meeting.startTime = start;
        meeting.endTime = end;
        const MeetingDetailsInfo info = meetingDetailsInfo(meeting);
        QCOMPARE(info.dateText, date);
        QCOMPARE(info.timeText, time);
    }

    // "dev:meeting-details/<id>" opens the details page with the meeting the service answers, or
    // with a record of the id alone when it does not; other texts open nothing.
    void devPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::newRow("loaded") << "dev:meeting-details/demo-7" << 200 << true << "demo-7" << "Loaded";
        // The id is decoded from the path, so the service is asked for "a b" and not for the
        // escaped text.
        QTest::newRow("an encoded id") << "dev:meeting-details/a%20b" << 200 << true << "a b" << "Loaded";
        QTest::newRow("the service fails") << "dev:meeting-details/demo-7" << 404 << true << "demo-7" << "";
        QTest::newRow("an unknown page") << "dev:nothing/demo-7" << 200 << false << "" << "";
        QTest::newRow("a route") << "/meetings/demo-7" << 200 << false << "" << "";
    }
    void devPaths()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, opens);
        QFETCH(QString, id);
        QFETCH(QString, title);
        MeetingsApiRig api;
        KitEngine kit(QStringLiteral("devpaths"));
        // Registers a client for the fake service with the engine, which is where the opened path
        // gets the meeting from.
        kit.engine().objects().put<ApiClient>(std::make_unique<DioApiClient>(
            api.dio, QList<Interceptor *>{}, AppConfiguration::fromValues(api.service.baseUrl().toString()), api.cache,
            api.connectivity, DioTimeouts{2000ms, 2000ms}));
        api.service.on("GET", "/meetings/" + id,
                       fake::Answer::json(R"({"id":"x","summary":"Loaded","start_time":"2026-01-05T10:00:00Z"})", status));
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>(QStringLiteral("dana@demo.mirel.example")); });
        router.attachView();
        // The router may already hold screens, so the test looks for one more than before and not
        // for a fixed number.
        const auto before = router.stack().size();
        QCOMPARE(openDevPath(kit.engine(), router, path), opens);
        if (!opens)
            return;
        // The call above answers at once whether the path is known; the page follows only after
        // the service has replied, so the push is waited for.
        QTRY_COMPARE(router.stack().size(), before + 1);
        QCOMPARE(router.stack().last().screen, QString("MeetingDetailsScreen"));
        // The cast needs exactly the shared pointer type that was stored and throws for any other,
        // so a changed payload type fails here.
        const auto meeting = std::any_cast<CalendarMeetingPtr>(router.stack().last().payload);
        QCOMPARE(meeting->summary.value_or(QString()), title);
        // The record made when the service fails has only an id, so a start time shows that the
        // answer was used.
        QCOMPARE(meeting->startTime.has_value(), status == 200);
        QCOMPARE(api.service.requestsTo("/meetings/" + id).size(), 1);
        // Checked only for the failure, because the service's answer carries the id "x" and not
        // the one that was asked for.
        if (status != 200)
            QCOMPARE(meeting->id.value_or(QString()), id);
    }

    // The page and the sheet load without warnings and show the model; the join button's colour
    // follows the rebuilds.
    void pageAndSheetLoad()
    {
        // 20 seconds before the window opens, so the page starts with the disabled colour and one
        // 30-second rebuild is enough to change it.
        DetailsRig rig(QDateTime(kTen.date(), QTime(9, 44, 40), Qt::UTC));
        KitEngine kit(QStringLiteral("details"), QSize(480, 900));
        auto meeting = tenToEleven();
        // Five people fill three initials and a "+2" circle, which is the fourth and so has index
        // 3 in the checks below.
        meeting->attendees = QStringList{"dana.lee@demo.example", "lee@demo.example", "kim@demo.example",
                                         "ash@demo.example", "bo@demo.example"};
        meeting->owner = QStringLiteral("dana@demo.mirel.example");
        meeting->meetingType = QStringLiteral("googlemeet");
        meeting->description = QStringLiteral("Walk through the new onboarding screens.");
        auto screen = rig.screen(meeting);
        QQuickItem *page = loadDetailsPage(kit, screen.get());
        QVERIFY2(page, qPrintable(kit.warnings()));
        QCOMPARE(textOf(kit, "detailsTitle"), QString("Design critique"));
        QCOMPARE(textOf(kit, "agendaBody"), QString("Walk through the new onboarding screens."));
        QCOMPARE(textOf(kit, "detailsOwner"), QString("dana@demo.mirel.example"));
        QCOMPARE(textOf(kit, "avatarText_3"), QString("+2"));
        QCOMPARE(kit.find("detailsParticipantsStack")->implicitWidth(), 88.0);
        QVERIFY(kit.find("detailsFrameLink")->isVisible());
        QQuickItem *button = kit.find("joinMeetingButton");
        QCOMPARE(button->property("color").value<QColor>(), QColor("#AEB0B7"));
        // Moves to 09:45:10, inside the window. Only the rebuild tells the page, so this also
        // proves that its colour is bound to the rebuilt signal's data.
        rig.clock.advance(30s);
        QTRY_COMPARE(button->property("color").value<QColor>(), QColor("#15272D"));
        // Saves a picture of the page when the variable names a file; without it the test only
        // checks.
        const QString shot = qEnvironmentVariable("MIREL_DETAILS_SCREENSHOT");
        if (!shot.isEmpty())
            kit.view()->grabWindow().save(shot);
        // A broken binding often leaves the page looking right and only prints a warning, so a
        // single warning fails the test. It is checked again after the sheet, which loads into the
        // same engine.
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));

        QQuickItem *sheet = kit.create(
            "Loader { property var rows\n"
            "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/meetings/MeetingParticipantsSheet.qml',"
            " {rows: rows}) }",
            {{"rows", participantSheetRows({"one_two--three@x", "lee@x"})}});
        QVERIFY2(sheet, qPrintable(kit.warnings()));
        // Rows are numbered from 0, so this is the second and last one. It is waited for because
        // the sheet is loaded by the Loader and its rows come after it.
        QTRY_VERIFY(kit.find("participantName_1"));
        QCOMPARE(textOf(kit, "participantsSheetHeading"), QString("Participants (2)"));
        QCOMPARE(textOf(kit, "participantName_0"), QString("One Two Three"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

// The page is drawn in a real QQuickView, so unlike the socket test this one needs a GUI
// application.
QTEST_MAIN(TestMeetingDetails)
#include "test_meeting_details.moc"

// The join-settings dialog against the demo service on loopback: what the dialog starts with,
// the scheduling request "Done" sends, and what a success or a refusal does (close with true, or
// a 4-second snack bar with the service's message while the dialog stays), through the view
// model and through the real sheet in an offscreen engine.
#include "meetings_rig.h"

#include "data/repositories/profile_repository.h"
#include "ground/di/service_locator.h"
#include "presentation/meetings/join_upcoming.h"
#include "presentation/profile/profile_bloc.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlay_host.h"
#include "support/await_task.h"
#include "support/kit_harness.h"
#include "tools/fake_service/demo_routes.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;

namespace {

// The meetings rig serving the demo (its bearer check waived: the rig's client sends no token).
struct JoinRig : MeetingsApiRig {
    // The demo data is counted from the rig's own clock, not the wall clock. The predicate accepts
    // whatever request comes, so a refusal a test sees is the route's answer and not a failed
    // token check.
    JoinRig()
    {
        fake::installDemoRoutes(service, clock.now());
        service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
    }

    // Filters by path alone and keeps the order of arrival. The verb is left out of the filter on
    // purpose of the checks: a request sent with another method would still be listed, and the
    // comparison with "POST" would catch it.
    QList<fake::RecordedRequest> schedulingRequests() const
    {
        QList<fake::RecordedRequest> out;
        for (const auto &r : service.requests())
            if (r.path == QLatin1String("/meetings/update-scheduling"))
                out << r;
        return out;
    }
};

// The optional arguments keep "not given" apart from a given value: no bot name lets the user's
// default in, and no scheduled flag reads as off. The id is set in every case, even to an empty
// text, so a meeting without one needs a reset afterwards. Each call makes a fresh object, which a
// test may change freely.
CalendarMeetingPtr meetingOf(const QString &id, std::optional<QString> botName, std::optional<bool> botScheduled)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = id;
    m->summary = QStringLiteral("Design critique");
    m->botName = std::move(botName);
    m->botScheduled = botScheduled;
    return m;
}

UserDo userOf(std::optional<QString> name, std::optional<QString> defaultBotName)
{
    UserDo u;
    u.name = std::move(name);
    u.defaultBotName = std::move(defaultBotName);
    return u;
}

// The view model over the rig with recorded ports.
struct Dialog {
    // Answers are kept as lists rather than flags, so a second close or a repeated snack bar would
    // show up in the comparisons.
    QList<bool> closes;
    QStringList snackBars;
    // Declared last, so it is destroyed first, while the two lists its ports write to still exist.
    // The ports hold this object's address, so a Dialog has to stay where it was built.
    std::unique_ptr<JoinUpcomingContent> model;

    Dialog(JoinRig &rig, CalendarMeetingPtr meeting, std::optional<UserDo> user = {})
    {
        auto bloc = std::make_unique<ProfileBloc>(std::make_shared<ProfileRepositoryImpl>(*rig.client));
        model = std::make_unique<JoinUpcomingContent>(
            std::move(meeting), std::move(user), std::move(bloc),
            JoinUpcomingPorts{[this](bool v) { closes << v; }, [this](QString m) { snackBars << m; }});
    }

    // `answers` is the total since the dialog was made, not the number this press adds: a second
    // press waits for 2, since the first answer is still counted. done() returns before the
    // service has answered; the wait runs the event loop until a close or a snack bar comes in.
    void pressDoneAndWait(int answers)
    {
        model->done();
        QTRY_COMPARE_WITH_TIMEOUT(closes.size() + snackBars.size(), answers, 5000);
    }
};

const char *const kNoBots = fake::kDemoNoBotsMeetingId;

} // namespace

class JoinUpcomingTest : public QObject {
    Q_OBJECT

private slots:
    void startsFromTheMeetingThenTheUser_data()
    {
        QTest::addColumn<std::optional<QString>>("meetingBot");
        QTest::addColumn<std::optional<bool>>("scheduled");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("series");
        QTest::addColumn<QString>("hint");

        // The hint is made from the user's name, "Dana", and not from the default bot name "Dana's
        // bot". Without a user the name part is empty, which leaves just "'s CoS" between the
        // curly quotes.
        const QString dana = QStringLiteral("Leave blank to use \u201CDana's CoS\u201D");
        // Both names exist here: the meeting's "Scribe" and the user's "Dana's bot". The meeting's
        // wins, and its scheduled flag turns the series switch on.
        QTest::newRow("meeting's own name wins over the default")
            << std::optional<QString>(QStringLiteral("Scribe")) << std::optional<bool>(true) << true << "Scribe" << true << dana;
        QTest::newRow("user's default name")
            << std::optional<QString>() << std::optional<bool>(false) << true << "Dana's bot" << false << dana;
        QTest::newRow("no user: empty name, series off")
            << std::optional<QString>() << std::optional<bool>() << false << "" << false
            << QStringLiteral("Leave blank to use \u201C's CoS\u201D");
    }
    void startsFromTheMeetingThenTheUser()
    {
        QFETCH(std::optional<QString>, meetingBot);
        QFETCH(std::optional<bool>, scheduled);
        QFETCH(bool, signedIn);
        QFETCH(QString, name);
        QFETCH(bool, series);
        QFETCH(QString, hint);
        JoinRig rig;
        std::optional<UserDo> user;
        if (signedIn)
            user = userOf(QStringLiteral("Dana"), QStringLiteral("Dana's bot"));
        Dialog dialog(rig, meetingOf("demo-upcoming-01", meetingBot, scheduled), user);
        QCOMPARE(dialog.model->botName(), name);
        QCOMPARE(dialog.model->joinSeries(), series);
        QCOMPARE(dialog.model->blankNameHint(), hint);
        QCOMPARE(dialog.model->title(), QStringLiteral("Design critique"));
    }

    // "Done" posts the request; a success closes the dialog with true and shows nothing.
    void doneSendsTheSchedulingRequest_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("series");
        QTest::addColumn<QByteArray>("body");

        // Three spaces trim to nothing, and nothing becomes a JSON null rather than an empty text.
        // The meeting in this test is named "Scribe", so the null also shows that clearing the
        // field does not bring the old name back.
        QTest::newRow("blank name is sent as null")
            << "   " << true << QByteArray(R"({"meeting_id":"demo-upcoming-01","schedule_bot":true,"bot_name":null})");
        QTest::newRow("name trimmed, series off")
            << "  Note taker " << false
            << QByteArray(R"({"meeting_id":"demo-upcoming-01","schedule_bot":false,"bot_name":"Note taker"})");
    }
    void doneSendsTheSchedulingRequest()
    {
        QFETCH(QString, typed);
        QFETCH(bool, series);
        QFETCH(QByteArray, body);
        JoinRig rig;
        // The meeting starts with the opposite flag and another name, so the values in the body
        // can come only from the two setters below and not from the starting state.
        Dialog dialog(rig, meetingOf("demo-upcoming-01", QStringLiteral("Scribe"), !series));
        dialog.model->setBotName(typed);
        dialog.model->setJoinSeries(series);
        dialog.pressDoneAndWait(1);

        const auto sent = rig.schedulingRequests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        // The body is compared byte for byte, so the order of the keys and the absence of spaces
        // are part of what the test fixes.
        QCOMPARE(sent[0].body, body);
        QCOMPARE(dialog.closes, QList<bool>{true});
        QVERIFY(dialog.snackBars.isEmpty());
    }

    // A refusal shows the service's message each time and never closes; every press sends again.
    void refusalShowsTheMessageAndStays()
    {
        JoinRig rig;
        Dialog dialog(rig, meetingOf(QString::fromLatin1(kNoBots), {}, true));
        dialog.pressDoneAndWait(1);
        // Presses again on the same dialog: the first refusal must leave it able to send, and the
        // total to wait for is now two.
        dialog.pressDoneAndWait(2);
        const QString message = QString::fromLatin1(fake::kDemoNoBotsMessage);
        QCOMPARE(dialog.snackBars, (QStringList{message, message}));
        QVERIFY(dialog.closes.isEmpty());
        QCOMPARE(rig.schedulingRequests().size(), 2);
        // The refusal stays in the bloc as its state too, beside the message given to the snack
        // bar port.
        QCOMPARE(dialog.model->bloc().state().kind, ProfileStateKind::ProfileLoadFailure);
    }

    // A meeting without an id sends the empty text; the service's 404 detail becomes the message.
    void meetingWithoutIdSendsEmptyText()
    {
        JoinRig rig;
        auto meeting = meetingOf({}, {}, {});
        // The helper stores even an empty id as a value, so the reset is what makes the id absent.
        // The body then carries "" for it, false for the unset flag and null for the name, as
        // there is no user to supply a default.
        meeting->id.reset();
        Dialog dialog(rig, meeting);
        dialog.pressDoneAndWait(1);
        QCOMPARE(rig.schedulingRequests().constLast().body,
                 QByteArray(R"({"meeting_id":"","schedule_bot":false,"bot_name":null})"));
        QCOMPARE(dialog.snackBars, QStringList{QStringLiteral("Meeting not found")});
    }

    // The success message is the answer's text, or its "message" text; anything else is empty.
    void successMessageOfTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        // Four shapes of a successful answer: an object's "message" text, a bare JSON string, a
        // "message" of 5, which is not turned into "5", and an object without the key. The last
        // two give an empty text but still count as success.
        QTest::newRow("object") << QByteArray(R"({"message":"Saved"})") << "Saved";
        QTest::newRow("bare text") << QByteArray(R"("Saved as text")") << "Saved as text";
        QTest::newRow("message not text") << QByteArray(R"({"message":5})") << "";
        QTest::newRow("no message") << QByteArray(R"({"ok":true})") << "";
    }
    void successMessageOfTheAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        JoinRig rig;
        rig.service.on("POST", "/meetings/update-scheduling", fake::Answer::json(answer));
        ProfileRepositoryImpl repository(*rig.client);
        UpdateSchedulingRequest request;
        request.meetingId = QStringLiteral("demo-upcoming-01");
        request.scheduleBot = true;
        // Asks the repository directly, because the dialog shows nothing on success and the
        // message could not be seen through it.
        const ApiResult<QString> result = await(repository.updateMeetingScheduling(request));
        QVERIFY(result.isSuccess());
        QCOMPARE(result.success()->data, message);
    }

    // The real sheet: the view loads cleanly and shows the model; a refusal keeps the sheet open
    // under a 4-second snack bar with the message; a success closes it with true.
    void sheetInAnEngine()
    {
        JoinRig rig;
        KitEngine kit(QStringLiteral("join"));
        // The manual clock goes in before the sheet opens, so the snack bar's time runs on it and
        // the test can step through 4 seconds without waiting. The engine owns the clock; the cast
        // gets the advance() call back from the base type.
        auto *clock = static_cast<ManualClock *>(kit.engine().objects().put<Clock>(std::make_unique<ManualClock>()));
        // The factory runs when the client is first asked for and reads the rig by reference, so
        // the rig is declared before the engine and outlives it. The interceptor list is empty, so
        // requests go out as they are.
        ServiceLocator::of(kit.engine()).registerLazySingleton<ApiClient>([&rig]() -> std::unique_ptr<ApiClient> {
            return std::make_unique<DioApiClient>(rig.dio, QList<Interceptor *>{},
                                                  AppConfiguration::fromValues(rig.service.baseUrl().toString()),
                                                  rig.cache, rig.connectivity);
        });

        // Three outcomes in one value: empty while the sheet is open, false when dismissed, true
        // when saved.
        std::optional<bool> refusedResult;
        // The coroutine takes what it needs as parameters instead of captures. The lambda object
        // is gone once this statement ends, and captures would go with it, while parameters live
        // in the coroutine's frame. The references still need the engine and the result to outlive
        // the sheet.
        spawn([](engine::Engine &e, std::optional<bool> &out) -> QCoro::Task<> {
            out = co_await showJoinUpcomingDialog(e, meetingOf(QString::fromLatin1(kNoBots), QStringLiteral("Scribe"), true));
        }(kit.engine(), refusedResult), {});
        QQuickItem *done = nullptr;
        QTRY_VERIFY((done = kit.find(QStringLiteral("joinDoneButton"))));
        auto *field = kit.find(QStringLiteral("botNameField"));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("Scribe"));
        QCOMPARE(kit.find(QStringLiteral("joinSeriesSwitch"))->property("checked").toBool(), true);
        QCOMPARE(kit.find(QStringLiteral("joinTitle"))->property("text").toString(), QStringLiteral("Design critique"));
        // The column's gaps take their room: 16 between the title and the switch's box, 24
        // between the hint and "Done".
        auto top = [&](const char *name) { return kit.find(QString::fromLatin1(name))->mapToScene({0, 0}).y(); };
        auto bottom = [&](const char *name) {
            QQuickItem *item = kit.find(QString::fromLatin1(name));
            return item->mapToScene({0, item->height()}).y();
        };
        // Both edges are taken in scene coordinates, so the difference is the visible gap whatever
        // items the two are nested in.
        QCOMPARE(top("seriesBox") - bottom("joinTitle"), 16.0);
        QCOMPARE(top("joinDoneButton") - bottom("blankNameHint"), 24.0);

        QMetaObject::invokeMethod(done, "clicked");
        auto &messenger = SnackBarMessenger::of(kit.engine());
        QTRY_VERIFY(messenger.current());
        QCOMPARE(messenger.current()->property("properties").toMap().value("message").toString(),
                 QString::fromLatin1(fake::kDemoNoBotsMessage));
        // 3900 ms leaves the bar up and 100 more makes exactly 4000, so the two steps pin the end
        // of its time from both sides.
        clock->advance(std::chrono::milliseconds(3900));
        QVERIFY(messenger.current());
        clock->advance(std::chrono::milliseconds(100));
        QTRY_VERIFY(!messenger.current());
        // Still empty: the refusal did not resume the waiting coroutine, so the sheet is open.
        QVERIFY(!refusedResult);
        QVERIFY(kit.find(QStringLiteral("joinDoneButton")));

        // Dismissing answers false.
        OverlayHost::of(kit.engine()).top()->dismiss();
        QTRY_COMPARE(refusedResult, std::optional<bool>(false));
        // The first sheet must be gone before the second opens; otherwise the next search could
        // find the old "Done" button and click that one.
        QTRY_VERIFY(!kit.find(QStringLiteral("joinDoneButton")));

        std::optional<bool> savedResult;
        spawn([](engine::Engine &e, std::optional<bool> &out) -> QCoro::Task<> {
            out = co_await showJoinUpcomingDialog(e, meetingOf(QStringLiteral("demo-upcoming-01"), {}, false));
        }(kit.engine(), savedResult), {});
        QTRY_VERIFY((done = kit.find(QStringLiteral("joinDoneButton"))));
        QMetaObject::invokeMethod(done, "clicked");
        QTRY_COMPARE(savedResult, std::optional<bool>(true));
        QTRY_VERIFY(!kit.find(QStringLiteral("joinDoneButton")));
        // Read at the end, so it covers both sheets, their opening and their closing.
        QCOMPARE(kit.warnings(), QString());
    }
};

QTEST_MAIN(JoinUpcomingTest)
#include "test_join_upcoming.moc"

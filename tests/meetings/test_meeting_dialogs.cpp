// The frame and rename dialogs' models against the demo service on loopback: what a framing save
// sends (prefill, chip order, notes), one request for a double press, failures that keep the
// dialog open with their snack bar, skipping, the scroll requests on the clock; renaming (what is
// not sent, the current meeting's title, the toasts); and the demo reading both back.
#include "../api/api_rig.h"
#include "data/datasource/remote/meeting_api.h"
#include "data/services/meetings_manager.h"
#include "presentation/meetings/frame_meeting_dialog.h"
#include "presentation/meetings/rename_meeting_dialog.h"

#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using fake::Answer;

namespace {

// Rows that set no answer of their own rely on the demo service knowing this id, and demoReadsBack
// also has to find it in the list of upcoming meetings.
const QString kMeetingId = QStringLiteral("demo-upcoming-01");

// Bodies are compared as the dump() of the parsed value, so spacing in the text plays no part,
// while the order inside arrays still counts.
Json parse(const QByteArray &text) { return Json::parse(text.toStdString()); }

QString framingPath(const QString &id) { return QStringLiteral("/meetings/") + id + QStringLiteral("/framing"); }

// A frame dialog model over the rig with what its hooks were asked, in order.
struct FrameRig {
    // Declared before the model and so destroyed after it; the model is built on this rig's
    // context and clock.
    ApiRig api;
    QStringList calls; // "onSaved", "close", "snack <ms> <text>"
    // Null until open() runs. The hooks capture this rig's address, so a rig must stay where it is
    // once opened.
    std::unique_ptr<FrameThisMeetingDialogModel> model;

    // A context passed in replaces the rig's own, which is how a test gets a model whose request
    // cannot be made; the clock is the rig's in both cases.
    void open(CalendarMeetingPtr meeting, std::optional<ApiContext> context = std::nullopt)
    {
        FrameMeetingDialogHooks hooks;
        hooks.onSaved = [this] { calls << QStringLiteral("onSaved"); };
        // Stands in for the window: it notes the call, then tells the model it is closed. The
        // tests wait on isShown(), so without markClosed() they would run into their timeouts.
        hooks.close = [this] {
            calls << QStringLiteral("close");
            model->markClosed();
        };
        hooks.snackBar = [this](const QString &text, std::chrono::milliseconds shownFor) {
            // The text is substituted last, so a "%1" inside a server message would stay as it is.
            calls << QStringLiteral("snack %1 %2").arg(shownFor.count()).arg(text);
        };
        model = std::make_unique<FrameThisMeetingDialogModel>(context ? *context : api.api(), api.clock, kMeetingId,
                                                              std::move(meeting), std::move(hooks));
    }

    bool waitUntilIdle() { return QTest::qWaitFor([this] { return !model->isSaving() || !model->isShown(); }, 5000); }
};

// Empty bytes leave the "framing" key out altogether, which differs from a framing that is present
// but empty; parsing the empty text would fail.
CalendarMeetingPtr meetingWithFraming(const QByteArray &framing)
{
    Json record = Json::object();
    record["id"] = kMeetingId.toStdString();
    if (!framing.isEmpty())
        record["framing"] = parse(framing);
    return CalendarMeetingDo::fromJson(record);
}

// "0|Make a decision" toggles a chip of section 0; "notes|text" types the notes.
void apply(FrameThisMeetingDialogModel &model, const QStringList &steps)
{
    // Steps run in list order, which matters because chips are sent in the order they were chosen.
    // Only the first bar splits a step, so the text may hold more of them. A head that is neither
    // "notes" nor a number becomes 0 through toInt() and would toggle section 0, so a typing slip
    // there goes unnoticed.
    for (const QString &step : steps) {
        const QString head = step.section(QLatin1Char('|'), 0, 0);
        const QString rest = step.section(QLatin1Char('|'), 1);
        if (head == QLatin1String("notes"))
            model.setNotes(rest);
        else
            model.toggleChip(head.toInt(), rest);
    }
}

// A rename model over the rig with what its hooks were asked.
struct RenameRig {
    ApiRig api;
    // The test sets the current meeting here before open() and reads its title back from here
    // after the save.
    MeetingsManager manager;
    QStringList calls; // "close true", "toast <text>"
    // Read through the hook at the moment the model asks, so a test may change it after open()
    // too.
    bool openerShown = true;
    std::unique_ptr<RenameMeetingDialogModel> model;

    void open(const QString &title)
    {
        RenameMeetingDialogHooks hooks;
        // The flag tells a finished rename (true) from a dialog that closed with nothing to send
        // (false).
        hooks.close = [this](bool renamed) {
            calls << QStringLiteral("close ") + (renamed ? QStringLiteral("true") : QStringLiteral("false"));
            model->markClosed();
        };
        hooks.toast = [this](const QString &text) { calls << QStringLiteral("toast ") + text; };
        hooks.openerShown = [this] { return openerShown; };
        model = std::make_unique<RenameMeetingDialogModel>(api.api(), manager, title, kMeetingId, std::move(hooks));
    }
};

} // namespace

// Each slot builds its own rig, so no answers, requests or clock time carry over between tests or
// rows. A slot named with the suffix _data fills the table for the slot of the same name, which
// then runs once per row.
class MeetingDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row starts from a stored framing, applies the steps on top of the prefill and gives the
    // body expected from one save. Section 0 goes out as primary_purpose and section 1 as
    // meeting_successfull.
    void framingBody_data()
    {
        QTest::addColumn<QByteArray>("stored");    // the meeting's framing, "" for none
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("sent");      // the "framing" object of the POST
        // The three lists are sent even when empty, while "other" is left out when there are no
        // notes. Keys are compared letter by letter, so meeting_successfull has to keep this
        // spelling.
        const QByteArray empty = R"({"primary_purpose":[],"meeting_successfull":[],"special_attention":[]})";
        // Choosing nothing does not block a save: the POST still goes out, with empty lists.
        QTest::newRow("nothing chosen") << QByteArray() << QStringList() << empty;
        QTest::newRow("notes of blanks") << QByteArray() << QStringList{"notes|   \n\t "} << empty;
        QTest::newRow("notes trimmed") << QByteArray() << QStringList{"notes|  Launch call \n"}
                                       << QByteArray(R"({"primary_purpose":[],"meeting_successfull":[],"special_attention":[],"other":"Launch call"})");
        // In section 0 "Make a decision" goes on, "Explore ideas" goes on, "Make a decision" goes
        // off, then "Other" is added, leaving Explore ideas, Other. The "Other" chip is a plain
        // option in its list and does not create the "other" key, which carries the notes.
        QTest::newRow("toggle order")
            << QByteArray()
            << QStringList{"0|Make a decision", "0|Explore ideas", "0|Make a decision", "1|Risks surfaced",
                           "1|A clear decision", "1|Other", "0|Other"}
            << QByteArray(R"({"primary_purpose":["Explore ideas","Other"],"meeting_successfull":["Risks surfaced","A clear decision","Other"],"special_attention":[]})");
        QTest::newRow("section out of range ignored")
            << QByteArray() << QStringList{"2|Make a decision", "-1|Make a decision"} << empty;
        // Reading and writing use different keys: success_criteria and notes are preferred when
        // reading, but the values go out as meeting_successfull and other.
        QTest::newRow("success_criteria and notes win")
            << QByteArray(R"({"primary_purpose":["Review progress"],"success_criteria":["Risks surfaced"],"meeting_successfull":["A clear decision"],"notes":"  from notes ","other":"from other"})")
            << QStringList()
            << QByteArray(R"({"primary_purpose":["Review progress"],"meeting_successfull":["Risks surfaced"],"special_attention":[],"other":"from notes"})");
        // A null counts as absent, so the second key of each pair is read; " kept " is trimmed on
        // the way out.
        QTest::newRow("null keys fall back")
            << QByteArray(R"({"success_criteria":null,"meeting_successfull":["A clear decision"],"notes":null,"other":" kept "})")
            << QStringList()
            << QByteArray(R"({"primary_purpose":[],"meeting_successfull":["A clear decision"],"special_attention":[],"other":"kept"})");
        // Blank notes are still a present string, so "other" is not consulted; trimming then
        // leaves nothing to send.
        QTest::newRow("blank stored notes give no notes")
            << QByteArray(R"({"notes":"   ","other":"not read"})") << QStringList() << empty;
        // The empty string in the stored list is dropped, the unknown "Board prep" keeps its
        // place, and a newly chosen chip is added at the end.
        QTest::newRow("unknown stored option kept and sent back")
            << QByteArray(R"({"primary_purpose":["Board prep","","Make a decision"]})") << QStringList{"0|Explore ideas"}
            << QByteArray(R"({"primary_purpose":["Board prep","Make a decision","Explore ideas"],"meeting_successfull":[],"special_attention":[]})");
        // "Risks surfaced" is toggled twice, off and on again, so it ends up selected; "Make a
        // decision" is toggled once and goes.
        QTest::newRow("stored selection deselected")
            << QByteArray(R"({"primary_purpose":["Make a decision"],"meeting_successfull":["Risks surfaced"]})")
            << QStringList{"0|Make a decision", "1|Risks surfaced", "1|Risks surfaced"}
            << QByteArray(R"({"primary_purpose":[],"meeting_successfull":["Risks surfaced"],"special_attention":[]})");
        // A present success_criteria that is not a list does not fall back.
        QTest::newRow("other shapes ignored")
            << QByteArray(R"({"primary_purpose":"Make a decision","success_criteria":{"a":1},"meeting_successfull":["A clear decision"],"notes":42})")
            << QStringList() << empty;
    }

    void framingBody()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, sent);
        FrameRig rig;
        rig.open(meetingWithFraming(stored));
        apply(*rig.model, steps);
        await(rig.model->handleSave());

        const auto posts = rig.api.service.requestsTo("POST", framingPath(kMeetingId));
        QCOMPARE(posts.size(), 1);
        const Json body = parse(posts.first().body);
        // The row holds only the inner object, so it is wrapped in "framing" here to match the
        // whole body.
        QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(Json{{"framing", parse(sent)}}.dump()));
        // The order is part of the check: onSaved comes before close.
        QCOMPARE(rig.calls, (QStringList{"onSaved", "close"}));
        QVERIFY(rig.model->isSaving()); // the dialog is gone; the flag is left set
    }

    void doublePressSendsOnePost()
    {
        FrameRig rig;
        Answer slow = Answer::json(R"({"success":true})");
        // The delay keeps the first save in flight while the later presses arrive; with an instant
        // answer the guard might not be exercised.
        slow.delay = std::chrono::milliseconds(300);
        rig.api.service.on("POST", framingPath(kMeetingId), slow);
        rig.open(meetingWithFraming({}));
        rig.model->toggleChip(0, QStringLiteral("Make a decision"));
        rig.model->save();
        rig.model->save();
        QVERIFY(rig.model->isSaving());
        await(rig.model->handleSave()); // a third press, awaited: returns at once
        QVERIFY(QTest::qWaitFor([&] { return !rig.model->isShown(); }, 5000));
        // Gives a stray second POST time to reach the service before the requests are counted.
        QTest::qWait(50);
        QCOMPARE(rig.api.service.requestsTo("POST", framingPath(kMeetingId)).size(), 1);
        QCOMPARE(rig.calls, (QStringList{"onSaved", "close"}));
    }

    // The two openings differ by cause: "Failed to frame meeting" when the service answered with a
    // refusal, "Error framing meeting" when the call itself could not be made. A reason is
    // appended only if the body gives one.
    void failureKeepsDialogOpen_data()
    {
        QTest::addColumn<int>("status");    // 0: the request cannot be made at all
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("snack");
        QTest::newRow("refused with a JSON body")
            << 422 << QByteArray(R"({"detail":"Meeting already ended"})")
            << "snack 4000 Failed to frame meeting: Meeting already ended";
        QTest::newRow("refused with a body that gives no reason")
            << 500 << QByteArray(R"({"code":17})") << "snack 4000 Failed to frame meeting";
        // The body is a JSON string, quotes included; the snack bar shows it without them.
        QTest::newRow("refused with a text body")
            << 500 << QByteArray("\"Service unavailable\"") << "snack 4000 Failed to frame meeting: Service unavailable";
        QTest::newRow("no REST client") << 0 << QByteArray()
                                        << "snack 4000 Error framing meeting: API call without a REST client";
    }

    void failureKeepsDialogOpen()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, snack);
        FrameRig rig;
        if (status > 0) {
            Answer refused = Answer::failure(status, body);
            // Refuses once only, so the second attempt below gets the demo's normal answer.
            refused.times = 1;
            rig.api.service.on("POST", framingPath(kMeetingId), refused);
            rig.open(meetingWithFraming({}));
        } else {
            rig.open(meetingWithFraming({}), ApiContext{});
        }
        apply(*rig.model, {"0|Align stakeholders", "notes|Keep it short"});
        await(rig.model->handleSave());
        QCOMPARE(rig.calls, QStringList{snack});
        QVERIFY(rig.model->isShown());
        // The flag has to be cleared after a failure, or the guard against double presses would
        // swallow the next attempt.
        QVERIFY(!rig.model->isSaving());
        QCOMPARE(rig.model->selections().value(0), QStringList{"Align stakeholders"});
        QCOMPARE(rig.model->notes(), QStringLiteral("Keep it short"));

        if (status > 0) {
            // Another attempt goes through and closes.
            await(rig.model->handleSave());
            // Two requests in all: the refused one and the one that went through.
            QCOMPARE(rig.api.service.requestsTo("POST", framingPath(kMeetingId)).size(), 2);
            QCOMPARE(rig.calls, (QStringList{snack, "onSaved", "close"}));
        }
    }

    void skipSendsNothingAndAnAnswerAfterClosingIsDropped()
    {
        FrameRig rig;
        rig.open(meetingWithFraming({}));
        rig.model->skip();
        rig.model->skip();
        // After closing, a save is ignored as well, so neither a second close nor a POST may
        // follow.
        rig.model->save();
        QTest::qWait(50);
        QCOMPARE(rig.calls, QStringList{"close"});
        QVERIFY(rig.api.service.requestsTo("POST", framingPath(kMeetingId)).isEmpty());

        // Closed (the close icon, a barrier tap) while a save runs: no callback, no snack bar.
        FrameRig late;
        Answer slow = Answer::json(R"({"success":true})");
        slow.delay = std::chrono::milliseconds(200);
        late.api.service.on("POST", framingPath(kMeetingId), slow);
        late.open(meetingWithFraming({}));
        late.model->save();
        late.model->skip();
        // Closing does not withdraw the request: it still reaches the service, and only its answer
        // is ignored.
        QVERIFY(QTest::qWaitFor([&] { return late.api.service.requestsTo("POST", framingPath(kMeetingId)).size() == 1; }));
        // Longer than the 200 ms delay, so the answer has come back by the time the calls are
        // checked.
        QTest::qWait(400);
        QCOMPARE(late.calls, QStringList{"close"});
    }

    void notesTapScrollsThreeTimes()
    {
        FrameRig rig;
        rig.open(meetingWithFraming({}));
        QList<qint64> at;
        const QDateTime start = rig.api.clock.now();
        connect(rig.model.get(), &FrameThisMeetingDialogModel::scrollToBottomRequested,
                [&] { at << start.msecsTo(rig.api.clock.now()); });
        rig.model->notesTapped();
        // One millisecond short of the first scroll at 100.
        rig.api.clock.advance(std::chrono::milliseconds(99));
        QVERIFY(at.isEmpty());
        // 99 + 601 = 700 ms, past all three due times in one step. The recorded values show that
        // the clock stands at each timer's own due time while its callback runs.
        rig.api.clock.advance(std::chrono::milliseconds(601));
        QCOMPARE(at, (QList<qint64>{100, 350, 600}));

        // A tap shortly before the dialog closes scrolls no more.
        at.clear();
        rig.model->notesTapped();
        // 120 ms lies after the first scroll (100) and before the second (350), so closing now
        // must cancel the remaining two.
        rig.api.clock.advance(std::chrono::milliseconds(120));
        rig.model->skip();
        rig.api.clock.advance(std::chrono::milliseconds(1000));
        QCOMPARE(at.size(), 1);
    }

    void rename_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("currentId");  // the meetings manager's current meeting
        QTest::addColumn<int>("status");         // the PUT's answer, 0 for the demo's own
        QTest::addColumn<bool>("openerShown");
        QTest::addColumn<QByteArray>("sent");    // the PUT body, "" for none
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("currentTitle");
        // The typed text is trimmed before it is compared with the title, so added blanks alone
        // send no PUT and close with false.
        QTest::newRow("unchanged") << "Standup" << "  Standup  " << kMeetingId << 0 << true << QByteArray()
                                   << QStringList{"close false"} << "Standup";
        // A blank title is treated like an unchanged one: nothing is sent and the old title stays.
        QTest::newRow("blank") << "Standup" << " \t " << kMeetingId << 0 << true << QByteArray()
                               << QStringList{"close false"} << "Standup";
        QTest::newRow("renamed") << "Standup" << "  Weekly sync " << kMeetingId << 0 << true
                                 << QByteArray(R"({"title":"Weekly sync"})")
                                 << QStringList{"close true", "toast Meeting renamed"} << "Weekly sync";
        // The rename itself succeeds, but the manager's current meeting has another id and must
        // keep its title.
        QTest::newRow("another meeting is current") << "Standup" << "Weekly sync" << "demo-upcoming-02" << 0 << true
                                                    << QByteArray(R"({"title":"Weekly sync"})")
                                                    << QStringList{"close true", "toast Meeting renamed"} << "Standup";
        // Only the toast depends on the opener; the close and the new current title happen
        // regardless.
        QTest::newRow("opener gone: no toast") << "Standup" << "Weekly sync" << kMeetingId << 0 << false
                                               << QByteArray(R"({"title":"Weekly sync"})") << QStringList{"close true"}
                                               << "Weekly sync";
        // No close is reported, and the current title must not change before the service has
        // accepted the rename.
        QTest::newRow("refused stays open") << "Standup" << "Weekly sync" << kMeetingId << 500 << true
                                            << QByteArray(R"({"title":"Weekly sync"})")
                                            << QStringList{"toast Failed to rename meeting"} << "Standup";
    }

    void rename()
    {
        QFETCH(QString, title);
        QFETCH(QString, typed);
        QFETCH(QString, currentId);
        QFETCH(int, status);
        QFETCH(bool, openerShown);
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, calls);
        QFETCH(QString, currentTitle);
        RenameRig rig;
        if (status)
            rig.api.service.on("PUT", "/meetings/" + kMeetingId, Answer::failure(status, R"({"detail":"no"})"));
        Json current = Json::object();
        current["id"] = currentId.toStdString();
        // The title is stored as "summary" in the meeting, while the PUT body names it "title".
        current["summary"] = "Standup";
        rig.manager.currentMeeting = CalendarMeetingDo::fromJson(current);
        rig.openerShown = openerShown;
        rig.open(title);
        QCOMPARE(rig.model->text(), title);
        rig.model->setText(typed);
        await(rig.model->handleSave());

        const auto puts = rig.api.service.requestsTo("PUT", "/meetings/" + kMeetingId);
        QCOMPARE(puts.size(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty())
            QCOMPARE(QString::fromStdString(parse(puts.first().body).dump()), QString::fromStdString(parse(sent).dump()));
        QCOMPARE(rig.calls, calls);
        QCOMPARE(rig.manager.currentMeeting->summary.value_or(QString()), currentTitle);
        // In the refused row the first call is the toast, so this branch covers just the row in
        // which the dialog stays open.
        if (!calls.value(0).startsWith(QLatin1String("close"))) {
            // Still open, the typed text kept, ready for another try.
            QVERIFY(rig.model->isShown());
            QVERIFY(!rig.model->isSaving());
            // Compared with the text as typed, so a failed save must not replace the field with a
            // trimmed version.
            QCOMPARE(rig.model->text(), typed);
        }
    }

    void renameDoublePressSendsOnePut()
    {
        RenameRig rig;
        Answer slow = Answer::json(R"({"id":"demo-upcoming-01","summary":"Weekly sync"})");
        // Keeps the first PUT unanswered while the second press comes in.
        slow.delay = std::chrono::milliseconds(200);
        rig.api.service.on("PUT", "/meetings/" + kMeetingId, slow);
        rig.open(QStringLiteral("Standup"));
        rig.model->setText(QStringLiteral("Weekly sync"));
        rig.model->save();
        rig.model->save();
        QVERIFY(QTest::qWaitFor([&] { return !rig.model->isShown(); }, 5000));
        QCOMPARE(rig.api.service.requestsTo("PUT", "/meetings/" + kMeetingId).size(), 1);
    }

    // The demo keeps both: the meeting reads back framed and renamed, alone and in its list.
    void demoReadsBack()
    {
        FrameRig rig;
        rig.open(meetingWithFraming({}));
        apply(*rig.model, {"0|Resolve a blocker", "1|Feedback gathered", "notes|Bring the numbers"});
        await(rig.model->handleSave());
        // Calls the API function directly on the same rig, so the framing and the new title land
        // in one demo service and can be read back together.
        QVERIFY(await(updateMeetingTitle(rig.api.api(), kMeetingId, QStringLiteral("Renamed in the demo"))));

        const Json framing = parse(R"({"primary_purpose":["Resolve a blocker"],"meeting_successfull":["Feedback gathered"],"special_attention":[],"other":"Bring the numbers"})");
        const Params idParam{{QStringLiteral("meeting_id"), kMeetingId}};
        const RestCallback detail = await(rig.api.rest->request(URLCommon::URL_GET_MEETING_INFO, idParam));
        QVERIFY(detail.success);
        CalendarMeetingPtr read = CalendarMeetingDo::fromJson(detail.data);
        QVERIFY(read->frameProvided);
        // A missing framing would dump as "null" and fail the comparison with a readable
        // difference.
        QCOMPARE(QString::fromStdString(read->framing.value_or(Json()).dump()), QString::fromStdString(framing.dump()));
        QCOMPARE(read->summary.value_or(QString()), QStringLiteral("Renamed in the demo"));

        const Meetings page = await(requestUpcomingMeetingsPage(rig.api.api(), {}, 20, 1));
        // Stays null if the list lacks the meeting; the QVERIFY after the loop then leaves the
        // test before the pointer is used.
        CalendarMeetingPtr listed;
        for (const CalendarMeetingPtr &m : page.meetings)
            if (m->id == kMeetingId)
                listed = m;
        QVERIFY(listed);
        QVERIFY(listed->frameProvided);
        QCOMPARE(listed->summary.value_or(QString()), QStringLiteral("Renamed in the demo"));
    }
};

// Supplies main() with the application object that the waits and network calls need for their
// event loop. The .moc include below is required because a Q_OBJECT class is declared in this
// .cpp.
QTEST_MAIN(MeetingDialogsTest)
#include "test_meeting_dialogs.moc"

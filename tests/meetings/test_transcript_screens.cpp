// The transcript screen and the speaker editor over the fake service: paging, grouping, the
// names-editable rule, renaming, the speaker mapping, and both pages offscreen.
#include "data/datasource/remote/meeting_api.h"
#include "ground/utils/uri_components.h"
#include "presentation/meetings/transcript/edit_speakers.h"
#include "presentation/meetings/transcript/transcript_rules.h"
#include "presentation/meetings/transcript/transcript_screen.h"
#include "recording/recording_rig.h"
#include "support/await_task.h"
#include "support/kit_harness.h"

#include <QColor>
#include <QGuiApplication>
#include <QUrlQuery>
#include <QWheelEvent>
#include <QPointer>
#include <QtTest>

using namespace mirel;
using namespace mirel::transcript;

namespace {

// One id shared by the model, the fixture's router and the request checks, so every path compared
// in the Screen tests is built from the same value.
constexpr const char *kMeeting = "rec-1";

// A stored transcript of `lines` lines (speakers by `speakerOf`) served 20 a page, with optional
// totals in every page.
struct TranscriptFixture {
    int lines = 0;
    // Left unset, the key is missing from the response body altogether, which makes the model
    // judge by the number of lines it received.
    std::optional<int> totalPages;
    std::optional<int> totalSegments;
    std::function<QString(int)> speakerOf = [](int i) { return QStringLiteral("Speaker %1").arg(i % 2); };
    // Page numbers in the order they were requested, repeats included. Tests compare the whole
    // list, so one request too many fails them as surely as a missing one.
    QList<int> pagesAsked;
    std::shared_ptr<fake::AnswerGate> gate;   // set: every page waits for it

    // The handler captures this fixture by pointer and reads its fields at each request. A test
    // may therefore change gate or clear pagesAsked after open(), but the fixture must stay in
    // place for as long as requests can arrive.
    void install(fake::FakeService &service)
    {
        service.setRouter([this](const fake::RecordedRequest &r) -> std::optional<fake::Answer> {
            // Gives no answer to anything but the transcript GET, so insights and speaker requests
            // neither get a page nor count in pagesAsked.
            if (r.method != "GET" || r.path != QStringLiteral("/meetings/%1/transcripts").arg(kMeeting))
                return std::nullopt;
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            const int limit = r.query.queryItemValue(QStringLiteral("limit")).toInt();
            pagesAsked << page;
            Json segments = Json::array();
            for (int i = (page - 1) * limit; i < std::min(lines, page * limit); ++i)
                segments.push_back({{"speaker", speakerOf(i).toStdString()},
                                    {"text", QStringLiteral("line %1").arg(i).toStdString()},
                                    {"timestamp", "2026-03-02T10:00:00Z"}});
            Json body{{"meeting_id", kMeeting}, {"segments", segments}};
            if (totalPages)
                body["total_pages"] = *totalPages;
            if (totalSegments)
                body["total_segments"] = *totalSegments;
            fake::Answer answer = fake::Answer::json(QByteArray::fromStdString(body.dump()));
            // The answer takes the gate that is set when the request arrives; null means it is not
            // held back. Replacing or resetting the field later does not change the gate of an
            // answer already made.
            answer.gate = gate;
            return answer;
        });
    }
};

// A transcript model wired to the fake service. The order of the members matters: the model is
// declared last and so destroyed first, while the rig, the fixture and the lists its callbacks
// write to still exist. The callbacks capture this, so a Screen must not be copied or moved once
// opened.
struct Screen {
    test::RecordingRig rig;
    TranscriptFixture fixture;
    QStringList toasts;
    QStringList opened;
    // Read through a callback whenever the model asks, not copied at open(). Unset stands for
    // having no current meeting.
    std::optional<QString> meetingType;
    std::unique_ptr<TranscriptScreenModel> model;

    // Tests call this before open(), so the answer is in place by the time the model asks for the
    // insights.
    void insightsAnswer(const QByteArray &body, int status = 200)
    {
        rig.service.on("GET", QStringLiteral("/insights/%1").arg(kMeeting), fake::Answer::json(body, status));
    }
    void open()
    {
        // The router has to be in place before the model is built: no test calls a separate load,
        // so building the model is what leads to the request for page 1.
        fixture.install(rig.service);
        TranscriptScreenModel::Deps deps;
        deps.api = ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught};
        deps.currentMeetingType = [this] { return meetingType; };
        deps.toast = [this](const QString &t) { toasts << t; };
        deps.openSpeakerEditor = [this](const QString &id) { opened << id; };
        model = std::make_unique<TranscriptScreenModel>(QString::fromLatin1(kMeeting), std::move(deps));
    }
    // Any view other than "loading" counts as settled, "failed" and "empty" included, so a test
    // that cares must check which one it got. Returns false if the view is still "loading" after
    // five seconds.
    bool settled() { return QTest::qWaitFor([this] { return model->view() != QStringLiteral("loading"); }, 5000); }
    // Reports a position equal to the extent straight to the model, so the paging rules are tested
    // without a QML list or its geometry.
    void scrollToEnd() { model->scrolled(1000, 1000); }

    QList<fake::RecordedRequest> speakerPuts() const
    {
        return rig.service.requestsTo("PUT", QStringLiteral("/audio/speakers/%1").arg(kMeeting));
    }
};

// Builds one utterance per speaker with the texts t0, t1 and so on, so a test can tell which lines
// ended up in which group. `labels` may be shorter than `speakers`: value(i) gives an empty string
// past its end.
QList<Utterance> linesOf(const QStringList &speakers, const QStringList &labels = {})
{
    QList<Utterance> out;
    for (int i = 0; i < speakers.size(); ++i)
        out << Utterance{speakers[i], QStringLiteral("t%1").arg(i), std::nullopt, labels.value(i)};
    return out;
}

// How many visible items under `item` carry `name`.
int visibleNamed(QQuickItem *item, const QString &name)
{
    // isVisible() is the effective visibility, so an item whose own flag is set but which sits
    // under a hidden parent is not counted. The count includes the starting item itself.
    int n = item->objectName() == name && item->isVisible() ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        n += visibleNamed(child, name);
    return n;
}

} // namespace

// Each slot named with _data fills the table for the slot of the same name, which then runs once
// per row. Every test builds its own Screen, rig or input, so nothing carries over from one slot
// or row to the next.
class TestTranscriptScreens : public QObject {
    Q_OBJECT
private slots:
    void moreAvailable_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("totalPages");      // -1: absent
        QTest::addColumn<int>("totalSegments");   // -1: absent
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("more");
        QTest::newRow("full page, no totals") << 1 << -1 << -1 << 20 << true;
        QTest::newRow("short page, no totals") << 3 << -1 << -1 << 5 << false;
        QTest::newRow("empty page, no totals") << 2 << -1 << -1 << 0 << false;
        // Page 2 of 2 ends the paging although 40 lines out of 100 segments have been read: the
        // segment count matters only when the page count is absent.
        QTest::newRow("pages win over segments") << 2 << 2 << 100 << 20 << false;
        QTest::newRow("pages left") << 1 << 2 << -1 << 20 << true;
        // Two pages of 20 cover 40 segments, so a total of 41 leaves one more to fetch, while the
        // total of 40 in the next row is used up exactly.
        QTest::newRow("segments left") << 2 << -1 << 41 << 20 << true;
        QTest::newRow("segments exhausted") << 2 << -1 << 40 << 20 << false;
        // Three lines would mean the end if there were no totals, but page 1 of 3 still has pages
        // after it.
        QTest::newRow("totals win over a short page") << 1 << 3 << -1 << 3 << true;
    }
    void moreAvailable()
    {
        QFETCH(int, page);
        QFETCH(int, totalPages);
        QFETCH(int, totalSegments);
        QFETCH(int, lines);
        QFETCH(bool, more);
        // The table's int columns cannot hold "absent", so negative values become nullopt here.
        // Spelling out optional<qint64> in one branch gives the conditional a type to which
        // nullopt can convert.
        const auto opt = [](int v) { return v < 0 ? std::nullopt : std::optional<qint64>(v); };
        QCOMPARE(transcript::moreAvailable(page, opt(totalPages), opt(totalSegments), lines), more);
    }

    // Exact speakers only; a returning speaker opens a new group; the first line's label (even
    // empty) is the group's time.
    void grouping()
    {
        // Traced: t0 and t1 share group 0, t2 is B's group 1, t3 opens group 2 although A spoke
        // before, and t4 is group 3 because "a" is not "A". Group 0 has no time: its first label
        // is empty, and the 10:01 of its second line is not used instead.
        const auto groups = groupBySpeaker(linesOf({"A", "A", "B", "A", "a"}, {"", "10:01 AM", "10:02 AM", "10:03 AM", ""}));
        QCOMPARE(groups.size(), 4);
        QCOMPARE(groups[0].speaker, QStringLiteral("A"));
        QCOMPARE(groups[0].texts, (QStringList{"t0", "t1"}));
        QCOMPARE(groups[0].shownTime(), QString());
        QCOMPARE(groups[1].texts, QStringList{"t2"});
        QCOMPARE(groups[2].speaker, QStringLiteral("A"));
        QCOMPARE(groups[2].shownTime(), QStringLiteral("10:03 AM"));
        QCOMPARE(groups[3].speaker, QStringLiteral("a"));
        QVERIFY(groupBySpeaker({}).isEmpty());
    }

    void renameRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");   // empty: nothing sent
        QTest::newRow("unchanged") << "Ana" << "";
        // The typed name is trimmed before it is compared, so added spaces or tabs alone are not a
        // rename. The comparison is case-sensitive, which is why "ana" further down is sent.
        QTest::newRow("only surrounding spaces") << "  Ana \t" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("renamed, trimmed") << " Ana Reyes " << "Ana Reyes";
        QTest::newRow("case differs") << "ana" << "ana";
    }
    void renameRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        // No rename target is a nullopt, and value_or turns it into the empty string that the
        // table uses for "nothing sent".
        QCOMPARE(renameTarget(QStringLiteral("Ana"), typed).value_or(QString()), sent);
    }

    void fieldWidth_data()
    {
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("width");
        // The field is 6 wider than the measured text: 50 + 6 = 56. In the next row 10 + 6 = 16 is
        // raised to the minimum of 40.
        QTest::newRow("fits") << 50.0 << 400.0 << 56.0;
        QTest::newRow("at least 40") << 10.0 << 400.0 << 40.0;
        // 500 + 6 = 506 is cut to 400 - 64 = 336. In the last row the upper limit is 80 - 64 = 16,
        // below the minimum, so the 40 has to be applied after the limit. Swapping the two steps
        // would give 16.
        QTest::newRow("at most available - 64") << 500.0 << 400.0 << 336.0;
        QTest::newRow("narrow: 40 wins") << 100.0 << 80.0 << 40.0;
    }
    void fieldWidth()
    {
        QFETCH(double, measured);
        QFETCH(double, available);
        QFETCH(double, width);
        QCOMPARE(transcript::renameFieldWidth(measured, available), width);
    }

    // 45 lines without totals: pages 1, 2, 3 and no page 4; a scroll during the first load asks
    // for nothing.
    void pagingWithoutTotals()
    {
        Screen s;
        s.fixture.lines = 45;
        s.open();
        // The event loop has not run since open(), so page 1 cannot have arrived and this scroll
        // falls within the first load.
        s.scrollToEnd();   // still loading page 1
        QVERIFY(s.settled());
        QCOMPARE(s.fixture.pagesAsked, QList<int>{1});
        QCOMPARE(s.model->lines().size(), 20);
        s.scrollToEnd();
        // The second call comes before page 2 can arrive and must not ask for page 2 again or skip
        // ahead to page 3.
        s.scrollToEnd();   // one page in flight
        QTRY_COMPARE(s.model->lines().size(), 40);
        // Waits for the flag as well as for the lines: a scroll made while loadingMore() is still
        // set would be ignored, and page 3 would never be asked for.
        QTRY_VERIFY(!s.model->loadingMore());
        s.scrollToEnd();
        QTRY_COMPARE(s.model->lines().size(), 45);
        QTRY_VERIFY(!s.model->loadingMore());
        // Page 3 brought 5 lines, fewer than the 20 of a full page, and without totals that marks
        // the end.
        QVERIFY(!s.model->moreAvailable());
        s.scrollToEnd();
        s.model->scrolled(0, 1000);
        // A request that must not happen cannot be waited for, so this gives a wrong one time to
        // reach the service before the list of pages is compared.
        QTest::qWait(50);
        QCOMPARE(s.fixture.pagesAsked, (QList<int>{1, 2, 3}));
        QCOMPARE(s.model->lines().last().text, QStringLiteral("line 44"));
    }

    // A full last page without totals asks once more and ends on the empty page; total_pages ends
    // paging even when total_segments says more.
    void pagingEnds_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("totalPages");
        QTest::addColumn<int>("totalSegments");
        QTest::addColumn<QList<int>>("asked");
        // Page 1 is full, so page 2 is asked for; it comes back empty, and that ends the paging.
        QTest::newRow("exactly 20, no totals") << 20 << -1 << -1 << QList<int>{1, 2};
        QTest::newRow("total_pages wins") << 40 << 2 << 100 << QList<int>{1, 2};
        // After page 1, 20 of 25 segments are covered, so page 2 follows; after page 2, 40 is past
        // 25 and paging stops, even though the page was full.
        QTest::newRow("total_segments") << 40 << -1 << 25 << QList<int>{1, 2};
    }
    void pagingEnds()
    {
        QFETCH(int, lines);
        QFETCH(int, totalPages);
        QFETCH(int, totalSegments);
        QFETCH(QList<int>, asked);
        Screen s;
        s.fixture.lines = lines;
        if (totalPages >= 0)
            s.fixture.totalPages = totalPages;
        if (totalSegments >= 0)
            s.fixture.totalSegments = totalSegments;
        s.open();
        QVERIFY(s.settled());
        // Four scrolls are more than any row needs, so a model that failed to stop would show
        // extra pages. Waiting for loadingMore() to clear each time keeps a later scroll from
        // being dropped just because a page is in flight.
        for (int i = 0; i < 4; ++i) {
            s.scrollToEnd();
            QTRY_VERIFY(!s.model->loadingMore());
        }
        QCOMPARE(s.fixture.pagesAsked, asked);
        QVERIFY(!s.model->moreAvailable());
    }

    // A failed first page shows the error; an empty one says so.
    void firstPageOutcomes()
    {
        Screen failed;
        // The fixture's router, installed by open(), would serve this same path. The test relies
        // on the answer registered here being used instead of the router's page.
        failed.rig.service.on("GET", QStringLiteral("/meetings/%1/transcripts").arg(kMeeting), fake::Answer::failure(500));
        failed.open();
        QVERIFY(failed.settled());
        QTRY_COMPARE(failed.model->view(), QStringLiteral("failed"));
        QCOMPARE(failed.model->errorText(), QStringLiteral("Exception: Failed to load transcript: 500"));

        Screen empty;
        // The fixture has no lines by default, so page 1 arrives with an empty segments array.
        // That is a successful load with its own view, and scrolling to the end there must not ask
        // for page 2.
        empty.open();
        QVERIFY(empty.settled());
        QCOMPARE(empty.model->view(), QStringLiteral("empty"));
        empty.scrollToEnd();
        QTest::qWait(50);
        QCOMPARE(empty.fixture.pagesAsked, QList<int>{1});
    }

    // Editable from the insights' isRecording, else from the current meeting's type.
    void namesEditable_data()
    {
        QTest::addColumn<QByteArray>("insights");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("meetingType");
        QTest::addColumn<bool>("editable");
        // Here the type is nested under "insights", while other rows have it at the top level. The
        // model has to read both shapes: rename() gets editable names from a top-level
        // audio_upload without any current meeting.
        QTest::newRow("insights of a recording") << QByteArray(R"({"insights":{"meeting_type":"audio_upload"}})") << 200 << "" << true;
        QTest::newRow("insights of a call") << QByteArray(R"({"meeting_type":"google_meet"})") << 200 << "" << false;
        // Either source is enough: insights that name a call do not overrule a current meeting
        // that is a recording.
        QTest::newRow("call insights, recording meeting") << QByteArray(R"({"meeting_type":"google_meet"})") << 200 << "audio_stream" << true;
        QTest::newRow("failed, recording meeting") << QByteArray("{}") << 500 << "audio_upload" << true;
        QTest::newRow("failed, no meeting") << QByteArray("{}") << 500 << "" << false;
    }
    void namesEditable()
    {
        QFETCH(QByteArray, insights);
        QFETCH(int, status);
        QFETCH(QString, meetingType);
        QFETCH(bool, editable);
        Screen s;
        s.fixture.lines = 3;
        s.insightsAnswer(insights, status);
        if (!meetingType.isEmpty())
            s.meetingType = meetingType;
        s.open();
        QVERIFY(s.settled());
        // Waits for the insights request before looking at the rule. Otherwise the rows that
        // expect false could pass before the model had even asked.
        QTRY_COMPARE(s.rig.service.requestsTo("GET", QStringLiteral("/insights/%1").arg(kMeeting)).size(), 1);
        QTRY_COMPARE(s.model->namesEditable(), editable);
        // Both actions check the rule themselves, not just the buttons that lead to them: with
        // names not editable, the rename does not start and the editor callback is not called.
        s.model->startRename(QStringLiteral("Speaker 0"));
        QCOMPARE(s.model->renaming(), editable);
        s.model->openSpeakerEditor();
        QCOMPARE(s.opened, editable ? QStringList{kMeeting} : QStringList{});
    }

    // Renaming: no-ops send nothing; a rename sends the mapping and reloads from page 1; a
    // refused one keeps the typed text.
    void rename()
    {
        Screen s;
        s.fixture.lines = 25;
        s.insightsAnswer(R"({"meeting_type":"audio_upload"})");
        s.open();
        QVERIFY(s.settled());
        QTRY_VERIFY(s.model->namesEditable());
        // Loads the second page, so that the reload after the rename is visible as a drop from 25
        // lines to 20.
        s.scrollToEnd();
        QTRY_COMPARE(s.model->lines().size(), 25);

        s.model->startRename(QStringLiteral("Speaker 1"));
        QCOMPARE(s.model->renameText(), QStringLiteral("Speaker 1"));
        // Equal to the old name once trimmed, so confirming closes the field without a PUT. The
        // count of two PUTs at the end covers this case too.
        s.model->setRenameText(QStringLiteral("  Speaker 1 "));
        s.model->confirmRename();
        QVERIFY(!s.model->renaming());

        s.rig.service.on("PUT", QStringLiteral("/audio/speakers/%1").arg(kMeeting), fake::Answer::failure(500));
        s.model->startRename(QStringLiteral("Speaker 1"));
        // The spaces are deliberate: after the refusal the field must still hold " Omar " exactly
        // as typed, while the mapping that is sent must hold "Omar".
        s.model->setRenameText(QStringLiteral(" Omar "));
        s.model->confirmRename();
        // Checked without waiting: saving() must already be set when confirmRename() returns,
        // before any answer can arrive.
        QVERIFY(s.model->saving());
        QTRY_COMPARE(s.toasts, QStringList{"Failed to update speakers"});
        QVERIFY(s.model->renaming());
        QVERIFY(!s.model->saving());
        QCOMPARE(s.model->renameText(), QStringLiteral(" Omar "));

        // Takes the refusal away before the success is registered, so the retry is not answered
        // with the 500 again.
        s.rig.service.clearAnswers("PUT", QStringLiteral("/audio/speakers/%1").arg(kMeeting));
        s.rig.service.on("PUT", QStringLiteral("/audio/speakers/%1").arg(kMeeting), fake::Answer::json("{}"));
        // Forgets pages 1 and 2 of the first load, so the comparison below sees only what the
        // successful rename asks for.
        s.fixture.pagesAsked.clear();
        // No new startRename() is needed: the refused rename left the field open with its text, so
        // confirming again is the retry.
        s.model->confirmRename();
        QTRY_COMPARE(s.toasts, (QStringList{"Failed to update speakers", "Speakers updated"}));
        QVERIFY(!s.model->renaming());
        QTRY_COMPARE(s.fixture.pagesAsked, QList<int>{1});
        QTRY_COMPARE(s.model->lines().size(), 20);
        // The reload resets the paging as well as the lines: the end reached earlier at 25 lines
        // no longer counts, and page 2 can be asked for again.
        QVERIFY(s.model->moreAvailable());
        const auto puts = s.speakerPuts();
        QCOMPARE(puts.size(), 2);
        QCOMPARE(Json::parse(puts.last().body.toStdString()), Json::parse(R"({"speaker_mapping":{"Speaker 1":"Omar"}})"));
    }

    // The mapping the editor's save sends.
    void speakerMapping_data()
    {
        QTest::addColumn<QStringList>("original");
        QTest::addColumn<QStringList>("edited");
        QTest::addColumn<QByteArray>("mapping");
        QTest::newRow("no change") << QStringList{"A", "B"} << QStringList{"A", "B"} << QByteArray("{}");
        // A blank field is read as no new name, so that speaker is left out of the mapping instead
        // of being renamed to an empty string.
        QTest::newRow("cleared or blank keeps the old name") << QStringList{"A", "B"} << QStringList{"", "  "} << QByteArray("{}");
        // Whether a name changed is decided on the untrimmed text, but the value sent is trimmed.
        // "A  " differs from "A" and so is included, and then becomes "A".
        QTest::newRow("trailing spaces map to itself") << QStringList{"A"} << QStringList{"A  "} << QByteArray(R"({"A":"A"})");
        // The keys are the original names, so two speakers may be given the same new name without
        // one entry replacing the other. C is unchanged and left out.
        QTest::newRow("two to the same name") << QStringList{"A", "B", "C"} << QStringList{"Dana", "Dana", "C"}
                                              << QByteArray(R"({"A":"Dana","B":"Dana"})");
        QTest::newRow("trimmed") << QStringList{"A"} << QStringList{" Omar "} << QByteArray(R"({"A":"Omar"})");
    }
    void speakerMapping()
    {
        QFETCH(QStringList, original);
        QFETCH(QStringList, edited);
        QFETCH(QByteArray, mapping);
        QCOMPARE(mirel::speakerMapping(original, edited), Json::parse(mapping.toStdString()));
    }

    // The editor over the fake: load outcomes, save without changes, a refused save, a save. A
    // meeting id that cannot be one path segment asks nothing ("GET /audio/speakers/.." would be
    // "GET /audio") and the page says why.
    void editorLoad_data()
    {
        QTest::addColumn<QString>("meetingId");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("error");
        const QString failed = QStringLiteral("Failed to load speakers");
        QTest::newRow("speakers") << "m1" << QByteArray(R"(["SPEAKER_00","SPEAKER_01"])") << 200 << "list" << "";
        QTest::newRow("none") << "m1" << QByteArray("[]") << 200 << "none" << "";
        // A 200 is not enough: the body has to be the array itself, and an object that wraps one
        // counts as a failed load.
        QTest::newRow("object body") << "m1" << QByteArray(R"({"speakers":[]})") << 200 << "failed" << failed;
        QTest::newRow("server error") << "m1" << QByteArray("[]") << 500 << "failed" << failed;
        QTest::newRow("id \"..\"") << ".." << QByteArray("[]") << 200 << "failed" << unusableIdMessage();
    }
    void editorLoad()
    {
        QFETCH(QString, meetingId);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, view);
        QFETCH(QString, error);
        test::RecordingRig rig;
        // The answer is registered for m1 only. The ".." row must fail before any request is made,
        // which the last check of this test confirms.
        rig.service.on("GET", QStringLiteral("/audio/speakers/m1"), fake::Answer::json(body, status));
        QStringList toasts;
        EditSpeakersPageModel page(meetingId,
                                   {EditSpeakersCubit::apiOf({rig.rest.get(), nullptr, &rig.clock, {}}),
                                    [&toasts](const QString &t) { toasts << t; }, {}, nullptr, {}});
        QTRY_COMPARE(page.view(), view);
        // Saving is offered only with a list on screen, not for an empty or a failed load.
        QCOMPARE(page.showSave(), view == QStringLiteral("list"));
        if (view == QStringLiteral("failed"))
            QCOMPARE(page.errorText(), error);
        // A failed load is reported on the page itself through errorText(), never as a toast.
        QCOMPARE(toasts, QStringList{});
        if (meetingId != QStringLiteral("m1"))
            QVERIFY(rig.service.requests().isEmpty());
    }

    void editorSave()
    {
        test::RecordingRig rig;
        rig.service.on("GET", QStringLiteral("/audio/speakers/m1"), fake::Answer::json(R"(["SPEAKER_00","SPEAKER_01"])"));
        rig.service.on("PUT", QStringLiteral("/audio/speakers/m1"), fake::Answer::failure(500));
        QStringList toasts;
        int pops = 0;
        EditSpeakersPageModel page(QStringLiteral("m1"),
                                   {EditSpeakersCubit::apiOf({rig.rest.get(), nullptr, &rig.clock, {}}),
                                    [&toasts](const QString &t) { toasts << t; }, [&pops] { ++pops; }, nullptr, {}});
        QTRY_COMPARE(page.view(), QStringLiteral("list"));
        // With an empty mapping, save() must not send a PUT; the wait gives a wrong one time to
        // show up.
        page.save();   // nothing changed
        QTest::qWait(50);
        QCOMPARE(rig.service.requestsTo("PUT", QStringLiteral("/audio/speakers/m1")).size(), 0);

        page.edit(1, QStringLiteral("Omar "));
        // Edits go to a separate list. The originals must stay as the service knows them, because
        // the mapping uses them as its keys.
        QCOMPARE(page.cubit().state().originalSpeakers, (QStringList{"SPEAKER_00", "SPEAKER_01"}));
        page.save();
        QTRY_COMPARE(toasts, QStringList{"Failed to update speakers"});
        // A refused save goes back to the list with the edits untouched and without leaving the
        // page, so the user can save again at once.
        QCOMPARE(page.view(), QStringLiteral("list"));
        QCOMPARE(page.speakers(), (QStringList{"SPEAKER_00", "Omar "}));
        QCOMPARE(pops, 0);

        rig.service.clearAnswers("PUT", QStringLiteral("/audio/speakers/m1"));
        rig.service.on("PUT", QStringLiteral("/audio/speakers/m1"), fake::Answer::json("{}"));
        page.save();
        QTRY_COMPARE(pops, 1);
        QCOMPARE(toasts, (QStringList{"Failed to update speakers", "Speakers updated"}));
        const auto puts = rig.service.requestsTo("PUT", QStringLiteral("/audio/speakers/m1"));
        // Only the edited speaker is sent, under the original name and with the trailing space of
        // "Omar " removed.
        QCOMPARE(Json::parse(puts.last().body.toStdString()), Json::parse(R"({"speaker_mapping":{"SPEAKER_01":"Omar"}})"));
        // After a successful save the edited names become the new originals, exactly as typed:
        // "Omar " keeps its space although "Omar" was sent.
        QCOMPARE(page.cubit().state().originalSpeakers, (QStringList{"SPEAKER_00", "Omar "}));
    }

    // Both pages offscreen without QML warnings; the transcript's headings and rename field.
    // Scrolled to the end of the list, the next page arrives: the list stays where it was and the
    // groups on screen are the same items.
    void nextPageKeepsThePlace()
    {
        Screen s;
        s.fixture.lines = 45;
        s.open();
        QVERIFY(s.settled());
        // Declared after the Screen, so the engine and its items are destroyed before the model
        // they are bound to.
        test::KitEngine kit(QStringLiteral("transcriptPlace"), QSize(480, 500));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "TranscriptPage { width: 480; height: 500 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(s.model.get())}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        auto *list = kit.find("transcriptList")->property("flickable").value<QQuickItem *>();
        QQuickItem *block = kit.find("transcriptBlock");
        // The content must be well over one viewport high, or there would be no real end to scroll
        // to.
        QTRY_VERIFY(list->property("contentHeight").toReal() > 2 * list->height());
        const qreal end = list->property("contentHeight").toReal() - list->height();
        // Moves the real list instead of calling scrolled(), so the test also covers the page's
        // own wiring from the scroll position to the model.
        list->setProperty("contentY", end); // the user reached the end: the next page is asked for
        const qreal place = list->property("contentY").toReal();
        // A QPointer turns null when its item is destroyed. If the new page made the view rebuild
        // its groups, the check after loading would fail here instead of reading a dead item.
        QPointer<QQuickItem> shown;
        for (QQuickItem *group : block->childItems()) {
            // Mapped into the flickable's content item, so y is in the same coordinates as
            // contentY and can be compared with `place`.
            const qreal y = group->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF()).y();
            // Children without valid modelData are not groups. Of the groups that start in the
            // upper half of the viewport, the last one found is kept.
            if (group->property("modelData").isValid() && y >= place && y < place + list->height() / 2)
                shown = group;
        }
        QVERIFY(shown);
        const QVariantMap row = shown->property("modelData").toMap();
        QTRY_COMPARE(s.model->lines().size(), 40);
        QTRY_VERIFY(!s.model->loadingMore());
        // `end` is the old content height minus one viewport, so this asks for growth of more than
        // one viewport. With a height of 500 and old content of 1500, `end` is 1000 and the new
        // content must exceed 2000. Only then has the layout taken in the new page and the
        // position is worth checking.
        QTRY_VERIFY(list->property("contentHeight").toReal() > end + 2 * list->height());
        QCOMPARE(list->property("contentY").toReal(), place);
        QVERIFY(shown);
        // The same item must also still show the same group; an item that survived but was given
        // another row would move the text under the reader.
        QCOMPARE(shown->property("modelData").toMap(), row);
        QCOMPARE(kit.warnings(), QString());
    }

    void pagesOffscreen()
    {
        Screen s;
        s.fixture.lines = 4;
        // Gives two groups of two lines each, so that A has both a text followed by another and a
        // last one.
        s.fixture.speakerOf = [](int i) { return i < 2 ? QStringLiteral("A") : QStringLiteral("B"); };
        s.insightsAnswer(R"({"meeting_type":"audio_upload"})");
        s.open();
        QVERIFY(s.settled());
        QTRY_VERIFY(s.model->namesEditable());
        test::KitEngine kit(QStringLiteral("transcriptPage"));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "TranscriptPage { width: 480; height: 900 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(s.model.get())}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        QVERIFY(kit.find("transcriptList")->isVisible());
        QVERIFY(kit.find("transcriptMenu")->isVisible());
        // The block: a group's heading, 6, its texts 14 apart and nothing after the last; the list
        // pads 8 and the block 16 above and below it.
        QQuickItem *block = kit.find("transcriptBlock");
        auto *flick = kit.find("transcriptList")->property("flickable").value<QQuickItem *>();
        QTRY_VERIFY(block->height() > 0);
        // The 24 on each side is the list's 8 plus the block's 16.
        QCOMPARE(flick->property("contentHeight").toReal(), 24 + block->height() + 24);
        QList<QQuickItem *> textsOfA;
        for (QQuickItem *group : block->childItems()) {
            if (group->property("modelData").toMap().value("speaker") != QStringLiteral("A"))
                continue;
            for (QQuickItem *child : group->childItems())
                if (child->property("modelData").userType() == QMetaType::QString)
                    textsOfA << child;
        }
        QCOMPARE(textsOfA.size(), 2);
        // The heading is 24 high and the gap below it 6, so the first text starts at 30.
        QCOMPARE(textsOfA[0]->y(), 24.0 + 6);
        QCOMPARE(textsOfA[0]->property("bottomPadding").toReal(), 14.0);
        // The 14 between texts is the bottom padding of the upper one, already part of its height,
        // so the second starts exactly where the first ends. The last has no padding and ends
        // flush with the group.
        QCOMPARE(textsOfA[1]->y(), textsOfA[0]->y() + textsOfA[0]->height());
        QCOMPARE(textsOfA[1]->property("bottomPadding").toReal(), 0.0);
        QCOMPARE(textsOfA[1]->y() + textsOfA[1]->height(), textsOfA[1]->parentItem()->height());

        // Pulled with the wheel at the top: page 1 is asked for again; the spinner rests at 40
        // and turns until the page is in.
        QQuickItem *spinner = kit.find("refreshSpinner");
        QCOMPARE(spinner->y(), 40.0);
        const int before = int(s.fixture.pagesAsked.count(1));
        // Holds back the answer to the refresh, so the spinner can be observed for as long as the
        // test needs. It has to be set before the wheel turns, since an answer takes the gate at
        // the time of its request.
        s.fixture.gate = std::make_shared<fake::AnswerGate>();
        const QPointF over(240, 300);
        // An angle delta of 120 is one notch of a common wheel. Eight upward notches at the top of
        // the list pull it far enough to refresh, and together they must cause one request, not
        // eight.
        for (int i = 0; i < 8; ++i) {
            QWheelEvent turn(over, kit.view()->mapToGlobal(over), QPoint(), QPoint(0, 120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(kit.view(), &turn);
        }
        QTRY_COMPARE(int(s.fixture.pagesAsked.count(1)), before + 1);
        QTRY_VERIFY(spinner->property("running").toBool());
        QCOMPARE(spinner->property("palette").value<QObject *>()->property("dark").value<QColor>(), QColor(0xFF15272D));
        // Screenshots are written only when MIREL_GRAB_DIR is set; the checks do not depend on
        // them.
        if (const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR"); !dir.isEmpty()) {
            QTest::qWait(200);
            kit.view()->grabWindow().save(dir + QStringLiteral("/transcript-refreshing.png"));
        }
        QTest::qWait(200);
        // Still turning after the wait, with the gate closed: the spinner follows the request and
        // does not stop after a fixed time.
        QVERIFY(spinner->property("running").toBool());
        s.fixture.gate->open();
        QTRY_VERIFY(!spinner->property("running").toBool());
        // Cleared so that pages asked for from here on are answered without waiting for a gate.
        s.fixture.gate.reset();
        QVERIFY(s.settled());
        s.model->startRename(QStringLiteral("B"));
        const auto visibleFields = [page] { return visibleNamed(page, QStringLiteral("renameField")); };
        // B has a single group, so exactly one field may appear. Fields that exist but are hidden
        // in other groups are not counted.
        QTRY_COMPARE(visibleFields(), 1);
        const QImage renaming = kit.view()->grabWindow();
        if (const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR"); !dir.isEmpty())
            renaming.save(dir + QStringLiteral("/transcript-renaming.png"));
        QCOMPARE(kit.warnings(), QString());

        test::RecordingRig rig;
        rig.service.on("GET", QStringLiteral("/audio/speakers/m1"), fake::Answer::json(R"(["SPEAKER_00","SPEAKER_01"])"));
        EditSpeakersPageModel editor(QStringLiteral("m1"),
                                     {EditSpeakersCubit::apiOf({rig.rest.get(), nullptr, &rig.clock, {}}), {}, {}, nullptr, {}});
        QTRY_COMPARE(editor.view(), QStringLiteral("list"));
        QQuickItem *editorPage = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                            "EditSpeakersPage { width: 480; height: 900 }",
                                            {{"viewModel", QVariant::fromValue<QObject *>(&editor)}});
        QVERIFY2(editorPage, qPrintable(kit.warnings()));
        // The fields are numbered from 0, so speakerField1 belongs to the second speaker,
        // SPEAKER_01.
        QTRY_VERIFY(kit.find("speakerField1"));
        QCOMPARE(kit.find("speakerField1")->property("text").toString(), QStringLiteral("SPEAKER_01"));
        QVERIFY(kit.find("editSpeakersSave")->isVisible());
        kit.view()->grabWindow();

        // While the speakers load, the page shows the spinner in the app's progress colour.
        fake::Answer slow = fake::Answer::json(R"(["SPEAKER_00"])");
        // Long enough to outlast the 300 ms wait and the screenshot below, and short enough for
        // the QTRY_COMPARE on the loaded list, which waits five seconds by default.
        slow.delay = std::chrono::milliseconds(1500);
        rig.service.on("GET", QStringLiteral("/audio/speakers/m2"), slow);
        EditSpeakersPageModel loading(QStringLiteral("m2"),
                                      {EditSpeakersCubit::apiOf({rig.rest.get(), nullptr, &rig.clock, {}}), {}, {}, nullptr, {}});
        // The first editor page stays in the same window, so it is hidden to keep it out of the
        // loading screenshot.
        editorPage->setVisible(false);
        QQuickItem *loadingPage = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                             "EditSpeakersPage { width: 480; height: 900 }",
                                             {{"viewModel", QVariant::fromValue<QObject *>(&loading)}});
        QVERIFY2(loadingPage, qPrintable(kit.warnings()));
        // Searched under the new page only: the hidden editor page is the same QML type and may
        // hold an item of the same name.
        QQuickItem *loadingSpinner = test::findItem(loadingPage, QStringLiteral("editSpeakersSpinner"));
        QVERIFY(loadingSpinner && loadingSpinner->isVisible());
        QCOMPARE(loadingSpinner->property("color").value<QColor>(), QColor(0xFF15272D));
        QTest::qWait(300);
        const QImage loadingShot = kit.view()->grabWindow();
        if (const QString dir = qEnvironmentVariable("MIREL_GRAB_DIR"); !dir.isEmpty())
            loadingShot.save(dir + QStringLiteral("/edit-speakers-loading.png"));
        QTRY_COMPARE(loading.view(), QStringLiteral("list"));
        QVERIFY(!loadingSpinner->isVisible());
        // Checked once more at the end, so warnings from the two editor pages fail the test too,
        // not just those from the transcript page.
        QCOMPARE(kit.warnings(), QString());
    }
};

// Supplies main() with the application object and runs the slots. The .moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestTranscriptScreens)
#include "test_transcript_screens.moc"

// The two meetings pages' models: where a tapped card leads on each page, the recording card's
// texts, pull to refresh ending with the first state that is not loading, the web-app button
// (http(s) only), the sort label, the version label, the profile initial and the wide page's
// analytics event.
#include "meetings_rig.h"
#include "ground/analytics/app_analytics.h"
#include "ground/config/app_configuration.h"
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/key_value_store.h"
#include "data/datasource/local/secret_store.h"
#include "engine/engine.h"
#include "engine/facilities/window_facility.h"
#include "data/controllers/recording_slots.h"
#include "presentation/meetings/meetings_bloc.h"
#include "presentation/meetings/meetings_list_body_controller.h"
#include "presentation/meetings/meetings_pages.h"
#include "presentation/navigation/app_router.h"
#include "presentation/profile/profile_bloc.h"
#include "data/repositories/profile_repository.h"
#include "support/await_task.h"
#include "support/fake_recorder_controller.h"
#include "support/fake_url_facility.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;
using fake::Answer;
using Kind = MeetingTapTarget::Kind;
using Variant = MeetingsPageCardVariant;

// QTest::addColumn and QFETCH keep each value in a QVariant, so the types used as columns in
// tapRouting_data are declared as metatypes. The macro specialises a Qt template, which is why it
// stands at global scope with full names.
Q_DECLARE_METATYPE(mirel::MeetingTapTarget::Kind)
Q_DECLARE_METATYPE(mirel::MeetingsPageCardVariant)
Q_DECLARE_METATYPE(mirel::CalendarMeetingPtr)

namespace {

// Adds an engine to the API rig, filled with what the page models look up: a URL opener that
// records, a local analytics sink, an app model on in-memory stores and canned answers for the
// three lists. Tests declare the rig before their models, so the models are destroyed first and
// never outlive the engine, client and clock they were given.
struct Rig : MeetingsApiRig {
    engine::EntryTable entries;
    engine::Engine engine{QStringLiteral("pages"), QStringLiteral("none"), entries};
    // Both pointers are borrowed: the engine's object store owns the objects, so they are valid
    // only as long as the engine is.
    FakeUrlFacility *urls = nullptr;
    LocalAnalyticsSink *analytics = nullptr;

    Rig()
    {
        auto facilities = std::make_unique<engine::PlatformFacilities>();
        auto fakeUrls = std::make_unique<FakeUrlFacility>();
        // Taken before the move, because the unique_ptr is null afterwards. The sink below is
        // handled the same way.
        urls = fakeUrls.get();
        facilities->urls = std::move(fakeUrls);
        engine.objects().put(std::move(facilities));
        auto sink = std::make_unique<LocalAnalyticsSink>();
        analytics = sink.get();
        engine.objects().put(std::make_unique<AppAnalytics>(std::move(sink)));
        auto *store = engine.objects().put(
            std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(), std::make_unique<MemorySecretStore>()));
        // Waits until the store is ready, so a test can save a user or build a model straight
        // after the constructor.
        test::await(store->init());
        service.on("GET", "/meetings/ongoing", Answer::json(R"({"meetings":[]})"));
        service.on("GET", "/meetings/upcoming", Answer::json(R"({"meetings":[],"page":1,"total_pages":1})"));
        // The id holds a blank and a slash on purpose, so a tap on this card shows whether the id
        // is encoded. It is the only meeting in the three answers, so each page has one card to
        // tap.
        service.on("GET", "/meetings/recent",
                   Answer::json(R"({"meetings":[{"id":"m 1/x","start_time":"2026-01-05T07:00:00Z"}],"page":1,"total_pages":1})"));
    }
    // Tests put the address of a recorder on their own stack into this slot. That recorder is
    // declared after the rig and dies before it, also when a failed check returns early, so the
    // slot is emptied before the engine is torn down.
    ~Rig() { RecordingSlots::of(engine).currentRecorderController = nullptr; }

    // Each model gets its own repository over the shared client, and null for the router.
    // Navigation is therefore seen through pushRoute; recordingCardTapOpens needs real routers and
    // builds its models directly.
    template <typename Model>
    std::unique_ptr<Model> make()
    {
        auto repo = std::make_unique<MeetingsRepositoryImpl>(*client);
        return std::make_unique<Model>(engine, nullptr, std::move(repo), clock);
    }
    static bool loaded(MeetingsPageModel &page) { return page.bloc().state().status == MeetingsStatus::loaded; }
};

// Builds a meeting with just the given fields set. A null QString leaves the field untouched while
// an empty one is stored, so meeting(QString()) has no id and meeting("") has a blank one; the
// routing rows use both.
CalendarMeetingPtr meeting(const QString &id, const QString &link = {}, const QString &type = {},
                           std::optional<bool> finished = std::nullopt)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    if (!id.isNull())
        m->id = id;
    if (!link.isNull())
        m->meetingLink = link;
    if (!type.isNull())
        m->meetingType = type;
    // An absent value differs from false here, yet the wide page treats both as unfinished, as the
    // audio stream rows in tapRouting_data show.
    m->insightGenerationFinished = finished;
    return m;
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. Tests that need a page or
// the service build their own Rig, so answers, recorded calls and the recorder slot do not carry
// over from one to the next.
class MeetingsPagesTest : public QObject {
    Q_OBJECT
private slots:
    void elapsedTexts_data();
    void elapsedTexts();
    void tapRouting_data();
    void tapRouting();
    void tapOnACardRunsThePagesRoute();
    void mobileRecordingCard();
    void recordingCardTapOpens();
    void webRecordingCard();
    void pullToRefreshEndsAtTheFirstStateNotLoading();
    void webAppButtonOpensOnlyWebAddresses_data();
    void webAppButtonOpensOnlyWebAddresses();
    void headerValues();
    void profilePictureFollowsTheProfileRecord();
};

// The first text lets minutes run past 59 and the second carries them into hours: 3605 s is 60 *
// 60 + 5, so "60:05" against "01:00:05".
void MeetingsPagesTest::elapsedTexts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("minutesSeconds");
    QTest::addColumn<QString>("hoursMinutesSeconds");
    QTest::newRow("75 s") << qint64(75) << "01:15" << "00:01:15";
    QTest::newRow("an hour and five seconds") << qint64(3605) << "60:05" << "01:00:05";
    QTest::newRow("1 h 2 min 3 s") << qint64(3723) << "62:03" << "01:02:03";
    QTest::newRow("nothing yet") << qint64(0) << "00:00" << "00:00:00";
    // A start later than the clock gives a negative count, which reads as zero rather than with a
    // minus sign.
    QTest::newRow("a start in the future") << qint64(-4) << "00:00" << "00:00:00";
    // Two digits are a minimum, not a limit: 6001 s is 100 * 60 + 1, so the minutes take three
    // digits, while the long form reads 1 h 40 min 1 s.
    QTest::newRow("over 100 minutes") << qint64(6001) << "100:01" << "01:40:01";
}

void MeetingsPagesTest::elapsedTexts()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, minutesSeconds);
    QFETCH(QString, hoursMinutesSeconds);
    QCOMPARE(minutesSecondsText(seconds), minutesSeconds);
    QCOMPARE(hoursMinutesSecondsText(seconds), hoursMinutesSeconds);
}

// The web column picks the function under test. The text column is the address for Kind::link, the
// path for Kind::route, and empty for a details page or for no target.
void MeetingsPagesTest::tapRouting_data()
{
    QTest::addColumn<bool>("web");
    QTest::addColumn<CalendarMeetingPtr>("meeting");
    QTest::addColumn<Variant>("variant");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");

    const QString link = QStringLiteral("https://meet.example.com/abc");
    // The tab.
    QTest::newRow("tab: live opens the link") << false << meeting("m1", link) << Variant::live << Kind::link << link;
    // A live card stays a link target even when the meeting has no link; only the text is empty,
    // so whoever acts on the target has to expect that.
    QTest::newRow("tab: live without a link") << false << meeting("m1") << Variant::live << Kind::link << "";
    QTest::newRow("tab: up next opens the details page") << false << meeting("m1") << Variant::upNext << Kind::detailsPage << "";
    QTest::newRow("tab: recent opens its route") << false << meeting("m1") << Variant::recent << Kind::route << "/meetings/m1";
    // The slash and the blank inside the id are escaped, so "a/b c" stays one path segment instead
    // of adding a second.
    QTest::newRow("tab: recent id is encoded") << false << meeting("a/b c") << Variant::recent << Kind::route
                                               << "/meetings/a%2Fb%20c";
    // An id of blanks alone counts as no id, so no route is built from it. An id that merely
    // starts with a blank is used unchanged: " m1" becomes "%20m1" in the wide page's row below.
    QTest::newRow("tab: recent with a blank id") << false << meeting("  ") << Variant::recent << Kind::none << "";
    QTest::newRow("tab: unfinished audio stream is still a recent card")
        << false << meeting("m1", {}, "audio_stream", false) << Variant::recent << Kind::route << "/meetings/m1";
    // The wide page.
    QTest::newRow("web: live opens the link") << true << meeting("m1", link) << Variant::live << Kind::link << link;
    // The same card gives Kind::detailsPage on the tab; the wide page has a route of its own for
    // it, ending in /upcoming.
    QTest::newRow("web: up next") << true << meeting("m1") << Variant::upNext << Kind::route << "/meetings/m1/upcoming";
    QTest::newRow("web: up next with a blank id") << true << meeting(" ") << Variant::upNext << Kind::none << "";
    QTest::newRow("web: recent") << true << meeting(" m1") << Variant::recent << Kind::route << "/meetings/%20m1";
    QTest::newRow("web: recent without an id") << true << meeting(QString()) << Variant::recent << Kind::none << "";
    // On the wide page an unfinished audio stream is decided before the variant: this meeting is
    // live and has a link, yet it leads to the temporary transcript. The finished flag is absent
    // here, which counts as unfinished.
    QTest::newRow("web: unfinished audio stream, any variant")
        << true << meeting("m1", link, "audio_stream") << Variant::live << Kind::route << "/meetings/m1/temporary-transcript";
    QTest::newRow("web: audio stream not finished")
        << true << meeting("m/1", {}, "audio_stream", false) << Variant::recent << Kind::route
        << "/meetings/m%2F1/temporary-transcript";
    // A blank id ends the stream case with no target at all; it does not fall back to the live
    // card's link.
    QTest::newRow("web: unfinished audio stream with a blank id")
        << true << meeting("", link, "audio_stream") << Variant::live << Kind::none << "";
    QTest::newRow("web: finished audio stream opens the details route")
        << true << meeting("m1", {}, "audio_stream", true) << Variant::recent << Kind::route << "/meetings/m1";
    // The type must be audio_stream for the transcript route. Another type with the flag at false
    // takes the normal route of its variant.
    QTest::newRow("web: uploaded audio is not a stream")
        << true << meeting("m1", {}, "audio_upload", false) << Variant::recent << Kind::route << "/meetings/m1";
}

void MeetingsPagesTest::tapRouting()
{
    QFETCH(bool, web);
    QFETCH(CalendarMeetingPtr, meeting);
    QFETCH(Variant, variant);
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    const MeetingTapTarget target = web ? webMeetingTapTarget(*meeting, variant) : mobileMeetingTapTarget(*meeting, variant);
    QCOMPARE(target.kind, kind);
    QCOMPARE(target.text, text);
}

void MeetingsPagesTest::tapOnACardRunsThePagesRoute()
{
    Rig rig;
    auto web = rig.make<WebMeetingsScreenModel>();
    auto tab = rig.make<MobileMeetingsPageModel>();
    // Cards appear only once the answers are in, so the search for a card row below has to wait
    // for both pages to load.
    QVERIFY(QTest::qWaitFor([&] { return Rig::loaded(*web) && Rig::loaded(*tab); }, 5000));
    for (MeetingsPageModel *page : {static_cast<MeetingsPageModel *>(web.get()), static_cast<MeetingsPageModel *>(tab.get())}) {
        QStringList routes;
        // Stands in for the router the rig leaves null and collects the path that a tap asks for.
        page->pushRoute = [&](const QString &route) { routes << route; };
        // Rows can also be gaps or other items without a meeting, for which cardAt(i).first is
        // null. The index must therefore be searched for; -1 remains if no card was found and
        // fails the check before any tap.
        int row = -1;
        for (int i = 0; i < page->body().rowsModel().count(); ++i)
            if (page->body().cardAt(i).first)
                row = i;
        QVERIFY(row >= 0);
        page->body().tapCard(row);
        page->body().tapCard(0); // the top gap: nothing
        // One entry after two taps proves that the card row gave a route and the gap gave none.
        // The id "m 1/x" arrives as "m%201%2Fx".
        QCOMPARE(routes, QStringList{"/meetings/m%201%2Fx"});
    }
}

void MeetingsPagesTest::mobileRecordingCard()
{
    Rig rig;
    auto tab = rig.make<MobileMeetingsPageModel>();
    QVERIFY(!tab->recordingShown());
    // The tab counts from the start held in the bloc's state and needs no recorder: a start 75 s
    // before the rig's clock gives "01:15", here and as the last detail.
    tab->bloc().add(MeetingsRecordingDataUpdated{QStringLiteral("s1"), rig.clock.now().addSecs(-75)});
    QVERIFY(tab->recordingShown());
    QCOMPARE(tab->recordingElapsed(), "01:15");
    QCOMPARE(tab->recordingTitle(), "New live audio");
    QCOMPARE(tab->recordingDetails(), (QStringList{"5 Jan", "8:58 AM", "01:15"}));
    // The card is at full strength only while the recorder records: paused, or with no
    // controller, it dims.
    QVERIFY(!tab->recordingActive());
    FakeRecorderController recorder;
    RecordingSlots::of(rig.engine).currentRecorderController = &recorder;
    QVERIFY(tab->recordingActive());
    recorder.paused = true;
    QVERIFY(!tab->recordingActive());
    recorder.paused = false;
    RecordingSlots::of(rig.engine).currentRecorderController = nullptr;

    // Created after the start was set, so it counts only the signals from the clock steps that
    // follow.
    QSignalSpy ticks(tab.get(), &MeetingsPageModel::recordingChanged);
    // The rig's clock is moved by hand, so nearly an hour passes without waiting: 75 + 3530 = 3605
    // s, shown as "60:05".
    rig.clock.advance(3530s);
    QCOMPARE(tab->recordingElapsed(), "60:05");
    QCOMPARE(ticks.size(), 3530); // redrawn every second while it runs
    // The title is the one the live recording screen shows for the recorder: trimmed, else
    // "New live audio".
    RecordingSlots::of(rig.engine).currentRecorderController = &recorder;
    recorder.title = QStringLiteral("  Design review ");
    QCOMPARE(tab->recordingTitle(), "Design review");
    recorder.title = QStringLiteral("New voice note");
    QCOMPARE(tab->recordingTitle(), "New voice note");
    recorder.title = QStringLiteral("   ");
    QCOMPARE(tab->recordingTitle(), "New live audio");
    RecordingSlots::of(rig.engine).currentRecorderController = nullptr;
    QCOMPARE(tab->recordingTitle(), "New live audio");

    tab->bloc().add(MeetingsRecordingStopped{});
    QVERIFY(!tab->recordingShown());
    // Drops the signals counted so far, including any sent by the stop itself, so the zero below
    // means that the ticking has ended.
    ticks.clear();
    rig.clock.advance(10s);
    QCOMPARE(ticks.size(), 0);
}

// A tap on the recording card, on the tab or the wide page, opens the recording's screen (with its
// way back), not the recorder sheet that cannot be dismissed.
void MeetingsPagesTest::recordingCardTapOpens()
{
    Rig rig;
    NavigatorKey key;
    // Real routers are used in this test, because the result to check is the screen that ends up
    // on top of the stack.
    AppRouter router(key, [] { return std::optional<QString>(QStringLiteral("dana@demo.mirel.example")); });
    router.go(QStringLiteral("/"));
    auto repo = std::make_unique<MeetingsRepositoryImpl>(*rig.client);
    MobileMeetingsPageModel tab(rig.engine, &router, std::move(repo), rig.clock);
    tab.openRecording();
    // Retries while the event loop runs, so the screen may be opened after openRecording() has
    // returned.
    QTRY_COMPARE(router.stack().last().screen, QStringLiteral("VoiceNoteScreen"));
    QVERIFY(router.sheetForView().isEmpty());

    // The wide page gets a router of its own, so the screen opened by the tab cannot satisfy its
    // check.
    AppRouter webRouter(key, [] { return std::optional<QString>(QStringLiteral("dana@demo.mirel.example")); });
    webRouter.go(QStringLiteral("/all-meetings"));
    WebMeetingsScreenModel web(rig.engine, &webRouter, std::make_unique<MeetingsRepositoryImpl>(*rig.client), rig.clock);
    web.openRecording();
    QTRY_COMPARE(webRouter.stack().last().screen, QStringLiteral("VoiceNoteScreen"));
    QVERIFY(webRouter.sheetForView().isEmpty());
}

void MeetingsPagesTest::webRecordingCard()
{
    Rig rig;
    auto web = rig.make<WebMeetingsScreenModel>();
    FakeRecorderController recorder;
    // 3723 s is 1 h 2 min 3 s. The state's start is set to the current time below, so "01:02:03"
    // can only come from the controller and not from the clock.
    recorder.elapsed = 3723;
    // Both the controller and the state's start are needed.
    RecordingSlots::of(rig.engine).currentRecorderController = &recorder;
    QVERIFY(!web->recordingShown());
    web->bloc().add(MeetingsRecordingDataUpdated{QStringLiteral("s1"), rig.clock.now()});
    QVERIFY(web->recordingShown());
    QCOMPARE(web->recordingElapsed(), "01:02:03");
    // The wide page has its own fallback title; the tab says "New live audio" in the same case.
    QCOMPARE(web->recordingTitle(), "New session");
    recorder.title = QStringLiteral("Weekly sync");
    QCOMPARE(web->recordingTitle(), "Weekly sync");
    // The fake is no level source: the waveform gets none rather than something else.
    QVERIFY(!web->recordingLevels());
    // The state still holds its start, so this shows that losing the controller alone hides the
    // card.
    RecordingSlots::of(rig.engine).currentRecorderController = nullptr;
    QVERIFY(!web->recordingShown());
}

void MeetingsPagesTest::pullToRefreshEndsAtTheFirstStateNotLoading()
{
    Rig rig;
    auto tab = rig.make<MobileMeetingsPageModel>();
    // The first load has to be over, otherwise its own loaded state could end the refresh before
    // the new request was answered.
    QVERIFY(QTest::qWaitFor([&] { return Rig::loaded(*tab); }, 5000));
    Answer slow = Answer::json(R"({"meetings":[]})");
    // Keeps the loading state alive long enough for the polling below to see it.
    slow.delay = 150ms;
    rig.service.on("GET", "/meetings/ongoing", slow);

    QList<MeetingsStatus> statusWhenDone;
    // Notes the bloc's status at the moment refreshing turns off. A single loaded entry proves
    // that it ended once, and not while the bloc was still loading.
    connect(tab.get(), &MeetingsPageModel::refreshingChanged, tab.get(), [&] {
        if (!tab->refreshing())
            statusWhenDone << tab->bloc().state().status;
    });
    // The first load has already asked for this list, so the refresh is measured as a difference
    // of one request.
    const int before = rig.service.requestsTo("/meetings/ongoing").size();
    tab->refresh();
    // True as soon as refresh() returns, before waiting for the bloc to report loading, and it
    // must hold through that state too.
    QVERIFY(tab->refreshing());
    QVERIFY(QTest::qWaitFor([&] { return tab->bloc().state().status == MeetingsStatus::loading; }, 2000));
    QVERIFY(tab->refreshing());
    QVERIFY(QTest::qWaitFor([&] { return !tab->refreshing(); }, 5000));
    QCOMPARE(statusWhenDone, QList<MeetingsStatus>{MeetingsStatus::loaded});
    QCOMPARE(rig.service.requestsTo("/meetings/ongoing").size(), before + 1);
}

void MeetingsPagesTest::webAppButtonOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("opened");
    QTest::newRow("a host name") << "app.mirel.example" << "https://app.mirel.example";
    QTest::newRow("a local http address") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080";
    QTest::newRow("another scheme") << "ftp://files.example" << "";
    QTest::newRow("a script") << "javascript:alert(1)" << "";
    QTest::newRow("empty") << "" << "";
}

void MeetingsPagesTest::webAppButtonOpensOnlyWebAddresses()
{
    QFETCH(QString, host);
    QFETCH(QString, opened);
    Rig rig;
    // The configuration is in the engine before the model is made and the button pressed. Only the
    // web-app host varies by row.
    AppConfiguration config = AppConfiguration::fromValues(rig.service.baseUrl().toString());
    config.webAppHost = host;
    rig.engine.objects().put(std::make_unique<AppConfiguration>(config));
    auto tab = rig.make<MobileMeetingsPageModel>();
    tab->openWebApp();
    // The count is checked first, because first() needs a list that is not empty; a failed
    // QCOMPARE returns before reaching it.
    QCOMPARE(rig.urls->opened.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(rig.urls->opened.first().toString(), opened);
}

void MeetingsPagesTest::headerValues()
{
    Rig rig;
    {
        auto tab = rig.make<MobileMeetingsPageModel>();
        QCOMPARE(tab->profileInitial(), ""); // no stored user
        // The version belongs to the whole process, not to the rig, so the test sets it itself. An
        // empty one gives no text rather than a lone "v".
        QCoreApplication::setApplicationVersion(QString());
        QCOMPARE(tab->versionText(), "");
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
        QCOMPARE(tab->versionText(), "v1.4.2");
    }
    UserDo user;
    user.name = QStringLiteral("émile zola");
    // Waits for the save to finish, so the model made next finds the stored name.
    test::await(rig.engine.objects().get<AppModel>().saveUser(user));
    auto tab = rig.make<MobileMeetingsPageModel>();
    QCOMPARE(tab->profileInitial(), "é"); // as stored, not upper-cased

    // Clears what was logged so far, so the counts below belong to the wide page alone.
    rig.analytics->clear();
    auto web = rig.make<WebMeetingsScreenModel>();
    // The page's view is logged when it comes on screen, once however often it is told so, and
    // again when it comes back in front after being hidden.
    QCOMPARE(rig.analytics->records().size(), 0);
    // Only a change from hidden to shown is logged: the first and the fifth of these six calls,
    // hence two records.
    for (bool shown : {true, true, false, false, true, true})
        web->setShown(shown);
    QCOMPARE(rig.analytics->records().size(), 2);
    QCOMPARE(rig.analytics->records().first().name, "web_meetings_screen_viewed");
    QCOMPARE(rig.analytics->records().first().parameters->dump(), R"({"platform":"unknown"})");
    QCOMPARE(rig.analytics->records().last().name, "web_meetings_screen_viewed");
    QCOMPARE(web->sortLabel(), "Sort: Chronological");
    web->toggleSort();
    QCOMPARE(web->sortLabel(), "Sort: Alphabetical");
    web->toggleSort();
    QCOMPARE(web->sortLabel(), "Sort: Chronological");
}

// Runs the slots with a QCoreApplication and no GUI. The member defined below it is already
// declared in the class, so its place after the macro makes no difference.
QTEST_GUILESS_MAIN(MeetingsPagesTest)
// The profile button shows the picture of the profile record the dashboard's bloc loads; the
// initial stays while there is no bloc, no record yet or no picture in it.
void MeetingsPagesTest::profilePictureFollowsTheProfileRecord()
{
    Rig rig;
    rig.service.on("GET", "/authentication/me",
                   fake::Answer::json(R"({"name":"Dana","email":"d@x.io","picture":"https://img.example/d.png"})"));
    auto tab = rig.make<MobileMeetingsPageModel>();
    QCOMPARE(tab->profilePicture(), "");

    auto bloc = std::make_unique<ProfileBloc>(std::make_shared<ProfileRepositoryImpl>(*rig.client));
    // Listens before the bloc is set, so both that step and the later arrival of the record are
    // counted; further signals do no harm to the check.
    QSignalSpy changed(tab.get(), &MobileMeetingsPageModel::profileChanged);
    // The model gets a plain pointer and the test stays the owner, which lets it destroy the bloc
    // while the page is still in use.
    tab->setProfileBloc(bloc.get());
    QCOMPARE(tab->profilePicture(), ""); // not loaded yet
    bloc->fetchMe();
    QTRY_COMPARE(tab->profilePicture(), "https://img.example/d.png");
    QVERIFY(changed.size() >= 2);

    // The model has to let go of its pointer when the bloc is destroyed, or the next call would
    // read freed memory.
    bloc.reset(); // the bloc goes first: the button falls back to the initial
    QCOMPARE(tab->profilePicture(), "");
}

#include "test_meetings_pages.moc"

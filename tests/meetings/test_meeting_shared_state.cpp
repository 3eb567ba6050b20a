// The card actions of the meeting lists against the demo service: the tap rule of a tile, the
// swipe rule and the swipeable row driven by the mouse, the optimistic delete that a failing
// server undoes, add to space with the service's answers, the join-settings spinner, and the rows
// a section becomes.
#include "../api/api_rig.h"

#include "data/controllers/recording_slots.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "data/network/dio_api_client.h"
#include "data/repositories/meetings_repository.h"
#include "data/services/meetings_manager.h"
#include "data/services/recording/connectivity_monitor.h"
#include "engine/facilities/window_facility.h"
#include "ground/utils/uri_components.h"
#include "presentation/meetings/meeting_list_actions.h"
#include "presentation/meetings/meeting_shared_state.h"
#include "presentation/meetings/more_meetings_view_model.h"
#include "presentation/ui_kit/feedback/activity_indicator.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/global_members.h"
#include "support/fake_url_facility.h"
#include "support/kit_harness.h"

#include <QUuid>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(MeetingListFlavour)
Q_DECLARE_METATYPE(MeetingCardType)

namespace {

CalendarMeetingPtr meetingOf(const QString &id)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = id;
    m->summary = QStringLiteral("Weekly sync");
    return m;
}

QCoro::Task<bool> answer(bool value) { co_return value; }
QCoro::Task<SpacePtr> ready(SpacePtr value) { co_return value; }

// The demo service, the list repository over it, an offscreen engine whose API context reaches
// the same service, and one list whose actions are recorded in `log`.
struct Rig {
    ApiRig api;
    HttpClient dio;
    std::unique_ptr<DioApiClient> client;
    std::unique_ptr<MeetingsRepositoryImpl> repository;
    KitEngine kit{QStringLiteral("shared")};
    FakeUrlFacility *urls = nullptr;
    std::unique_ptr<MeetingListActions> actions;
    QStringList log;
    QStringList listed; // the ids the list shows
    Subscription refreshes, stateChanges;

    explicit Rig(MeetingListFlavour flavour)
    {
        api.service.allowWithoutBearer([](const fake::RecordedRequest &) { return true; });
        client = std::make_unique<DioApiClient>(dio, QList<Interceptor *>{},
                                                AppConfiguration::fromValues(api.service.baseUrl().toString()),
                                                api.cache, api.connectivity, DioTimeouts{2000ms, 2000ms});
        repository = std::make_unique<MeetingsRepositoryImpl>(*client);
        auto &objects = kit.engine().objects();
        objects.put<RestCommon>(std::make_unique<RestCommon>(
            AppConfiguration::fromValues(api.service.baseUrl().toString()), api.tokens, api.cache, api.connectivity,
            api.clock, RestTimings{2000ms, 1, 50ms, 2000ms}));
        objects.put<ApiStore>(std::make_unique<InMemoryApiStore>());
        auto facility = std::make_shared<FakeUrlFacility>();
        urls = facility.get();
        if (auto *facilities = objects.find<engine::PlatformFacilities>())
            facilities->urls = facility;
        else {
            auto made = std::make_unique<engine::PlatformFacilities>();
            made->urls = facility;
            objects.put(std::move(made));
        }

        MeetingListPorts ports;
        ports.refresh = [this] {
            log << QStringLiteral("refresh");
            reload();
        };
        ports.removeLocally = [this](const QString &id) { listed.removeAll(id); };
        ports.redraw = [this] { log << QStringLiteral("redraw"); };
        actions = std::make_unique<MeetingListActions>(kit.engine(), *repository, ports, flavour);
        MeetingListDialogs &d = actions->dialogs();
        d.toast = [this](const QString &m) { log << "toast " + m + (listedNow() ? "" : " (gone)"); };
        d.toastInstead = [this](const QString &m) { log << "toast instead " + m + (listedNow() ? "" : " (gone)"); };
        d.snackBar = [this](const QString &m) { log << "snack " + m; };
        d.pushRoute = [this](const QString &path) { log << "route " + path; };
        d.pushPage = [this](const QString &screen, const QVariantMap &) { log << "page " + screen; };
        d.attachFile = [this](QString id) {
            log << "attach " + id;
            return answer(false);
        };
        d.confirmDelete = [this] {
            log << QStringLiteral("confirm");
            return answer(true);
        };
        d.join = [this](CalendarMeetingPtr m) {
            log << "join " + m->id.value_or(QString());
            return answer(true);
        };
        d.loadingOverlay = [this](bool shown) { log << (shown ? "overlay on" : "overlay off"); };

        // The shared lists follow the bus the way the screens do.
        EventBus &bus = GlobalMembers::of(kit.engine()).eventBus();
        stateChanges = bus.on<MeetingStateChangeEvent>([this](const MeetingStateChangeEvent &e) {
            log << QStringLiteral("state changed");
            listed.removeAll(e.meetingId.value_or(QString()));
        });
        refreshes = bus.on<RefreshMeetingsEvent>([this](const RefreshMeetingsEvent &) {
            log << QStringLiteral("refresh event");
            reload();
        });
    }

    MeetingsManager &manager() { return MeetingsManager::of(kit.engine()); }
    QString watched;
    bool listedNow() const { return watched.isEmpty() || listed.contains(watched); }

    // The recent meetings the service lists, without those deleted on this device.
    void reload()
    {
        const Meetings page = test::await(repository->fetchRecentMeetings(1));
        listed.clear();
        for (const CalendarMeetingPtr &m : manager().filterOutLocallyDeletedMeetings(page.meetings))
            listed << m->id.value_or(QString());
        log << (listedNow() ? QStringLiteral("listed") : QStringLiteral("not listed"));
    }
};

QString firstRecentId(Rig &rig)
{
    rig.reload();
    rig.log.clear();
    return rig.listed.value(0);
}

} // namespace

class MeetingSharedStateTest : public QObject {
    Q_OBJECT

private slots:
    // Which tile tap does what: links of meetings still transcribing, ongoing or upcoming open
    // (a link that is not http(s) gives the snack bar); uploads and finished insights open the
    // insights route; the rest waits for its insights.
    void tapRule_data()
    {
        QTest::addColumn<bool>("transcribing");
        QTest::addColumn<bool>("ongoing");
        QTest::addColumn<bool>("upcoming");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("insightsReady");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("expected");

        const QString meet = QStringLiteral("https://meet.example/abc");
        const QStringList opened{};
        QTest::newRow("transcribing opens the link") << true << false << false << "" << true << meet << "m1" << opened;
        QTest::newRow("ongoing opens the link") << false << true << false << "audio_upload" << true << meet << "m1" << opened;
        QTest::newRow("upcoming opens the link") << false << false << true << "" << false << meet << "m1" << opened;
        QTest::newRow("a link that cannot open")
            << false << true << false << "" << false << "ftp://meet.example" << "m1" << QStringList{"snack Issue with URl"};
        QTest::newRow("no link at all") << false << false << true << "" << false << "" << "m1" << QStringList{"snack Issue with URl"};
        QTest::newRow("uploaded audio, insights still running")
            << false << false << false << "audio_upload" << false << meet << "m1" << QStringList{"route /meetings/m1"};
        QTest::newRow("insights ready, id encoded")
            << false << false << false << "" << true << meet << "a b/c" << QStringList{"route /meetings/a%20b%2Fc"};
        QTest::newRow("recorded, insights running")
            << false << false << false << "audio_stream" << false << meet << "m1" << QStringList{"toast Generating insights..."};
    }
    void tapRule()
    {
        QFETCH(bool, transcribing);
        QFETCH(bool, ongoing);
        QFETCH(bool, upcoming);
        QFETCH(QString, type);
        QFETCH(bool, insightsReady);
        QFETCH(QString, link);
        QFETCH(QString, id);
        QFETCH(QStringList, expected);
        Rig rig(MeetingListFlavour::sharedState);
        auto m = meetingOf(id);
        m->transcriptAvailable = transcribing;
        m->transcriptFinished = false;
        m->isUpcoming = upcoming;
        if (!type.isEmpty())
            m->meetingType = type;
        m->insightGenerationFinished = insightsReady;
        if (!link.isEmpty())
            m->meetingLink = link;

        rig.actions->tapTile(m, ongoing);
        QCOMPARE(rig.log, expected);
        QCOMPARE(rig.manager().currentMeeting, m);
        const bool opensLink = transcribing || ongoing || upcoming;
        QCOMPARE(rig.urls->opened.size(), opensLink && expected.isEmpty() ? 1 : 0);
    }

    // The drag decides at release: strictly beyond 150 to the right adds to a space, to the left
    // deletes; the shared state runs the matching flow for the card under the drag.
    void swipeRule_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("flow");
        QTest::newRow("151 right") << 151.0 << "right" << "spaces";
        QTest::newRow("150 right") << 150.0 << "none" << "";
        QTest::newRow("149 right") << 149.0 << "none" << "";
        QTest::newRow("151 left") << -151.0 << "left" << "confirm";
        QTest::newRow("150 left") << -150.0 << "none" << "";
        QTest::newRow("far right, unbounded") << 900.0 << "right" << "spaces";
    }
    void swipeRule()
    {
        QFETCH(double, offset);
        QFETCH(QString, outcome);
        QFETCH(QString, flow);
        QCOMPARE(SwipeRules().outcome(offset), outcome);

        Rig rig(MeetingListFlavour::sharedState);
        MeetingSharedState shared(rig.kit.engine(), *rig.repository, MeetingSharedStatePorts{});
        shared.actions().setDialogs(rig.actions->dialogs());
        QString seen;
        shared.actions().dialogs().confirmDelete = [&] {
            seen = QStringLiteral("confirm");
            return answer(false);
        };
        shared.actions().dialogs().loadSpaces = [&](std::function<void()>) { seen = QStringLiteral("spaces"); };
        CalendarMeetingUIData ui;
        ui.addPastMeetings({meetingOf(QStringLiteral("m1"))});
        shared.compose({{ui.pastMeetings, MeetingCardType::PAST}}, rig.api.clock.now());
        shared.swipeEnded(0, offset);
        QTRY_COMPARE_WITH_TIMEOUT(seen, flow, flow.isEmpty() ? 50 : 2000);
    }

    // The row follows the mouse with the action box as wide as the drag, springs back on
    // release and reports only drags beyond the threshold; taps still reach the content.
    void swipeContainerFollowsTheMouse_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("signal");
        QTest::newRow("161 right") << 161 << "swipeLeftBox" << "right";
        QTest::newRow("139 right") << 139 << "swipeLeftBox" << "";
        QTest::newRow("161 left") << -161 << "swipeRightBox" << "left";
    }
    void swipeContainerFollowsTheMouse()
    {
        QFETCH(int, dx);
        QFETCH(QString, box);
        QFETCH(QString, signal);
        KitEngine kit(QStringLiteral("swipe"));
        QQuickItem *row = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                     "SwipeContainer {\n"
                                     "  id: row; x: 0; y: 100; width: 480; height: 80\n"
                                     "  property string fired: ''\n"
                                     "  property int taps: 0\n"
                                     "  onRightSwipe: fired += 'right'\n"
                                     "  onLeftSwipe: fired += 'left'\n"
                                     "  Rectangle { width: 480; height: 80; color: 'white'\n"
                                     "    MouseArea { anchors.fill: parent; onClicked: row.taps++ } }\n"
                                     "}");
        QVERIFY2(row, qPrintable(kit.warnings()));
        QQuickWindow *window = kit.view();
        const QPoint start(240, 140);
        QTest::mouseClick(window, Qt::LeftButton, {}, start);
        QTRY_COMPARE(row->property("taps").toInt(), 1);

        QTest::mousePress(window, Qt::LeftButton, {}, start);
        const int steps = 8;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(window, start + QPoint(dx * i / steps, 0), 10);
        const double offset = row->property("offset").toDouble();
        QVERIFY2(qAbs(offset - dx) <= 1, qPrintable(QString::number(offset)));
        QQuickItem *shownBox = test::findItem(row, box);
        QVERIFY(shownBox && shownBox->isVisible());
        QCOMPARE(qRound(shownBox->width()), qAbs(qRound(offset)));
        QCOMPARE(test::findItem(row, QStringLiteral("swipeContent"))->x(), offset);
        const QString icon = dx > 0 ? QStringLiteral("swipeAddToSpaceIcon") : QStringLiteral("swipeDeleteIcon");
        QQuickItem *iconItem = test::findItem(row, icon);
        QVERIFY(iconItem);
        QTRY_COMPARE(iconItem->property("status").toInt(), 1); // Image.Ready

        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(dx, 0));
        QCOMPARE(row->property("offset").toDouble(), 0.0);
        QCOMPARE(row->property("fired").toString(), signal);
        QCOMPARE(row->property("taps").toInt(), 1);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Inside a vertical list a sideways drag still swipes the row under it, and a vertical drag
    // scrolls the list without swiping anything.
    void swipeInsideAList()
    {
        KitEngine kit(QStringLiteral("swipelist"));
        QQuickItem *list = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "ListView { id: list; width: 480; height: 600\n"
                                      "  property string fired: ''\n"
                                      "  model: 20\n"
                                      "  delegate: SwipeContainer { width: 480; height: 80\n"
                                      "    objectName: 'row_' + index\n"
                                      "    onRightSwipe: list.fired += 'right' + index\n"
                                      "    onLeftSwipe: list.fired += 'left' + index\n"
                                      "    Rectangle { width: 480; height: 78; color: 'white' } } }");
        QVERIFY2(list, qPrintable(kit.warnings()));
        QQuickWindow *window = kit.view();
        auto drag = [window](QPoint from, QPoint by) {
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            for (int i = 1; i <= 10; ++i)
                QTest::mouseMove(window, from + by * i / 10, 10);
            QTest::mouseRelease(window, Qt::LeftButton, {}, from + by, 10);
        };
        drag(QPoint(200, 120), QPoint(180, 0));
        QTRY_COMPARE(list->property("fired").toString(), QString("right1"));
        drag(QPoint(200, 400), QPoint(0, -250));
        QTRY_VERIFY(list->property("contentY").toDouble() > 100);
        QTest::qWait(50);
        QCOMPARE(list->property("fired").toString(), QString("right1"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // Delete leaves the list before the server answers and says so; when the server fails the
    // list says so too, in place of the success toast, and a reload brings the meeting back (for
    // the shared lists through the locally deleted set and the bus).
    void deleteIsOptimistic_data()
    {
        QTest::addColumn<MeetingListFlavour>("flavour");
        QTest::addColumn<bool>("serverFails");
        QTest::addColumn<QStringList>("expected");
        const QStringList gone{"confirm", "toast Meeting deleted successfully (gone)"};
        QTest::newRow("list body, server fails")
            << MeetingListFlavour::listBody << true
            << gone + QStringList{"toast instead Something went wrong (gone)", "refresh", "listed"};
        QTest::newRow("list body, server deletes") << MeetingListFlavour::listBody << false << gone;
        QTest::newRow("shared, server fails")
            << MeetingListFlavour::sharedState << true
            << QStringList{"confirm", "toast Meeting deleted successfully (gone)", "state changed",
                           "toast instead Something went wrong (gone)", "refresh event", "listed"};
        QTest::newRow("shared, server deletes")
            << MeetingListFlavour::sharedState << false
            << QStringList{"confirm", "toast Meeting deleted successfully (gone)", "state changed"};
    }
    void deleteIsOptimistic()
    {
        QFETCH(MeetingListFlavour, flavour);
        QFETCH(bool, serverFails);
        QFETCH(QStringList, expected);
        Rig rig(flavour);
        const QString id = firstRecentId(rig);
        QVERIFY(!id.isEmpty());
        rig.watched = id;
        if (serverFails)
            rig.api.service.on("DELETE", "/meetings/" + id, fake::Answer::failure(500, R"({"detail":"down"})"));
        test::await(rig.actions->runDelete(meetingOf(QStringLiteral(" ") + id + QStringLiteral(" "))));
        QTRY_COMPARE_WITH_TIMEOUT(rig.log, expected, 5000);
        QTest::qWait(50);
        QCOMPARE(rig.log, expected);
        QCOMPARE(rig.api.service.requestsTo("DELETE", "/meetings/" + id).size(), 1);
        QCOMPARE(rig.manager().locallyDeletedMeetingIds.contains(id),
                 flavour == MeetingListFlavour::sharedState && !serverFails);
        QCOMPARE(rig.listed.contains(id), serverFails);
    }

    // Nothing leaves when the user does not confirm, nor for a meeting whose id cannot be one
    // path segment (none, ".", ".."): that one is refused at once, never "deleted".
    void deleteNeedsConfirmationAndId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("no id") << "  ";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << " .. ";
    }
    void deleteNeedsConfirmationAndId()
    {
        QFETCH(QString, id);
        Rig rig(MeetingListFlavour::sharedState);
        rig.actions->dialogs().confirmDelete = [&rig] {
            rig.log << QStringLiteral("confirm");
            return answer(false);
        };
        test::await(rig.actions->runDelete(meetingOf(QStringLiteral("m1"))));
        rig.actions->dialogs().confirmDelete = [&rig] {
            rig.log << QStringLiteral("confirm");
            return answer(true);
        };
        test::await(rig.actions->runDelete(meetingOf(id)));
        QTest::qWait(50);
        QCOMPARE(rig.log, (QStringList{"confirm", "toast " + unusableIdMessage()}));
        QVERIFY(rig.manager().locallyDeletedMeetingIds.isEmpty());
        QCOMPARE(rig.api.service.requestsTo("DELETE", "/meetings/m1").size(), 0);
        for (const auto &request : rig.api.service.requests())
            QVERIFY2(request.method != "DELETE", qPrintable(request.path));
    }

    // Add to space: the spaces load when none are held, the choice is added, and the toast
    // tells the outcome (the shared lists under the loading overlay, with the answer's detail).
    void addToSpace_data()
    {
        QTest::addColumn<MeetingListFlavour>("flavour");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        const QStringList overlay{"overlay on", "overlay off"};
        QTest::newRow("shared, added") << MeetingListFlavour::sharedState << 0 << QByteArray()
                                       << overlay + QStringList{"toast Meeting added to space", "redraw"};
        QTest::newRow("shared, refused with detail")
            << MeetingListFlavour::sharedState << 409 << QByteArray(R"({"detail":"Meeting already in space"})")
            << overlay + QStringList{"toast Meeting already in space", "redraw"};
        QTest::newRow("shared, refused without detail")
            << MeetingListFlavour::sharedState << 500 << QByteArray(R"({"message":"x"})")
            << overlay + QStringList{"toast Something went wrong", "redraw"};
        QTest::newRow("list body, added") << MeetingListFlavour::listBody << 0 << QByteArray()
                                          << QStringList{"toast Meetings added to space"};
        QTest::newRow("list body, refused") << MeetingListFlavour::listBody << 500 << QByteArray("{}")
                                            << QStringList{"toast Something went wrong"};
    }
    void addToSpace()
    {
        QFETCH(MeetingListFlavour, flavour);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        Rig rig(flavour);
        const QString meetingId = firstRecentId(rig);
        const QString spaceId = QStringLiteral("demo-space-1");
        const bool shared = flavour == MeetingListFlavour::sharedState;
        const QString path = shared ? "/spaces/" + spaceId + "/meetings/" + meetingId : "/spaces/" + spaceId + "/meetings";
        if (status)
            rig.api.service.on("POST", path, fake::Answer::failure(status, body));
        SpacePtr chosen;
        rig.actions->dialogs().pickSpace = [&rig, &chosen, spaceId] {
            for (const SpacePtr &s : rig.manager().loadedSpaces)
                if (s->id == spaceId)
                    chosen = s;
            return ready(chosen);
        };
        auto meeting = meetingOf(meetingId);
        QVERIFY(rig.manager().loadedSpaces.isEmpty());
        rig.actions->addToSpace(meeting);
        QTRY_COMPARE_WITH_TIMEOUT(rig.log, expected, 5000);
        QVERIFY(chosen);
        QCOMPARE(rig.api.service.requestsTo("POST", path).size(), 1);
        const bool added = shared && status == 0;
        QCOMPARE(meeting->spaces.value_or(QList<SpacesRef>()).size(), added ? 1 : 0);
        if (shared)
            QCOMPARE(rig.api.service.requestsTo("GET", "/spaces/").size(), 1);
    }

    // On the full meetings page the add runs under the page's own overlay (tinted, the brand's
    // dots turning), never under the window's blocking layer; the overlay goes
    // when the answer comes, added or refused, and the dots stop with it.
    void addToSpaceOnTheMeetingsPageUsesItsOwnOverlay_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast");
        QTest::newRow("added") << 200 << QByteArray(R"({"success":true,"message":"Meeting added to space"})")
                               << "toast Meeting added to space";
        QTest::newRow("refused") << 409 << QByteArray(R"({"detail":"Meeting already in space"})")
                                 << "toast Meeting already in space";
    }
    void addToSpaceOnTheMeetingsPageUsesItsOwnOverlay()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, toast);
        Rig rig(MeetingListFlavour::sharedState);
        const QString meetingId = firstRecentId(rig);
        const QString spaceId = QStringLiteral("demo-space-1");
        const QString path = "/spaces/" + spaceId + "/meetings/" + meetingId;
        auto gate = std::make_shared<fake::AnswerGate>();
        fake::Answer held = fake::Answer::withBody(status, body);
        held.gate = gate;
        rig.api.service.on("POST", path, held);
        rig.actions->dialogs().pickSpace = [&rig, spaceId] {
            SpacePtr chosen;
            for (const SpacePtr &s : rig.manager().loadedSpaces)
                if (s->id == spaceId)
                    chosen = s;
            return ready(chosen);
        };

        // The page's view model, not started (no loads), and its screen in the rig's window.
        EventBus bus;
        RecordingSlots recordingSlots;
        ConnectivityMonitor monitor{[]() -> QCoro::Task<bool> { co_return true; }};
        ManualAppLifecycleSource lifecycle;
        MoreMeetingsViewModel page(MoreMeetingsDeps{rig.api.api(), rig.manager(), bus, rig.api.clock, recordingSlots,
                                                    monitor, lifecycle, {}},
                                   MoreMeetingsPorts{});
        // What every other list uses: the window's blocking layer.
        rig.actions->dialogs().loadingOverlay =
            MeetingListDialogs::of(rig.kit.engine(), AppRouter::of(rig.kit.engine())).loadingOverlay;
        page.useOwnLoadingOverlay(*rig.actions);
        QQuickItem *screen = rig.kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                            "MoreMeetingsScreen { width: 480; height: 900 }",
                                            {{"viewModel", QVariant::fromValue<QObject *>(&page)}});
        QVERIFY2(screen, qPrintable(rig.kit.warnings()));
        rig.kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.kit.view()));
        QQuickItem *overlay = rig.kit.find("moreMeetingsLoadingOverlay");
        QQuickItem *dots = rig.kit.find("moreMeetingsLoadingDots");
        QVERIFY(overlay && dots);
        QVERIFY(!overlay->isVisible());
        QCOMPARE(dots->property("running").toBool(), false);
        QSignalSpy backs(&page, &MoreMeetingsViewModel::loadingOverlayChanged);

        rig.actions->addToSpace(meetingOf(meetingId));
        QTRY_COMPARE_WITH_TIMEOUT(rig.api.service.requestsTo("POST", path).size(), 1, 5000);
        QVERIFY(page.loadingOverlay());
        QTRY_VERIFY(overlay->isVisible());
        QCOMPARE(ActivityIndicator::of(rig.kit.engine()).level(), 0);
        QCOMPARE(overlay->property("color").value<QColor>(), QColor("#77D0D2D8"));
        QCOMPARE(dots->property("size").toReal(), 50.0);
        QCOMPARE(dots->property("color").value<QColor>(), QColor("#6F5BF0"));
        QVERIFY(dots->property("running").toBool());
        // The page's background shows through the tint.
        QCOMPARE_NE(rig.kit.view()->grabWindow().pixelColor(240, 600), QColor("#FBF9F9"));
        QVERIFY(!rig.log.contains(toast));

        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(rig.log.contains(toast), 5000);
        QVERIFY(!page.loadingOverlay());
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(dots->property("running").toBool(), false);
        QCOMPARE(ActivityIndicator::of(rig.kit.engine()).level(), 0);
        QCOMPARE(backs.size(), 2);
        QVERIFY2(rig.kit.warnings().isEmpty(), qPrintable(rig.kit.warnings()));
    }

    // The card's spinner runs while the bot settings load and stops when they answer, also when
    // they fail; the join dialog follows only settings that arrived.
    void joinSettingsSpinnerStops_data()
    {
        QTest::addColumn<MeetingListFlavour>("flavour");
        QTest::addColumn<bool>("settingsFail");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("shared, settings read")
            << MeetingListFlavour::sharedState << false
            << QStringList{"redraw", "redraw", "join m1", "refresh event", "listed"};
        QTest::newRow("shared, settings failed") << MeetingListFlavour::sharedState << true << QStringList{"redraw", "redraw"};
        QTest::newRow("list body, settings read")
            << MeetingListFlavour::listBody << false << QStringList{"redraw", "redraw", "join m1", "refresh", "listed"};
        QTest::newRow("list body, settings failed") << MeetingListFlavour::listBody << true << QStringList{"redraw", "redraw"};
    }
    void joinSettingsSpinnerStops()
    {
        QFETCH(MeetingListFlavour, flavour);
        QFETCH(bool, settingsFail);
        QFETCH(QStringList, expected);
        Rig rig(flavour);
        if (settingsFail)
            rig.api.service.on("GET", "/meetings/settings/bot-scheduling", fake::Answer::failure(500));
        auto meeting = meetingOf(QStringLiteral("m1"));
        rig.actions->joinSettings(meeting);
        QVERIFY(meeting->isLoading);
        QCOMPARE(rig.log, QStringList{"redraw"});
        QTRY_VERIFY_WITH_TIMEOUT(!meeting->isLoading, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.log, expected, 5000);
        QCOMPARE(rig.api.service.requestsTo("GET", "/meetings/settings/bot-scheduling").size(), 1);
    }

    // A saved framing marks the record; the list body reloads, the shared lists redraw. No id,
    // no dialog.
    void frameMarksTheRecord_data()
    {
        QTest::addColumn<MeetingListFlavour>("flavour");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("list body, saved") << MeetingListFlavour::listBody << "m1" << true
                                          << QStringList{"frame m1", "refresh", "listed"};
        QTest::newRow("shared, saved") << MeetingListFlavour::sharedState << "m1" << true
                                       << QStringList{"frame m1", "redraw"};
        QTest::newRow("dismissed") << MeetingListFlavour::sharedState << "m1" << false << QStringList{"frame m1"};
        QTest::newRow("blank id") << MeetingListFlavour::listBody << " " << true << QStringList{};
    }
    void frameMarksTheRecord()
    {
        QFETCH(MeetingListFlavour, flavour);
        QFETCH(QString, id);
        QFETCH(bool, saved);
        QFETCH(QStringList, expected);
        Rig rig(flavour);
        rig.actions->dialogs().frame = [&rig, saved](CalendarMeetingPtr m) {
            rig.log << "frame " + m->id.value_or(QString());
            return answer(saved);
        };
        auto m = meetingOf(id);
        test::await(rig.actions->runFrame(m));
        QTRY_COMPARE(rig.log, expected);
        QCOMPARE(m->frameProvided, saved && !expected.isEmpty());
    }

    // The other card actions: prep opens the chat with a fresh session and the command; live
    // notes make the meeting current and open the live page; the attach sheet and rename need an id.
    void pagesAndIds()
    {
        Rig rig(MeetingListFlavour::sharedState);
        QVariantMap chat;
        rig.actions->dialogs().pushPage = [&](const QString &screen, const QVariantMap &args) {
            rig.log << "page " + screen;
            if (screen == QLatin1String("MirelChatScreen"))
                chat = args;
        };
        rig.actions->dialogs().rename = [&](QString title, QString id) {
            rig.log << "rename " + title + " " + id;
            return answer(false);
        };
        auto m = meetingOf(QStringLiteral("m1"));
        rig.actions->prep(m);
        rig.actions->viewLiveNotes(m);
        QCOMPARE(rig.manager().currentMeeting, m);
        rig.actions->attachFile(m);
        rig.actions->attachFile(meetingOf(QStringLiteral(" ")));
        test::await(rig.actions->runRename(meetingOf(QStringLiteral(""))));
        test::await(rig.actions->runRename(m));
        QTRY_COMPARE(rig.log, (QStringList{"page MirelChatScreen", "page LiveMeetingScreen", "attach m1",
                                           "rename Weekly sync m1", "refresh event", "listed"}));
        QCOMPARE(chat.value("initialQuery").toString(), QString("/prepare_meeting Weekly sync"));
        QCOMPARE(QUuid::fromString(chat.value("threadId").toString()).version(), QUuid::Random);
    }

    // The composed rows drawn by the row view: headers with the live dot, a live card that does
    // not swipe, a past card that swipes into the delete flow, and the "Show all" pill.
    void rowsDrawnAndWired()
    {
        Rig rig(MeetingListFlavour::sharedState);
        bool showAll = false;
        MeetingSharedStatePorts ports;
        ports.showAll = [&] { showAll = true; };
        MeetingSharedState shared(rig.kit.engine(), *rig.repository, ports);
        shared.actions().setDialogs(rig.actions->dialogs());
        QStringList asked;
        shared.actions().dialogs().confirmDelete = [&] {
            asked << QStringLiteral("confirm");
            return answer(false);
        };
        auto live = meetingOf(QStringLiteral("live-1"));
        live->meetingLink = QStringLiteral("https://meet.example/live");
        auto past = meetingOf(QStringLiteral("past-1"));
        past->startTime = QStringLiteral("2026-01-04T10:00:00Z");
        MeetingSection ongoing{MeetingListItem::header(ListItemType::RECENT_HEADER, QStringLiteral("Live")),
                               MeetingListItem::card(live)};
        CalendarMeetingUIData ui;
        ui.addPastMeetings({past});
        MeetingSection recent = ui.pastMeetings;
        recent << std::make_shared<const MeetingListItem>(MeetingListItem{ListItemType::SHOW_ALL, nullptr, {}});
        const QVariantList rows = shared.compose({{ongoing, MeetingCardType::ONGOING}, {recent, MeetingCardType::PAST}},
                                                 rig.api.clock.now());

        QQuickItem *list = rig.kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                          "Column { id: col; width: 448; x: 16; y: 0\n"
                                          "  property var rows: []\n"
                                          "  property QtObject shared\n"
                                          "  Repeater { model: col.rows\n"
                                          "    MeetingSharedRowView { required property var modelData\n"
                                          "      width: 448; row: modelData; shared: col.shared } } }",
                                          {{"rows", rows}, {"shared", QVariant::fromValue<QObject *>(&shared)}});
        QVERIFY2(list, qPrintable(rig.kit.warnings()));
        QQuickItem *dot = test::findItem(list, QStringLiteral("sharedLiveDot"));
        QVERIFY(dot && dot->isVisible());
        QVERIFY(test::findItem(list, QStringLiteral("sharedCard_0")));
        QVERIFY(!test::findItem(list, QStringLiteral("sharedSwipe_0")));
        QQuickItem *swipe = test::findItem(list, QStringLiteral("sharedSwipe_1"));
        QVERIFY(swipe);

        QQuickWindow *window = rig.kit.view();
        const QPoint start = centreOf(swipe);
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(window, start - QPoint(20 * i, 0), 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start - QPoint(160, 0));
        QTRY_COMPARE(asked, QStringList{"confirm"});

        QQuickItem *pill = test::findItem(list, QStringLiteral("sharedShowAll"));
        QVERIFY(pill);
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(pill));
        QTRY_VERIFY(showAll);
        QVERIFY2(rig.kit.warnings().isEmpty(), qPrintable(rig.kit.warnings()));
    }

    // The more button opens the card's options sheet; the chosen option runs the action the
    // card was given. A denied card opens nothing.
    void optionsSheetRunsTheAction_data()
    {
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("delete") << false << "delete" << QStringList{"confirm"};
        QTest::newRow("edit name") << false << "editName" << QStringList{"rename Weekly sync m1"};
        QTest::newRow("denied") << true << "" << QStringList{};
    }
    void optionsSheetRunsTheAction()
    {
        QFETCH(bool, denied);
        QFETCH(QString, option);
        QFETCH(QStringList, expected);
        Rig rig(MeetingListFlavour::sharedState);
        MeetingSharedState shared(rig.kit.engine(), *rig.repository, MeetingSharedStatePorts{});
        shared.actions().setDialogs(rig.actions->dialogs());
        QStringList asked;
        shared.actions().dialogs().confirmDelete = [&] {
            asked << QStringLiteral("confirm");
            return answer(false);
        };
        shared.actions().dialogs().rename = [&](QString title, QString id) {
            asked << "rename " + title + " " + id;
            return answer(false);
        };
        auto m = meetingOf(QStringLiteral("m1"));
        m->denied = denied;
        CalendarMeetingUIData ui;
        ui.addPastMeetings({m});
        shared.compose({{ui.pastMeetings, MeetingCardType::PAST}}, rig.api.clock.now());
        shared.openOptions(0);
        if (option.isEmpty()) {
            QTest::qWait(100);
            QVERIFY(!rig.kit.find(QStringLiteral("bottomSheetFrame")));
            QCOMPARE(asked, expected);
            return;
        }
        QVERIFY(settledFrame(rig.kit, QStringLiteral("bottomSheetFrame")));
        QQuickItem *tile = rig.kit.find(QStringLiteral("optionTile_") + option);
        QVERIFY2(tile, qPrintable(option));
        QTest::mouseClick(rig.kit.view(), Qt::LeftButton, {}, centreOf(tile));
        QTRY_COMPARE(asked, expected);
    }

    // The stand-in pages say which page they are and what they were opened with.
    void standInPagesLoad_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("heading");
        QTest::newRow("live notes") << "LiveMeetingScreen" << "Live notes";
    }
    void standInPagesLoad()
    {
        QFETCH(QString, screen);
        QFETCH(QString, heading);
        KitEngine kit(QStringLiteral("standin"));
        QVariantMap page{{"screen", screen}, {"arguments", QVariantMap{{"title", "<b>Sync</b>"}, {"meetingId", "m1"}}}};
        QQuickItem *loader = kit.create("Loader { width: 480; height: 900; property var page\n"
                                        "  Component.onCompleted: setSource('qrc:/Mirel/qml/pages/meetings/"
                                        "MeetingStandInPage.qml', {page: page}) }",
                                        {{"page", page}});
        QVERIFY2(loader, qPrintable(kit.warnings()));
        QTRY_VERIFY(kit.find(QStringLiteral("meetingStandInHeading")));
        QCOMPARE(kit.find(QStringLiteral("meetingStandInHeading"))->property("text").toString(), heading);
        QCOMPARE(kit.find(QStringLiteral("meetingStandInTitle"))->property("text").toString(), QString("<b>Sync</b>"));
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The rows of a section: headers get top spacing only after a row that is not a header.
    void createCardsSpacing_data()
    {
        QTest::addColumn<QStringList>("section"); // "H:<text>", "U" (coming up), "R" (recent, no text), "C", "S", "A"
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("day, card, day, card")
            << QStringList{"H:TODAY", "C", "H:YESTERDAY", "C"}
            << QStringList{"header TODAY 0", "card 12", "header YESTERDAY 12", "card 12"};
        QTest::newRow("headers back to back, defaults")
            << QStringList{"S", "U", "R", "C", "A"}
            << QStringList{"spacer 16", "header UPCOMING 12", "header RECENT 0", "card 12", "showAll Show all"};
        QTest::newRow("live label gets the dot") << QStringList{"H:Live"} << QStringList{"header LIVE 0 dot"};
    }
    void createCardsSpacing()
    {
        QFETCH(QStringList, section);
        QFETCH(QStringList, rows);
        MeetingSection items;
        for (const QString &s : section) {
            if (s.startsWith("H:"))
                items << MeetingListItem::header(ListItemType::RECENT_HEADER, s.mid(2));
            else if (s == "U")
                items << MeetingListItem::header(ListItemType::COMING_UP_HEADER, QString());
            else if (s == "R")
                items << std::make_shared<const MeetingListItem>(MeetingListItem{ListItemType::RECENT_HEADER, nullptr, {}});
            else if (s == "C")
                items << MeetingListItem::card(meetingOf("m"));
            else if (s == "S")
                items << std::make_shared<const MeetingListItem>(MeetingListItem{ListItemType::SPACER, nullptr, {}});
            else
                items << std::make_shared<const MeetingListItem>(MeetingListItem{ListItemType::SHOW_ALL, nullptr, {}});
        }
        QStringList out;
        for (const MeetingSharedRow &r : createCards(items, MeetingCardType::PAST)) {
            switch (r.kind) {
            case MeetingSharedRowKind::spacer:
                out << QStringLiteral("spacer %1").arg(r.height);
                break;
            case MeetingSharedRowKind::header:
                out << QStringLiteral("header %1 %2%3").arg(r.header.label).arg(r.header.topPadding)
                           .arg(r.header.liveDot ? " dot" : "");
                break;
            case MeetingSharedRowKind::card:
                out << QStringLiteral("card %1").arg(r.bottomGap);
                break;
            case MeetingSharedRowKind::showAll:
                out << QStringLiteral("showAll Show all");
                break;
            }
        }
        QCOMPARE(out, rows);
    }

    // Which card a meeting gets: past rows and link-less meetings swipe with fewer actions and
    // go inert while denied; the rest get every action of their variant.
    void tileChoice_data()
    {
        QTest::addColumn<MeetingCardType>("type");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("swipeable");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("liveNotesAndPrep");
        const QString link = QStringLiteral("https://meet.example/a");
        QTest::newRow("ongoing with a link") << MeetingCardType::ONGOING << link << false << "live" << false << 1.0 << true;
        QTest::newRow("upcoming with a link") << MeetingCardType::UPCOMING << link << true << "upNext" << false << 1.0 << true;
        QTest::newRow("past with a link") << MeetingCardType::PAST << link << false << "recent" << true << 1.0 << false;
        QTest::newRow("recent, blank link, denied") << MeetingCardType::RECENT << " " << true << "recent" << true << 0.5 << false;
    }
    void tileChoice()
    {
        QFETCH(MeetingCardType, type);
        QFETCH(QString, link);
        QFETCH(bool, denied);
        QFETCH(QString, variant);
        QFETCH(bool, swipeable);
        QFETCH(double, opacity);
        QFETCH(bool, liveNotesAndPrep);
        auto m = meetingOf("m");
        m->meetingLink = link;
        m->denied = denied;
        const MeetingTile tile = meetingTileFor(*m, type);
        const QString variantName = tile.variant == MeetingsPageCardVariant::live
            ? "live" : tile.variant == MeetingsPageCardVariant::upNext ? "upNext" : "recent";
        QCOMPARE(variantName, variant);
        QCOMPARE(tile.swipeable, swipeable);
        QCOMPARE(tile.opacity, opacity);
        QCOMPARE(tile.inert, swipeable && denied);
        QCOMPARE(tile.actions.testFlag(MeetingCardAction::viewLiveNotes), liveNotesAndPrep);
        QCOMPARE(tile.actions.testFlag(MeetingCardAction::prep), liveNotesAndPrep);
        QCOMPARE(tile.actions.testFlag(MeetingCardAction::attendWithMirel), liveNotesAndPrep);
        QVERIFY(tile.actions.testFlag(MeetingCardAction::deleteMeeting));
        QVERIFY(!tile.actions.testFlag(MeetingCardAction::joinMeeting));
    }
};

QTEST_MAIN(MeetingSharedStateTest)
#include "test_meeting_shared_state.moc"

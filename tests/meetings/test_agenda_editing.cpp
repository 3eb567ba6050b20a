// Editing the live meeting's agenda over the fake service: items from either form are added to
// the held agenda and sent whole, a refused edit puts the previous item back, the form's checks,
// owner gating, the agenda tab with its forms offscreen, and typing into the AI form opened from
// the live page.
#include "data/services/meetings_manager.h"
#include "presentation/meetings/live/agenda_editing.h"
#include "presentation/meetings/live/live_screens.h"
#include "presentation/ui_kit/feedback/activity_indicator.h"
#include "presentation/ui_kit/overlay_host.h"
#include "recording/recording_rig.h"
#include "support/kit_harness.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QtTest>
#include <optional>

using namespace mirel;

namespace {

constexpr const char *kMeeting = "agenda-1";
const QString kPath = QStringLiteral("/meetings/agenda-1");

Agenda item(const QString &title, qint64 minutes, const QString &why = {}, const QString &owner = {})
{
    Agenda a;
    a.title = title;
    a.time = minutes;
    a.whyItMatters = why.isEmpty() ? title : why;
    a.leadOwner = owner;
    return a;
}

QStringList titles(const QList<Agenda> &list)
{
    QStringList out;
    for (const Agenda &a : list)
        out << a.title;
    return out;
}

// The meeting "agenda-1" (owned by me@example.com unless `owner` says otherwise) with three
// items, and an agenda route that stores what it is sent unless `refuse` holds.
struct AgendaRig {
    test::RecordingRig rig;
    MeetingsManager meetings{[] {
        UserDo u;
        u.email = QStringLiteral("me@example.com");
        return std::optional<UserDo>(u);
    }};
    QList<Agenda> stored = {item("Intro", 5), item("Plan", 20, "Agree the plan"), item("Risks", 10)};
    int refuse = 0;        // a status other than 0 refuses the store with it
    bool notAnAgenda = false;
    int delayMs = 0;
    int loading = 0;
    QList<QPair<QString, QStringList>> cached;   // (meeting id, titles) mirrored into the cache
    QList<AddAgendaForm *> manualForms;
    QList<AddAgendaAiForm *> aiForms;
    QList<QStringList> ownerSheets;
    QString pick;   // what the owner sheet answers
    int closes = 0;

    explicit AgendaRig(const QString &owner = QStringLiteral("me@example.com"))
    {
        auto meeting = std::make_shared<CalendarMeetingDo>();
        meeting->id = QString::fromLatin1(kMeeting);
        meeting->owner = owner;
        meeting->attendees = QStringList{"ana@example.com", "bo@example.com"};
        meetings.currentMeeting = meeting;
        rig.service.setRouter([this](const fake::RecordedRequest &r) -> std::optional<fake::Answer> {
            if (r.path != kPath)
                return std::nullopt;
            fake::Answer a = fake::Answer::json("{}");
            if (r.method == "GET") {
                a = fake::Answer::json(QByteArray::fromStdString(MeetingAgenda{stored}.toJson().dump()));
            } else if (refuse) {
                a = fake::Answer::failure(refuse);
            } else if (notAnAgenda) {
                a = fake::Answer::json(R"({"detail":"saved later"})");
            } else {
                stored = MeetingAgenda::fromJson(Json::parse(r.body.toStdString())).agenda;
                a = fake::Answer::json(r.body);
            }
            a.delay = std::chrono::milliseconds(delayMs);
            return a;
        });
    }
    ApiContext api() { return ApiContext{rig.rest.get(), nullptr, &rig.clock, rig.context.uncaught}; }
    // The live calendar screen's dependencies over this rig: its agenda ports unless given.
    LiveScreenModel::Deps calendarDeps(std::optional<AgendaPorts> agenda = std::nullopt)
    {
        LiveScreenModel::Deps deps;
        deps.bus = &bus;
        deps.api = api();
        deps.meetings = &meetings;
        deps.agenda = agenda ? std::move(*agenda) : ports();
        return deps;
    }
    EventBus bus;
    AgendaPorts ports()
    {
        AgendaPorts p;
        p.showLoading = [this] { ++loading; };
        p.hideLoading = [this] { --loading; };
        p.storeAgenda = [this](std::optional<QString> id, QList<Agenda> list) { cached << qMakePair(id.value_or(QStringLiteral("-")), titles(list)); };
        p.openManualSheet = [this](AddAgendaForm *f) {
            f->setParent(&rig.service);
            f->setCloseHook([this] { ++closes; });
            manualForms << f;
        };
        p.openAiSheet = [this](AddAgendaAiForm *f) {
            f->setParent(&rig.service);
            f->setCloseHook([this] { ++closes; });
            aiForms << f;
        };
        p.chooseOwner = [this](QStringList names, std::function<void(QString)> chosen) {
            ownerSheets << names;
            if (!pick.isEmpty())
                chosen(pick);
        };
        return p;
    }
    QList<QList<Agenda>> sent() const
    {
        QList<QList<Agenda>> out;
        for (const fake::RecordedRequest &r : rig.service.requestsTo("PUT", kPath))
            out << MeetingAgenda::fromJson(Json::parse(r.body.toStdString())).agenda;
        return out;
    }
    std::unique_ptr<LiveAgendaTab> tab()
    {
        auto t = std::make_unique<LiveAgendaTab>(api(), meetings, nullptr, ports());
        if (!QTest::qWaitFor([&] { return !t->loading(); }, 5000))
            qFatal("the agenda did not load");
        return t;
    }
};

// Waits until `item` keeps its place in the window for 100 ms (what is above it laid out).
bool staysPut(QQuickItem *item)
{
    QPointF last = item->mapToScene(QPointF());
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(100);
        const QPointF now = item->mapToScene(QPointF());
        if (now == last)
            return true;
        last = now;
    }
    return false;
}

} // namespace

class TestAgendaEditing : public QObject {
    Q_OBJECT
private slots:
    // Three held items and one new one send four; the agenda and the cache change only once the
    // service stored them. A failed generation still ends in the list the owner already had.
    void addedItemsAreSentWithTheHeldAgenda_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("generateStatus");
        QTest::addColumn<int>("storeStatus");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("after");
        const QStringList held{"Intro", "Plan", "Risks"};
        const QStringList withNew = held + QStringList{"Wrap up"};
        const QStringList withAi = held + QStringList{"Goals", "Demo"};
        QTest::newRow("manual") << int(AgendaType::manual) << 0 << 0 << withNew << withNew;
        QTest::newRow("manual, store refused") << int(AgendaType::manual) << 0 << 500 << withNew << held;
        QTest::newRow("ai") << int(AgendaType::ai) << 200 << 0 << withAi << withAi;
        QTest::newRow("ai, generation failed") << int(AgendaType::ai) << 503 << 0 << held << held;
        QTest::newRow("ai, answer not an agenda") << int(AgendaType::ai) << -1 << 0 << held << held;
    }
    void addedItemsAreSentWithTheHeldAgenda()
    {
        QFETCH(int, type);
        QFETCH(int, generateStatus);
        QFETCH(int, storeStatus);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, after);
        AgendaRig r;
        r.rig.service.on("POST", kPath + "/generate-agenda",
                         generateStatus < 0 ? fake::Answer::json(R"({"items":[]})")
                         : generateStatus == 200
                             ? fake::Answer::json(R"({"agenda":[{"title":"Goals","time":5,"discussion_prompts":[]},)"
                                                  R"({"title":"Demo","time":10,"discussion_prompts":[]}]})")
                             : fake::Answer::failure(generateStatus));
        auto tab = r.tab();
        QCOMPARE(titles(r.meetings.currentMeetingAgenda), (QStringList{"Intro", "Plan", "Risks"}));
        r.refuse = storeStatus;
        tab->addAgenda(type);
        if (type == int(AgendaType::manual)) {
            QCOMPARE(r.manualForms.size(), 1);
            AddAgendaForm *form = r.manualForms.first();
            QCOMPARE(form->heading(), QStringLiteral("New agenda item"));
            QVERIFY(!form->showTitleField());
            form->setWhyItMatters(QStringLiteral("Wrap up"));
            form->setMinutes(QStringLiteral("15"));
            form->done();
        } else {
            QCOMPARE(r.aiForms.size(), 1);
            AddAgendaAiForm *form = r.aiForms.first();
            form->setText(QStringLiteral("Quarterly review with the team"));
            form->send();
            QVERIFY(form->generating());
            QTRY_VERIFY(!form->generating());
            const auto asked = r.rig.service.requestsTo("POST", kPath + "/generate-agenda");
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().body, QByteArray(R"({"agenda":"Quarterly review with the team"})"));
        }
        QCOMPARE(r.closes, 1);
        QTRY_COMPARE(r.sent().size(), 1);
        QTRY_COMPARE(r.loading, 0);
        QCOMPARE(titles(r.sent().first()), sent);
        QCOMPARE(titles(r.meetings.currentMeetingAgenda), after);
        const bool stored = storeStatus == 0;
        QCOMPARE(r.cached.size(), stored ? 1 : 0);
        if (stored)
            QCOMPARE(r.cached.first(), qMakePair(QString::fromLatin1(kMeeting), after));
        QCOMPARE(tab->listModel().rows().size(), after.size());
        if (type == int(AgendaType::manual) && stored) {
            // A new item carries its text as both title and why-it-matters: no second line.
            const Agenda added = r.sent().first().last();
            QCOMPARE(added.whyItMatters.value_or(QString()), QStringLiteral("Wrap up"));
            QCOMPARE(added.time, std::optional<qint64>(15));
            QCOMPARE(added.leadOwner.value_or(QStringLiteral("-")), QString());
            QCOMPARE(tab->listModel().rows().last().toMap().value("why").toString(), QString());
        }
    }

    // An edit shows at once; a refusal (an error or an answer that is not an agenda) puts the
    // previous item back. A delete removes the item only once the service stored the shorter list.
    void editAndDelete_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<int>("refuse");
        QTest::addColumn<bool>("notAnAgenda");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("cachedTimes");
        QTest::newRow("edit stored") << false << 0 << false << QStringList{"Intro", "Plan B", "Risks"} << 1;
        QTest::newRow("edit refused") << false << 500 << false << QStringList{"Intro", "Plan", "Risks"} << 0;
        QTest::newRow("edit answered oddly") << false << 0 << true << QStringList{"Intro", "Plan", "Risks"} << 0;
        QTest::newRow("delete stored") << true << 0 << false << QStringList{"Intro", "Risks"} << 1;
        QTest::newRow("delete refused") << true << 403 << false << QStringList{"Intro", "Plan", "Risks"} << 0;
    }
    void editAndDelete()
    {
        QFETCH(bool, remove);
        QFETCH(int, refuse);
        QFETCH(bool, notAnAgenda);
        QFETCH(QStringList, after);
        QFETCH(int, cachedTimes);
        AgendaRig r;
        auto tab = r.tab();
        r.refuse = refuse;
        r.notAnAgenda = notAnAgenda;
        r.delayMs = 100;
        r.pick = QStringLiteral("bo@example.com");
        AgendaListModel &list = tab->listModel();
        list.tapItem(1);
        QCOMPARE(r.manualForms.size(), 1);
        AddAgendaForm *form = r.manualForms.first();
        QCOMPARE(form->heading(), QStringLiteral("Edit agenda item"));
        QVERIFY(form->showTitleField());   // "Plan" differs from "Agree the plan"
        QCOMPARE(form->minutes(), QStringLiteral("20"));
        if (remove) {
            form->remove();
        } else {
            form->setTitle(QStringLiteral("Plan B"));
            form->chooseOwner();
            QCOMPARE(r.ownerSheets, (QList<QStringList>{{"ana@example.com", "bo@example.com"}}));
            form->done();
            QCOMPARE(titles(r.meetings.currentMeetingAgenda), (QStringList{"Intro", "Plan B", "Risks"}));
            QCOMPARE(list.rows().at(1).toMap().value("initial").toString(), QStringLiteral("B"));
        }
        QCOMPARE(r.loading, 1);
        QTRY_COMPARE(r.loading, 0);
        QCOMPARE(titles(r.meetings.currentMeetingAgenda), after);
        QCOMPARE(r.cached.size(), cachedTimes);
        QCOMPARE(r.rig.uncaught.size(), notAnAgenda ? 1 : 0);   // the odd answer is still reported
        const QStringList sent = titles(r.sent().first());
        QCOMPARE(sent, (remove ? QStringList{"Intro", "Risks"} : QStringList{"Intro", "Plan B", "Risks"}));
        if (!remove && !refuse && !notAnAgenda)
            QCOMPARE(r.stored.at(1).leadOwner.value_or(QString()), QStringLiteral("bo@example.com"));
    }

    // The minutes must be a whole number; a shown title must not be empty. A failed check stops
    // both "Done" and "Delete".
    void formChecks_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("titleError");
        QTest::addColumn<QString>("minutesError");
        const QString duration = AddAgendaForm::kEnterDuration;
        const QString text = AddAgendaForm::kEnterText;
        QTest::newRow("whole") << "Plan" << "15" << "" << "";
        QTest::newRow("blanks around") << "Plan" << " 7 " << "" << "";
        QTest::newRow("zero") << "Plan" << "0" << "" << "";
        QTest::newRow("empty minutes") << "Plan" << "" << "" << duration;
        QTest::newRow("fraction") << "Plan" << "1.5" << "" << duration;
        QTest::newRow("letters") << "Plan" << "abc" << "" << duration;
        QTest::newRow("negative") << "Plan" << "-3" << "" << duration;
        QTest::newRow("too long") << "Plan" << "99999999999999999999" << "" << duration;
        QTest::newRow("empty title") << "" << "15" << text << "";
    }
    void formChecks()
    {
        QFETCH(QString, title);
        QFETCH(QString, minutes);
        QFETCH(QString, titleError);
        QFETCH(QString, minutesError);
        const bool passes = titleError.isEmpty() && minutesError.isEmpty();
        for (const bool remove : {false, true}) {
            QList<Agenda> updated, deleted;
            int closes = 0;
            AddAgendaForm::Hooks hooks;
            hooks.updated = [&](Agenda a) { updated << a; };
            hooks.deleted = [&](Agenda a) { deleted << a; };
            hooks.close = [&] { ++closes; };
            AddAgendaForm form(item("Plan", 20, "Agree the plan"), {}, hooks);
            form.setTitle(title);
            form.setMinutes(minutes);
            remove ? form.remove() : form.done();
            QCOMPARE(form.titleError(), titleError);
            QCOMPARE(form.minutesError(), minutesError);
            QCOMPARE(closes, passes ? 1 : 0);
            QCOMPARE(updated.size(), !remove && passes ? 1 : 0);
            QCOMPARE(deleted.size(), remove && passes ? 1 : 0);
            if (!remove && passes)
                QCOMPARE(updated.first().time, parseAgendaMinutes(minutes));
            if (remove && passes)
                QCOMPARE(deleted.first().title, QStringLiteral("Plan"));   // the item as it was
        }
    }

    // Only the owner reaches a form: the header row, the regenerate row and the items do nothing
    // for a viewer; the no-agenda notice offers its buttons to the owner alone.
    void onlyTheOwnerOpensForms_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("isOwner");
        QTest::newRow("owner") << "me@example.com" << true;
        QTest::newRow("viewer") << "boss@example.com" << false;
        QTest::newRow("no owner") << "" << false;
    }
    void onlyTheOwnerOpensForms()
    {
        QFETCH(QString, owner);
        QFETCH(bool, isOwner);
        AgendaRig r(owner);
        auto tab = r.tab();
        AgendaListModel &list = tab->listModel();
        QCOMPARE(list.isOwner(), isOwner);
        QCOMPARE(tab->isOwner(), isOwner);
        list.tapHeader();
        list.tapRegenerate();
        list.tapItem(0);
        QCOMPARE(r.manualForms.size(), isOwner ? 2 : 0);
        QCOMPARE(r.aiForms.size(), isOwner ? 1 : 0);
        if (isOwner) {
            QVERIFY(!r.manualForms[0]->editing());
            QVERIFY(r.manualForms[1]->editing());
            QVERIFY(!r.manualForms[1]->showTitleField());   // "Intro" repeats its why-it-matters
        }
        QCOMPARE(r.sent().size(), 0);
    }

    // The AI form: no request without text, one at a time, and the clear icon empties the field.
    void aiFormText()
    {
        AgendaRig r;
        fake::Answer slow = fake::Answer::json(R"({"agenda":[]})");
        slow.delay = std::chrono::milliseconds(100);
        r.rig.service.on("POST", kPath + "/generate-agenda", slow);
        QList<QList<Agenda>> generated;
        AddAgendaAiForm form(r.api(), QString::fromLatin1(kMeeting), {[&](QList<Agenda> l) { generated << l; }, {}});
        form.send();
        QCOMPARE(form.textError(), QStringLiteral("Please enter some text"));
        form.setText(QStringLiteral("x"));
        QVERIFY(form.hasText());
        QCOMPARE(form.textError(), QString());
        form.clear();
        QVERIFY(!form.hasText());
        form.setText(QStringLiteral("Weekly sync"));
        form.send();
        form.send();
        QTRY_COMPARE(generated.size(), 1);
        QCOMPARE(r.rig.service.requestsTo("POST", kPath + "/generate-agenda").size(), 1);
    }

    // The app's ports: a form opens in the engine's sheet and goes with it once done; the loading
    // layer follows showLoading and hideLoading.
    void appSheets()
    {
        test::KitEngine kit(QStringLiteral("agendaSheets"));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        const AgendaPorts ports = appAgendaPorts(kit.engine());
        QList<Agenda> updated;
        AddAgendaForm::Hooks hooks;
        hooks.updated = [&](Agenda a) { updated << a; };
        QPointer<AddAgendaForm> form = new AddAgendaForm(item("Plan", 20, "Agree the plan"), {}, hooks);
        ports.openManualSheet(form);
        QTRY_VERIFY(kit.find("agendaDoneButton"));
        QCOMPARE(kit.find("agendaFormHeading")->property("text").toString(), QStringLiteral("Edit agenda item"));
        form->done();
        QCOMPARE(updated.size(), 1);
        QTRY_VERIFY(!form);
        QTRY_VERIFY(!kit.find("agendaDoneButton"));
        ports.showLoading();
        QCOMPARE(ActivityIndicator::of(kit.engine()).level(), 1);
        ports.hideLoading();
        QCOMPARE(ActivityIndicator::of(kit.engine()).level(), 0);
        QCOMPARE(kit.warnings(), QString());
    }

    // "Regenerate with AI" on the live page opens the AI form in the engine's sheet with its field
    // taking the keys: the typed text (spaces included) lands in the field, not in the page under
    // the sheet, one sheet stays open, and the send arrow asks the service with that text.
    void aiFormTakesTheTyping()
    {
        AgendaRig r;
        r.rig.service.on("POST", kPath + "/generate-agenda",
                         fake::Answer::json(R"({"agenda":[{"title":"Kick-off","time":5}]})"));
        test::KitEngine kit(QStringLiteral("agendaAiTyping"), QSize(480, 900));
        AgendaPorts agenda = appAgendaPorts(kit.engine());
        agenda.storeAgenda = [](std::optional<QString>, QList<Agenda>) {};
        LiveScreenModel model(LiveScreenModel::Kind::calendar, r.calendarDeps(std::move(agenda)));
        QTRY_VERIFY(!model.agendaTab()->loading());
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "LiveCalendarPage { anchors.fill: parent; tabIndex: 1 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&model)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        QTRY_VERIFY(kit.find("agendaRegenerateRow") && kit.find("agendaRegenerateRow")->isVisible());
        QQuickItem *regenerate = kit.find("agendaRegenerateRow")->childItems().value(0);
        QVERIFY(regenerate);
        QVERIFY(staysPut(regenerate));   // the card above the list has its height
        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(regenerate));
        QTRY_VERIFY(kit.find("agendaAiField"));
        QTest::qWait(300);   // the sheet has slid in

        for (const char c : std::string("Weekly sync of the team"))
            QTest::keyClick(kit.view(), c);
        QCOMPARE(kit.find("agendaAiField")->property("text").toString(), QStringLiteral("Weekly sync of the team"));
        QCOMPARE(OverlayHost::of(kit.engine()).entries().size(), 1);

        QTest::mouseClick(kit.view(), Qt::LeftButton, {}, test::centreOf(kit.find("agendaAiSend")));
        QTRY_COMPARE(r.rig.service.requestsTo("POST", kPath + "/generate-agenda").size(), 1);
        const Json sent = Json::parse(r.rig.service.requestsTo("POST", kPath + "/generate-agenda").first().body.toStdString());
        QCOMPARE(QString::fromStdString(sent.value("agenda", std::string())), QStringLiteral("Weekly sync of the team"));
        QTRY_VERIFY(OverlayHost::of(kit.engine()).entries().isEmpty());
        QCOMPARE(kit.warnings(), QString());
    }

    // The live calendar's segments are the kit's segmented bar: 40 high, full width less 20 a
    // side, 10 under the app bar, the brand pill under the wave; "Tracker" reads white and
    // medium where the pill covers it. The pill dragged onto "Tracker" and let go selects it
    // and springs to it.
    void liveCalendarSegmentsAreTheKitsBar()
    {
        AgendaRig r;
        LiveScreenModel model(LiveScreenModel::Kind::calendar, r.calendarDeps());
        test::KitEngine kit(QStringLiteral("liveSegments"), QSize(480, 700));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "LiveCalendarPage { width: 480; height: 700 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&model)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        kit.view()->grabWindow(); // laid out
        QQuickItem *bar = kit.find("liveCalendarTabs");
        QVERIFY(bar);
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        QCOMPARE(barRect.height(), 40.0);
        QCOMPARE(barRect.left(), 20.0);
        QCOMPARE(barRect.width(), 440.0);
        QQuickItem *pill = kit.find("segmentPill");
        QCOMPARE(pill->property("color").value<QColor>(), QColor("#6F5BF0"));
        QCOMPARE(pill->x(), 0.0);
        QVERIFY(kit.find("segmentIcon_0")->isVisible());
        QCOMPARE(kit.find("segmentWhiteLabel_1")->property("font").value<QFont>().weight(), QFont::Medium);
        QCOMPARE(kit.find("segmentLabel_1")->property("text").toString(), QStringLiteral("Tracker"));
        QCOMPARE(page->property("tabIndex").toInt(), 0);

        const QPoint from = pill->mapToScene(QPointF(pill->width() / 2, pill->height() / 2)).toPoint();
        QTest::mousePress(kit.view(), Qt::LeftButton, {}, from);
        // A segment's width of pointer travel moves the pill half a bar: 400 pt take it past the
        // middle of "Tracker".
        for (int dx = 40; dx <= 400; dx += 40)
            QTest::mouseMove(kit.view(), from + QPoint(dx, 0), 10);
        QCOMPARE(bar->property("currentIndex").toInt(), 1);
        QTest::mouseRelease(kit.view(), Qt::LeftButton, {}, from + QPoint(400, 0), 10);
        QTRY_COMPARE(page->property("tabIndex").toInt(), 1);
        QTRY_VERIFY(kit.find("liveAgendaTab")->isVisible());
        QTRY_COMPARE(pill->x(), 220.0);
        QCOMPARE(kit.warnings(), QString());
    }

    // Scrolled down a long agenda, an item deleted: the list stays where it was and the items
    // above the deleted one are the same items.
    void deletionKeepsThePlace()
    {
        AgendaRig r;
        r.stored.clear();
        for (int i = 0; i < 20; ++i)
            r.stored << item(QStringLiteral("Item %1").arg(i), 5, QStringLiteral("Why %1").arg(i), QStringLiteral("zed"));
        LiveScreenModel model(LiveScreenModel::Kind::calendar, r.calendarDeps());
        QTRY_VERIFY(!model.agendaTab()->loading());
        test::KitEngine kit(QStringLiteral("agendaPlace"), QSize(480, 700));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "LiveCalendarPage { width: 480; height: 700; tabIndex: 1 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&model)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        QTRY_VERIFY(kit.find("agendaItem19"));
        kit.view()->grabWindow(); // laid out
        QQuickItem *list = kit.find("agendaItem0");
        while (list && !list->inherits("QQuickFlickable"))
            list = list->parentItem();
        QVERIFY(list);
        QQuickItem *tenth = kit.find("agendaItem10");
        list->setProperty("contentY", tenth->mapToItem(list->property("contentItem").value<QQuickItem *>(), QPointF()).y());
        const qreal place = list->property("contentY").toReal();
        QVERIFY(place > 300);
        const QPointer<QQuickItem> kept(tenth);

        model.agendaTab()->listModel().deleteAgenda(12);
        QTRY_COMPARE(r.meetings.currentMeetingAgenda.size(), 19);
        QTRY_VERIFY(!kit.find("agendaItem19"));
        QCOMPARE(list->property("contentY").toReal(), place);
        QVERIFY(kept);
        QCOMPARE(kit.find("agendaItem10"), kept.data());
        QCOMPARE(kit.find("agendaTitle12")->property("text").toString(), QStringLiteral("Item 13"));
        QCOMPARE(kit.warnings(), QString());
    }

    // The agenda tab of the live calendar page and both forms offscreen, without QML warnings:
    // the notice (with its buttons for the owner only) for an empty agenda, else the list.
    void offscreen_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("emptyAgenda");
        QTest::newRow("owner, list") << "me@example.com" << false;
        QTest::newRow("owner, no agenda") << "me@example.com" << true;
        QTest::newRow("viewer, no agenda") << "boss@example.com" << true;
        QTest::newRow("viewer, list") << "boss@example.com" << false;
    }
    void offscreen()
    {
        QFETCH(QString, owner);
        QFETCH(bool, emptyAgenda);
        AgendaRig r(owner);
        r.stored = emptyAgenda ? QList<Agenda>{}
                               : QList<Agenda>{item("Intro", 5, {}, "zed"), item("Plan", 20, "Agree the plan")};
        LiveScreenModel model(LiveScreenModel::Kind::calendar, r.calendarDeps());
        QTRY_VERIFY(!model.agendaTab()->loading());
        test::KitEngine kit(QStringLiteral("agendaTab"));
        QQuickItem *page = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                      "LiveCalendarPage { width: 480; height: 900; tabIndex: 1 }",
                                      {{"viewModel", QVariant::fromValue<QObject *>(&model)}});
        QVERIFY2(page, qPrintable(kit.warnings()));
        kit.view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        const bool isOwner = owner == QStringLiteral("me@example.com");
        if (emptyAgenda) {
            QTRY_VERIFY(kit.find("noAgendaInfo") && kit.find("noAgendaInfo")->isVisible());
            QCOMPARE(kit.find("noAgendaButtons")->isVisible(), isOwner);
        } else {
            QTRY_VERIFY(kit.find("agendaItem1"));
            QCOMPARE(kit.find("agendaAddIcon")->isVisible(), isOwner);
            QCOMPARE(kit.find("agendaRegenerateRow") != nullptr && kit.find("agendaRegenerateRow")->isVisible(), isOwner);
            QCOMPARE(kit.find("agendaOwnerInitial0")->property("text").toString(), QStringLiteral("Z"));
            QVERIFY(!kit.find("agendaWhy0")->isVisible());
            QVERIFY(kit.find("agendaWhy1")->isVisible());
        }
        kit.view()->grabWindow();
        QCOMPARE(kit.warnings(), QString());

        if (!isOwner || emptyAgenda)
            return;
        // The forms in the kit's sheet frame.
        model.agendaTab()->listModel().tapItem(1);
        model.agendaTab()->addAgenda(int(AgendaType::ai));
        QCOMPARE(r.manualForms.size(), 1);
        QCOMPARE(r.aiForms.size(), 1);
        QQuickItem *manual = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                        "AddAgendaForm { width: 480 }",
                                        {{"model", QVariant::fromValue<QObject *>(r.manualForms.first())}});
        QVERIFY2(manual, qPrintable(kit.warnings()));
        QQuickItem *ai = kit.create("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                    "AddAgendaAiForm { width: 480 }",
                                    {{"model", QVariant::fromValue<QObject *>(r.aiForms.first())}});
        QVERIFY2(ai, qPrintable(kit.warnings()));
        QTest::qWait(100);
        QVERIFY(kit.find("agendaTitleField")->isVisible());
        QVERIFY(kit.find("agendaDeleteButton")->isVisible());
        r.manualForms.first()->setMinutes(QStringLiteral("1.5"));
        r.manualForms.first()->done();
        QTRY_COMPARE(kit.find("agendaMinutesError")->property("text").toString(), QStringLiteral("Please enter duration"));
        QCOMPARE(kit.find("agendaMinutesField")->property("text").toString(), QStringLiteral("1.5"));
        // Typing reaches the form: the whole number passes the check.
        QQuickItem *minutesField = kit.find("agendaMinutesField");
        minutesField->forceActiveFocus();
        QMetaObject::invokeMethod(minutesField, "selectAll");
        QTest::keyClick(kit.view(), Qt::Key_1);
        QTest::keyClick(kit.view(), Qt::Key_2);
        QCOMPARE(r.manualForms.first()->minutes(), QStringLiteral("12"));
        QVERIFY(r.manualForms.first()->validate());
        QCOMPARE(kit.find("agendaAiSend")->property("opacity").toDouble(), 0.4);
        kit.view()->grabWindow();
        QCOMPARE(kit.warnings(), QString());
    }
};

QTEST_MAIN(TestAgendaEditing)
#include "test_agenda_editing.moc"

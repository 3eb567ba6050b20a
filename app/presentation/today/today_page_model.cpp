/*
 * Turns the dashboard's data into rows for QML and carries out the user's actions on them through
 * ports. A change in the data view model reaches dataChanged(), which prunes stale flags and emits
 * this model's changed(); publishRows(), connected to that, refills the row models. Expanded
 * sections, items being removed and opened join sheets emit the same signal and so take the same
 * path. Actions that wait for a sheet, a page or a delay run as spawned coroutines and test a life
 * guard before they touch the model again.
 */
#include "presentation/today/today_page_model.h"

#include "data/datasource/local/app_model.h"
#include "data/events/app_events.h"
#include "data/services/meetings_manager.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/connectivity/connectivity.h"
#include "ground/constants/app_strings.h"
#include "ground/uncaught_errors.h"
#include "presentation/chat/chat_session.h"
#include "presentation/meetings/add_to_mirel.h"
#include "presentation/meetings/frame_meeting_dialog.h"
#include "presentation/meetings/join_upcoming.h"
#include "presentation/meetings/meetings_page_card.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/navigation.h"
#include "presentation/recording/audio_upload.h"
#include "presentation/ui_kit/feedback/snack_bar_messenger.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>
#include <QUuid>

namespace mirel {

namespace {

// The first is how long a row stays flagged as removing before its item leaves the data, the
// second how long the flag stays after that. confirmAndRemove() waits for them in turn.
constexpr std::chrono::milliseconds kRemovalAnimation{300};
constexpr std::chrono::milliseconds kAfterRemoval{50};

// Pairs a section's key and title with the getter of its items, so sections() can treat all
// sections alike.
struct SectionRow {
    const char *key;
    const char *title;
    const QList<TodayDashboardItem> &(TodayScreenViewModel::*list)() const;
};
// The order here is the order on the page. The keys also identify a section in m_expanded and
// m_sectionItems and prefix its row keys, so they must stay distinct.
const SectionRow kSections[] = {
    {"yourNext", "Your next", &TodayScreenViewModel::yourNextItems},
    {"dependencies", "Chase or unblock (dependencies)", &TodayScreenViewModel::dependencyItems},
    {"watch", "Watch", &TodayScreenViewModel::watchItems},
    {"cosNoticed", "Dots your CoS connected", &TodayScreenViewModel::cosNoticedItems},
};

// The texts are taken by value because they must last while the sheet is open. The engine is a
// plain pointer and has to outlive the wait.
QCoro::Task<bool> ask(engine::Engine *engine, ConfirmationIcon icon, QString title, QString subtitle)
{
    auto sheet = showConfirmationOverlay(*engine, icon, QStringLiteral("Yes"), title, subtitle, std::nullopt,
                                         QStringLiteral("Cancel"));
    const std::optional<bool> answer = co_await std::move(sheet);
    // An absent answer counts as no, so only an explicit yes lets a removal go ahead.
    co_return answer.value_or(false);
}

// An id made only of spaces counts as missing, just like a null meeting or an absent id.
bool hasId(const CalendarMeetingPtr &m) { return m && !m->id.value_or(QString()).trimmed().isEmpty(); }

// What the page pushed on `router` was closed with (null when the router is gone).
QCoro::Task<QVariant> pushAndAwait(QPointer<AppRouter> router, QString screen, QVariantMap arguments)
{
    if (!router)
        co_return QVariant();
    QCoro::Task<QVariant> closed = router->pushPage(screen, std::move(arguments));
    co_return co_await std::move(closed);
}

} // namespace

TodayPagePorts TodayPagePorts::of(engine::Engine &engine, AppRouter &router)
{
    TodayPagePorts p;
    // The closures hold the engine by plain pointer, so it must outlive them. The router is held
    // through a QPointer instead, and navigation is skipped once it has gone.
    engine::Engine *e = &engine;
    QPointer<AppRouter> routerRef(&router);
    // Navigation is spawned and not awaited by the caller, so its errors have nowhere to go but
    // this sink.
    const ErrorSink sink = uncaughtErrorSink(engine);
    p.confirmMarkDone = [e] {
        return ask(e, ConfirmationIcon{QStringLiteral("check_circle_broken_black"), QSizeF(48, 48), Qt::transparent},
                   QStringLiteral("Mark as done"), QStringLiteral("Are you sure you want to mark this item as done?"));
    };
    p.confirmDelete = [e] {
        return ask(e, ConfirmationIcon{QStringLiteral("ic_delete"), QSizeF(36, 40), Qt::transparent},
                   QStringLiteral("Delete Item"), QStringLiteral("Are you sure you want to delete?"));
    };
    p.logEvent = [e](const QString &name, const Json &parameters) { AppAnalytics::of(*e).logEvent(name, parameters); };
    p.openMeeting = [routerRef, sink](CalendarMeetingPtr meeting) {
        if (routerRef)
            spawn(navigateToMeetingDetailsScreen(*routerRef, std::move(meeting)), sink);
    };
    p.openLiveNotes = [e, routerRef, sink](CalendarMeetingPtr meeting) {
        // The navigation call below takes no meeting, so the manager has to hold the right one
        // before it starts.
        MeetingsManager::of(*e).currentMeeting = meeting;
        if (routerRef)
            spawn(navigateToLiveMeetingSessionScreen(*routerRef), sink);
    };
    p.showAllUpcoming = [routerRef] {
        if (routerRef)
            routerRef->pushLocation(QStringLiteral("/all-upcoming-meetings"));
    };
    p.showJoinSheet = [e](CalendarMeetingPtr meeting) { return showJoinUpcomingDialog(*e, std::move(meeting)); };
    p.showFrameDialog = [e](QString meetingId, CalendarMeetingPtr meeting) {
        return showFrameThisMeetingDialog(*e, apiContextOf(*e), std::move(meetingId), std::move(meeting));
    };
    p.openChat = [routerRef, sink](const QVariantMap &arguments) {
        if (routerRef)
            spawn(routerRef->pushPage(QString::fromLatin1(kChatPage), arguments), sink);
    };
    p.newThreadId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    p.openRoute = [routerRef](const QString &path) {
        if (routerRef)
            routerRef->pushLocation(path);
    };
    p.openItemDetails = [routerRef](const QString &itemUuid) {
        return pushAndAwait(routerRef, QString::fromLatin1(TodayDetailsPage::kItemScreen),
                            QVariantMap{{QStringLiteral("itemUuid"), itemUuid}});
    };
    p.openMomentumDetails = [routerRef, sink] {
        if (routerRef)
            spawn(routerRef->pushPage(QString::fromLatin1(TodayDetailsPage::kMomentumScreen)), sink);
    };
    p.captureTile = [e, routerRef, sink](int tile) {
        // The check covers all tiles, including those that need only the engine. Numbers outside 1
        // to 4 fall through the switch and do nothing.
        if (!routerRef)
            return;
        switch (tile) {
        case 1:
            spawn(navigateToNewVoiceRecorderScreen(*routerRef), sink);
            break;
        case 2:
            spawn(overlayBottomSheetAddToMirel(*e), sink);
            break;
        case 3:
            spawn(routerRef->pushPage(QStringLiteral("SyncCalendarScreen")), sink);
            break;
        case 4:
            launchAudioUpload(*e);
            break;
        }
    };
    // A std::function must be copyable, so the observer is held by a shared_ptr that all copies of
    // the port share and that lives as long as the last of them.
    auto network = std::make_shared<NetworkObserver>(engine.objects().get<ConnectivityCheck>());
    p.isOffline = [network] { return network->isOffline(); };
    p.showOfflineSnack = [e] {
        SnackBarMessenger::of(*e).show(QStringLiteral("No internet, mirels are on standby. Try again."), false,
                                       std::chrono::milliseconds(4000));
    };
    p.now = [e] { return engine::clockOf(*e).now(); };
    return p;
}

TodayPageModel::TodayPageModel(TodayViewModelDeps data, TodayPagePorts ports, Clock &clock,
                               AppLifecycleSource &lifecycle, EventBus *bus, QObject *parent)
    : BaseState(lifecycle, nullptr, std::nullopt, parent)
    , m_ports(std::move(ports))
    , m_clock(clock)
    , m_api(data.api)
{
    setKeepAlive(true);
    // publishRows() reads m_data, so changed() must not be emitted before m_data is set below. The
    // call to shown() in between only logs.
    connect(this, &TodayPageModel::changed, this, &TodayPageModel::publishRows);
    shown();
    // data can be moved away here only because m_api was already copied out of it in the
    // initialiser list.
    m_data = std::make_unique<TodayScreenViewModel>(std::move(data));
    connect(m_data.get(), &TodayScreenViewModel::changed, this, &TodayPageModel::dataChanged);
    // The bus is optional; without one the page reloads only through its own actions and direct
    // calls to reload().
    if (bus) {
        m_events = bus->on<DashboardUpdatedEvent>(this, [this](const DashboardUpdatedEvent &) { reload(); });
        // A meeting changed on another page (renamed or framed on its details page, say): the
        // up-next block shows it as it is now.
        m_meetingEvents = bus->on<RefreshMeetingsEvent>(this, [this](const RefreshMeetingsEvent &) { reload(); });
    }
}

TodayPageModel::~TodayPageModel()
{
    // The subscriptions go first so that no event can call reload() on a model that is being torn
    // down. The data view model is then disposed while it still exists.
    m_events.cancel();
    m_meetingEvents.cancel();
    if (m_data)
        m_data->dispose();
}

TodayPageModel *TodayPageModel::create(engine::Engine &engine, AppRouter &router, const Page *)
{
    AppModel *appModel = &AppModel::of(engine);
    auto network = std::make_shared<NetworkObserver>(engine.objects().get<ConnectivityCheck>());
    // The deps take closures, not values: the token, the connection and the user are looked up at
    // each call, so a change after the page was created is seen. The app model is held by plain
    // pointer and must outlive them.
    TodayViewModelDeps deps{apiContextOf(engine), [appModel] { return appModel->getAppToken().has_value(); },
                            [network] { return network->isOffline(); }, [appModel] { return appModel->getUser(); }};
    return new TodayPageModel(std::move(deps), TodayPagePorts::of(engine, router), engine::clockOf(engine),
                              AppLifecycleSource::of(engine), &GlobalMembers::of(engine).eventBus());
}

void TodayPageModel::dataChanged()
{
    // Flags of items no longer in any list go.
    for (auto it = m_removing.begin(); it != m_removing.end();)
        it = m_data->holdsItem(*it) ? std::next(it) : m_removing.erase(it);
    // Emitted after the pruning, because publishRows() runs on this signal and reads m_removing
    // through sections().
    emit changed();
}

QString TodayPageModel::view() const
{
    // The order of the tests decides. Loading wins over everything, and being offline takes the
    // page over only when no items are held. An error comes next and replaces the page even if
    // there are items.
    if (m_data->isLoading())
        return QStringLiteral("loading");
    if (m_data->isOfflineNoData() && !m_data->hasItems())
        return QStringLiteral("offline");
    if (m_data->errorMessage())
        return QStringLiteral("error");
    return QStringLiteral("page");
}

QVariantMap TodayPageModel::momentum() const
{
    const std::optional<SurgeCardData> &card = m_data->momentumCard();
    if (!card)
        return {};
    QColor background(card->color), border(card->color);
    // Both tints are the card's own colour with alpha on a scale of 0 to 255: 4 is about 1.6 %
    // opaque and 16 about 6.3 %.
    background.setAlpha(4);
    border.setAlpha(16);
    return {{QStringLiteral("label"), card->label},
            {QStringLiteral("percentage"), card->subtitle},
            {QStringLiteral("color"), card->color},
            {QStringLiteral("icon"), momentumIconAsset(card->icon)},
            {QStringLiteral("fill"), std::clamp(card->fill, 0.0, 1.0)},
            {QStringLiteral("pillBackground"), background},
            {QStringLiteral("pillBorder"), border}};
}

bool TodayPageModel::upNextLive() const
{
    // The first-use page shows the next upcoming meeting only, never the ones running now.
    return !firstUse() && !m_data->ongoingMeetings().isEmpty();
}

// Picks the list by the same rule as upNext(), so a card's index in QML finds the meeting it was
// drawn from. An index out of range gives null, as can a null entry in the list, so callers must
// check.
CalendarMeetingPtr TodayPageModel::shownMeeting(int index) const
{
    const QList<CalendarMeetingPtr> &list = upNextLive() ? m_data->ongoingMeetings() : m_data->upcomingMeetings();
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

QVariantMap TodayPageModel::upNext() const
{
    const bool live = upNextLive();
    const QList<CalendarMeetingPtr> &list = live ? m_data->ongoingMeetings() : m_data->upcomingMeetings();
    if (list.isEmpty())
        return {};
    // Read once, so that all cards are worked out against the same moment. The system time is used
    // only when the port is not set.
    const QDateTime now = m_ports.now ? m_ports.now() : QDateTime::currentDateTime();
    MeetingCardActions actions = MeetingCardAction::tap | MeetingCardAction::frame | MeetingCardAction::attendWithMirel
        | MeetingCardAction::viewLiveNotes;
    // Matches prep(), which ignores the call on the first-use page.
    if (!firstUse())
        actions = actions | MeetingCardAction::prep;
    QVariantList cards;
    // A null meeting still adds an empty map. Skipping it would shift the later cards and make
    // their indexes point at the wrong meeting in shownMeeting().
    for (const CalendarMeetingPtr &m : list)
        cards << (m ? presentMeetingsPageCard(*m, live ? MeetingsPageCardVariant::live : MeetingsPageCardVariant::upNext,
                                              now, actions)
                          .toVariantMap()
                    : QVariantMap());
    return {{QStringLiteral("live"), live},
            {QStringLiteral("title"), live ? QStringLiteral("LIVE") : QStringLiteral("UP NEXT")},
            {QStringLiteral("showAll"), !live},
            {QStringLiteral("cards"), cards}};
}

QVariantList TodayPageModel::sections() const
{
    QVariantList out;
    for (const SectionRow &row : kSections) {
        // Calls the getter stored in the table on the data view model. The reference is into that
        // model's own list, so nothing here may change the data while it is in use.
        const QList<TodayDashboardItem> &items = (m_data.get()->*row.list)();
        if (items.isEmpty())
            continue;
        const QString key = QString::fromLatin1(row.key);
        // Gives the number of rows to show together with the badge and toggle texts, from the item
        // count and whether the section is expanded. items[i] below relies on v.shown not
        // exceeding items.size().
        const SectionView v = sectionView(int(items.size()), m_expanded.contains(key));
        QVariantList shown;
        for (int i = 0; i < v.shown; ++i) {
            const TodayDashboardItem &item = items[i];
            const QString uuid = item.itemUuid.value_or(QString());
            // The key joins section and uuid, as in "watch_42" for item 42 under Watch, so the
            // same item in two sections still has two different row keys. The bare uuid is what
            // the actions take.
            shown << QVariantMap{{QStringLiteral("uuid"), uuid},
                                 {QStringLiteral("key"), key + u'_' + uuid},
                                 {QStringLiteral("type"), typePillMap(item.type)},
                                 {QStringLiteral("title"), item.title.value_or(QString())},
                                 {QStringLiteral("description"), item.description.value_or(QString())},
                                 {QStringLiteral("category"), item.category.value_or(kDefaultCategory)},
                                 {QStringLiteral("confidence"), confidenceStyleMap(item.confidence)},
                                 {QStringLiteral("removing"), m_removing.contains(uuid)}};
        }
        out << QVariantMap{{QStringLiteral("key"), key},
                           {QStringLiteral("title"), QString::fromLatin1(row.title)},
                           {QStringLiteral("badge"), v.badge},
                           {QStringLiteral("toggleText"), v.toggleText},
                           {QStringLiteral("items"), shown}};
    }
    return out;
}

QObject *TodayPageModel::sectionItems(const QString &key)
{
    // A reference to the slot, so the assignment below stores the new model in the map. A section
    // keeps one model for the life of the page, even while it has no rows, and this object owns it
    // as parent. QML can thus hold on to the pointer.
    RowListModel *&model = m_sectionItems[key];
    if (!model)
        model = new RowListModel(RowListModel::byField(QStringLiteral("key")), this);
    return model;
}

void TodayPageModel::publishRows()
{
    QVariantList sectionRows;
    QSet<QString> shownKeys;
    for (const QVariant &v : sections()) {
        QVariantMap row = v.toMap();
        const QString key = row.value(QStringLiteral("key")).toString();
        // take() removes the items from the row while handing them to the section's own model.
        // What goes into m_sectionModel is the heading data alone, so a change to an item alters
        // the item model and not the section's row.
        static_cast<RowListModel *>(sectionItems(key))->setRows(row.take(QStringLiteral("items")).toList());
        shownKeys.insert(key);
        sectionRows << row;
    }
    // sections() leaves out empty sections, so their models were not reached above. Without this
    // step they would keep the rows of items that have gone.
    for (auto it = m_sectionItems.begin(); it != m_sectionItems.end(); ++it)
        if (!shownKeys.contains(it.key()))
            it.value()->setRows({});
    m_sectionModel.setRows(sectionRows);
    // With no meetings upNext() is an empty map, the lookup gives an empty list, and the cards are
    // cleared.
    m_upNextCards.setRows(upNext().value(QStringLiteral("cards")).toList());
}

void TodayPageModel::reload() { spawn(m_data->reload(), m_api.uncaught); }

void TodayPageModel::shown()
{
    if (m_ports.logEvent)
        m_ports.logEvent(QStringLiteral("web_today_screen_viewed"), Json{{"platform", AppAnalytics::kPlatform}});
}

void TodayPageModel::toggleSection(const QString &key)
{
    // remove() tells whether the key was there: the first call finds nothing and inserts it, the
    // second takes it out again.
    if (!m_expanded.remove(key))
        m_expanded.insert(key);
    emit changed();
}

void TodayPageModel::markAsDone(const QString &uuid) { spawn(confirmAndRemove(uuid, true), m_api.uncaught); }
void TodayPageModel::dismiss(const QString &uuid) { spawn(confirmAndRemove(uuid, false), m_api.uncaught); }

// After a yes at 0 ms the row is flagged and redrawn, at 300 ms the item is marked done or
// dismissed in the data, and at 350 ms the flag is cleared if it is still set. The uuid is a copy,
// as it is needed after each wait. The guard is tested after each one too, since the page may
// close at any of them.
QCoro::Task<> TodayPageModel::confirmAndRemove(QString uuid, bool done)
{
    auto alive = lifeGuard(this);
    const auto &confirm = done ? m_ports.confirmMarkDone : m_ports.confirmDelete;
    bool yes = false;
    // Without a confirmation port the answer stays no, and nothing is removed.
    if (confirm) {
        auto sheet = confirm();
        yes = co_await std::move(sheet);
    }
    if (!alive || !yes)
        co_return;
    m_removing.insert(uuid);
    emit changed();
    co_await delay(m_clock, kRemovalAnimation);
    if (!alive)
        co_return;
    // Done only after the first delay, because the row must still be in the list while it is shown
    // as removing.
    if (done)
        m_data->markAsDone(uuid);
    else
        m_data->dismissItem(uuid);
    co_await delay(m_clock, kAfterRemoval);
    if (!alive)
        co_return;
    // dataChanged() may already have dropped the flag when the item left the lists; remove() then
    // returns false and no needless signal is sent. If the item is still listed, clearing the flag
    // shows its row as normal again.
    if (m_removing.remove(uuid))
        emit changed();
}

// The model keeps no swipe state: the caller passes the current offset and stores the result. A
// temporary row is given the width, brought to the old offset by one drag, and then moved by
// delta, so SwipeRow's own rules apply to the outcome.
double TodayPageModel::swipeDragged(double offset, double delta, double width) const
{
    SwipeRow row;
    row.setWidth(width);
    row.dragBy(offset);
    row.dragBy(delta);
    return row.offset();
}

// Rebuilds the row in the same way, then lets it go; the result is the offset at which SwipeRow
// leaves it after the release.
double TodayPageModel::swipeReleased(double offset, double width) const
{
    SwipeRow row;
    row.setWidth(width);
    row.dragBy(offset);
    row.release();
    return row.offset();
}

void TodayPageModel::openItem(const QString &uuid)
{
    if (!uuid.isEmpty() && m_ports.openItemDetails)
        spawn(runItemDetails(uuid), m_api.uncaught);
}

QCoro::Task<> TodayPageModel::runItemDetails(QString uuid)
{
    auto alive = lifeGuard(this);
    // A plain back closes the details with a null value, which equals neither word below, so
    // nothing follows. The port is known to be set because openItem() checked it before starting
    // this coroutine.
    const QVariant closedWith = co_await m_ports.openItemDetails(uuid);
    if (!alive)
        co_return;
    // The page has gone: the confirmation opens over this page.
    if (closedWith == QStringLiteral("delete"))
        dismiss(uuid);
    else if (closedWith == QStringLiteral("done"))
        markAsDone(uuid);
}

void TodayPageModel::openMomentum()
{
    if (m_ports.openMomentumDetails)
        m_ports.openMomentumDetails();
}

void TodayPageModel::meetingTap(int index)
{
    // A card whose meeting has no usable id does nothing when tapped; viewLiveNotes() keeps the
    // same rule.
    if (CalendarMeetingPtr m = shownMeeting(index); hasId(m) && m_ports.openMeeting)
        m_ports.openMeeting(m);
}

void TodayPageModel::viewLiveNotes(int index)
{
    if (CalendarMeetingPtr m = shownMeeting(index); hasId(m) && m_ports.openLiveNotes)
        m_ports.openLiveNotes(m);
}

void TodayPageModel::frame(int index)
{
    const CalendarMeetingPtr card = shownMeeting(index);
    if (!card || !m_ports.showFrameDialog)
        return;
    // The record is looked up among the upcoming meetings only: a live card's meeting, not
    // among them, opens the dialog without one.
    const QString id = card->id.value_or(QString());
    // Stays null when no upcoming meeting has this id, while the id itself is passed on in either
    // case.
    CalendarMeetingPtr record;
    for (const CalendarMeetingPtr &m : m_data->upcomingMeetings())
        if (m && m->id && *m->id == id) {
            record = m;
            break;
        }
    spawn(runFrameDialog(id, std::move(record)), m_api.uncaught);
}

QCoro::Task<> TodayPageModel::runFrameDialog(QString meetingId, CalendarMeetingPtr meeting)
{
    auto alive = lifeGuard(this);
    auto dialog = m_ports.showFrameDialog(std::move(meetingId), std::move(meeting));
    const bool saved = co_await std::move(dialog);
    // Only a saved frame changes what the page shows, so a cancelled dialog causes no reload.
    if (alive && saved)
        reload();
}

// For a meeting with the summary "Budget" and thread "t1", threadId is "t1", title is "Budget" and
// initialQuery is "/prepare_meeting Budget". An absent summary gives an empty title and leaves the
// command with its trailing space.
QVariantMap TodayPageModel::prepArguments(const CalendarMeetingDo &meeting, const QString &threadId)
{
    const QString title = meeting.summary.value_or(QString());
    QVariantMap a{{QStringLiteral("chatType"), QStringLiteral("mirel")},
                  {QStringLiteral("threadId"), threadId},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("initialQuery"), QStringLiteral("/prepare_meeting ") + title},
                  {QStringLiteral("displayQuery"), AppStrings::chatPrepDisplayMessage(title)}};
    return a;
}

void TodayPageModel::prep(int index)
{
    CalendarMeetingPtr m = shownMeeting(index);
    if (!m || firstUse())
        return;
    const QVariantMap arguments = prepArguments(*m, m_ports.newThreadId ? m_ports.newThreadId() : QString());
    // When m_prep is set it takes the arguments in place of the chat port, so the two never both
    // open a chat.
    if (m_prep)
        m_prep(arguments);
    else if (m_ports.openChat)
        m_ports.openChat(arguments);
}

void TodayPageModel::attendWithMirel(int index)
{
    CalendarMeetingPtr m = shownMeeting(index);
    if (!m)
        return;
    // Recorded before the sheet opens, whatever the user then chooses in it. The id must be read
    // here, as the meeting is moved into the coroutine below.
    m_joinSheetOpened.insert(m->id.value_or(QString()));
    emit changed();
    spawn(runJoinSheet(std::move(m)), m_api.uncaught);
}

QCoro::Task<> TodayPageModel::runJoinSheet(CalendarMeetingPtr meeting)
{
    auto alive = lifeGuard(this);
    // The sheet's answer is thrown away: the page reloads however it was closed, and also when
    // there is no sheet port at all.
    if (m_ports.showJoinSheet) {
        auto sheet = m_ports.showJoinSheet(std::move(meeting));
        (void)co_await std::move(sheet);
    }
    if (!alive)
        co_return;
    reload();
}

void TodayPageModel::showAll()
{
    if (m_ports.showAllUpcoming)
        m_ports.showAllUpcoming();
}

void TodayPageModel::captureTile(int tile)
{
    // A set m_startRecording takes tile 1 over and the port is not called. The other tiles, and
    // tile 1 without that hook, go to the port.
    if (tile == 1 && m_startRecording) {
        m_startRecording();
        return;
    }
    if (m_ports.captureTile)
        m_ports.captureTile(tile);
}

void TodayPageModel::retryOffline()
{
    // While still offline the retry only shows the message and leaves the data as it is. Without
    // an isOffline port the connection counts as up and the reload goes ahead.
    if (m_ports.isOffline && m_ports.isOffline()) {
        if (m_ports.showOfflineSnack)
            m_ports.showOfflineSnack();
        return;
    }
    reload();
}

} // namespace mirel

#pragma once
// The view model of the meeting details page: one calendar meeting before or while it takes
// place, with its agenda, its information card, the "Join Meeting" button and the more menu.
//
// The screen keeps the record it was opened with (shared with the caller: refreshed values and a
// saved framing are written into it), reloads it once from the service (a failure keeps what it
// shows) and rebuilds every 30 seconds on the engine's clock, so that the join button follows
// the join window without any request. What the page shows is built at the last rebuild: the
// join button's state is that of the rebuild's time; the menu checks the window again at the
// moment an option is chosen.
//
// Sheets, dialogs, toasts, the browser and navigation go through MeetingDetailsPorts, so the
// rules run with recorded ports in tests.

#include "engine/async.h"
#include "ground/records/calendar_meeting_do.h"
#include "presentation/meetings/meetings_page_card.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}

class AppRouter;
class Clock;
class ClockTimer;
class EventBus;
class MeetingsManager;
class MeetingsRepository;

struct MeetingDetailsPorts {
    // The card options sheet: the chosen option, nothing when closed without a choice.
    std::function<QCoro::Task<std::optional<MeetingCardOption>>(QSet<MeetingCardOption> disabled,
                                                               QList<MeetingCardOption> shown)>
        showOptions;
    // The rename dialog: true only when the meeting was renamed.
    std::function<QCoro::Task<bool>(QString title, QString meetingId)> rename;
    // The framing dialog: true when a framing was saved.
    std::function<QCoro::Task<bool>(CalendarMeetingPtr meeting)> frame;
    // The delete confirmation: true only for "Yes".
    std::function<QCoro::Task<bool>()> confirmDelete;
    // The add-to-space sheet: the chosen space's id (empty when it has none), nothing when closed.
    std::function<QCoro::Task<std::optional<QString>>(CalendarMeetingPtr meeting)> pickSpace;
    std::function<void(const QString &message)> toast;
    // Hands an http(s) address to the desktop.
    std::function<void(const QUrl &address)> openUrl;
    std::function<void(const QStringList &participants)> showParticipants;
    // Leaves the page (when it can be left).
    std::function<void()> pop;

    // The main engine's: the card options sheet, the rename and framing dialogs, the kit's
    // confirmation sheet and toast, the engine's URL facility, the router.
    static MeetingDetailsPorts of(engine::Engine &engine, AppRouter &router);
};

class MeetingDetailsScreen : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY rebuilt)
    Q_PROPERTY(bool joinEnabled READ joinEnabled NOTIFY rebuilt)
    Q_PROPERTY(QString agendaBody READ agendaBody NOTIFY rebuilt)
    Q_PROPERTY(bool agendaEmpty READ agendaEmpty NOTIFY rebuilt)
    Q_PROPERTY(QVariantMap info READ info NOTIFY rebuilt)
public:
    static constexpr std::chrono::seconds kRebuildInterval{30};

    // Rebuilds once at once and starts the 30-second rebuilds; the reload is start()'s.
    MeetingDetailsScreen(CalendarMeetingPtr meeting, MeetingsRepository &repository, Clock &clock, EventBus &bus,
                         MeetingsManager &manager, MeetingDetailsPorts ports, ErrorSink errorSink,
                         QObject *parent = nullptr);
    // Cancels the rebuild timer.
    ~MeetingDetailsScreen() override;

    // The page's view model for the main engine: its own repository over the locator's client,
    // the engine's clock, bus, meetings manager and ports; the reload started. A missing record
    // shows an empty meeting.
    static MeetingDetailsScreen *create(engine::Engine &engine, AppRouter &router, CalendarMeetingPtr meeting);

    // Starts the reload without waiting.
    void start();

    CalendarMeetingPtr meeting() const { return m_meeting; }
    QDateTime builtAt() const { return m_builtAt; }
    QString title() const;
    bool joinEnabled() const;
    QString agendaBody() const;
    bool agendaEmpty() const;
    QVariantMap info() const;

    // The view's actions.
    Q_INVOKABLE void goBack();
    // The join button: does nothing unless joining was allowed at the last rebuild.
    Q_INVOKABLE void join();
    Q_INVOKABLE void openMoreMenu();
    Q_INVOKABLE void frame();
    // The participants stack: nothing without attendees.
    Q_INVOKABLE void showParticipants();
    // What the timer does: reads the clock and tells the view.
    Q_INVOKABLE void rebuild();

    // The flows, awaitable for tests and tools.
    QCoro::Task<> fetchMeetingDetail();
    QCoro::Task<> runMoreMenu();
    QCoro::Task<> runOption(MeetingCardOption option);
    QCoro::Task<> editMeetingName();
    QCoro::Task<> frameMeeting();
    QCoro::Task<> deleteMeeting();
    QCoro::Task<> addToSpace();
    // Opens the trimmed meeting link when it is an http(s) address; answers whether it did.
    bool openMeetingLink();

    // The options the menu offers, in order, and those shown disabled now.
    static QList<MeetingCardOption> menuOptions();
    QSet<MeetingCardOption> disabledOptions() const;

signals:
    void rebuilt();

private:
    void adoptRepository(std::unique_ptr<MeetingsRepository> repository);

    CalendarMeetingPtr m_meeting;
    MeetingsRepository *m_repository;
    std::unique_ptr<MeetingsRepository> m_ownedRepository;
    Clock &m_clock;
    EventBus &m_bus;
    MeetingsManager &m_manager;
    MeetingDetailsPorts m_ports;
    ErrorSink m_errorSink;
    std::unique_ptr<ClockTimer> m_timer;
    QDateTime m_builtAt;
};

} // namespace mirel

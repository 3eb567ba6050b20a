#pragma once
// The view model of the "Up next" page (AllUpcomingMeetingsScreen): owns the page's cubit, turns
// its state into the rows the page draws (day headers and cards) and the body to show, and runs
// the card actions. Everything outside the page goes through AllUpcomingMeetingsPorts, so tests
// record it.

#include "data/events/event_bus.h"
#include "presentation/meetings/all_upcoming_meetings_cubit.h"
#include "presentation/navigation/app_router.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}

struct AllUpcomingMeetingsPorts {
    std::function<void(CalendarMeetingPtr meeting)> openMeetingDetails;
    // The frame dialog; true when a framing was saved.
    std::function<QCoro::Task<bool>(CalendarMeetingPtr meeting)> showFrameDialog;
    // Reads the bot scheduling settings and calls `whenRead` once they arrived.
    std::function<void(std::function<void()> whenRead)> readBotSettings;
    // The bot join dialog; completes when it closes.
    std::function<QCoro::Task<bool>(CalendarMeetingPtr meeting)> showJoinDialog;
    // RefreshMeetingsEvent, then DashboardUpdatedEvent, on the engine's event bus.
    std::function<void()> announceMeetingsChanged;
    // Pushes the chat page with its arguments (chatType, threadId, title, initialQuery,
    // displayQuery).
    std::function<void(const QVariantMap &arguments)> openChat;
    std::function<QString()> newConversationId;
    std::function<QDateTime()> now;
    std::function<void()> goBack;
    // The bus the page listens on: a RefreshMeetingsEvent (a rename or a framing on a meeting's
    // page, a delete) reloads the list quietly. None: the page does not listen.
    EventBus *bus = nullptr;

    // The main engine's: its router, event bus, clock and API context.
    static AllUpcomingMeetingsPorts of(engine::Engine &engine, AppRouter &router);
};

class AllUpcomingMeetingsScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *cubit READ cubit CONSTANT)
    // "loading", "error", "empty" or "list".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    // {isHeader, label, first (the first row), meetingIndex, card (the card's values)} per row.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The same rows as a list model the view keeps its place in (a next page is appended).
    Q_PROPERTY(QObject *rowModel READ rowModel CONSTANT)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
public:
    static inline const QString kEmptyText = QStringLiteral("All clear, let your mirels wander.");

    AllUpcomingMeetingsScreenModel(std::unique_ptr<AllUpcomingMeetingsCubit> cubit, AllUpcomingMeetingsPorts ports,
                                   QObject *parent = nullptr);
    ~AllUpcomingMeetingsScreenModel() override;
    static AllUpcomingMeetingsScreenModel *create(engine::Engine &engine, AppRouter &router);

    AllUpcomingMeetingsCubit *cubit() const { return m_cubit.get(); }
    QString body() const;
    QVariantList rows() const;
    QObject *rowModel() { return &m_rows; }
    bool isLoadingMore() const { return m_cubit->state().isLoadingMore; }

    // The list scrolled to within 200 of its end.
    Q_INVOKABLE void loadMore() { m_cubit->loadMoreLater(); }
    // Pull to refresh, "Try again".
    Q_INVOKABLE void refresh() { m_cubit->refreshLater(); }
    Q_INVOKABLE void goBack();

    // Card actions, by index into the cubit's meetings.
    Q_INVOKABLE void openMeeting(int meetingIndex);
    Q_INVOKABLE void frame(int meetingIndex);
    Q_INVOKABLE void attend(int meetingIndex);
    Q_INVOKABLE void prep(int meetingIndex);

    // The chat arguments the prep action opens for `meeting`.
    static QVariantMap prepChatArguments(const CalendarMeetingDo &meeting, const QString &threadId);

signals:
    void changed();

private:
    CalendarMeetingPtr meetingAt(int index) const;
    QCoro::Task<> runFrame(CalendarMeetingPtr meeting);
    QCoro::Task<> runJoin(CalendarMeetingPtr meeting);

    std::unique_ptr<AllUpcomingMeetingsCubit> m_cubit;
    AllUpcomingMeetingsPorts m_ports;
    RowListModel m_rows;
    Subscription m_refreshes;
};

} // namespace mirel

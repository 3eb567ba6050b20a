#pragma once
// The Today page (the dashboard's page 0): which state the page shows, the greeting and summary,
// the momentum card, the up-next block, the four sections with their cut at three, the item
// confirm-and-remove sequence (300 ms for the removal animation, the list change, 50 ms, the
// flag cleared) and the two detail layers. The data comes from TodayScreenViewModel; the QML
// (TodayPage.qml) draws the maps given here.
//
// "web_today_screen_viewed" is logged when the model is made and each time the page reports
// being shown (QML has no rebuild to hang it on). The record action and Prep call out through
// hooks the dashboard sets; without a Prep hook the chat page is pushed.

#include "data/events/event_bus.h"
#include "presentation/today/today_details.h"
#include "presentation/today/today_rules.h"
#include "presentation/today/today_view_model.h"
#include "presentation/ui_kit/base_state.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QHash>
#include <QSet>
#include <QVariantList>

namespace mirel {

class AppRouter;
class Clock;

struct TodayPagePorts {
    std::function<QCoro::Task<bool>()> confirmMarkDone; // true only for "Yes"
    std::function<QCoro::Task<bool>()> confirmDelete;
    std::function<void(const QString &name, const Json &parameters)> logEvent;
    std::function<void(CalendarMeetingPtr meeting)> openMeeting;
    std::function<void(CalendarMeetingPtr meeting)> openLiveNotes;
    std::function<void()> showAllUpcoming;
    // The join-settings sheet of a meeting (its bot); ends when the sheet closes, saved or not.
    std::function<QCoro::Task<bool>(CalendarMeetingPtr meeting)> showJoinSheet;
    // The "Frame this meeting" dialog for an id, prefilled from `meeting` when there is one (may
    // be null); true when a framing was saved.
    std::function<QCoro::Task<bool>(QString meetingId, CalendarMeetingPtr meeting)> showFrameDialog;
    std::function<void(const QVariantMap &arguments)> openChat;
    std::function<QString()> newThreadId;
    std::function<void(const QString &path)> openRoute; // pushes a route
    // The item's details page, pushed; completes with what it was closed with ("delete", "done"
    // or nothing).
    std::function<QCoro::Task<QVariant>(const QString &itemUuid)> openItemDetails;
    std::function<void()> openMomentumDetails;
    std::function<void(int tile)> captureTile;     // tiles 2..4 of the first-use page
    std::function<bool()> isOffline;
    std::function<void()> showOfflineSnack;
    std::function<QDateTime()> now;

    static TodayPagePorts of(engine::Engine &engine, AppRouter &router);
};

class TodayPageModel : public BaseState {
    Q_OBJECT
    // "loading", "offline", "error" or "page".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // The first-use page instead of the sections.
    Q_PROPERTY(bool firstUse READ firstUse NOTIFY changed)
    // {label, percentage, color, icon, fill, pillBackground, pillBorder}; empty without a card.
    Q_PROPERTY(QVariantMap momentum READ momentum NOTIFY changed)
    // {live, title, showAll, cards [card maps]}; empty when no meeting.
    Q_PROPERTY(QVariantMap upNext READ upNext NOTIFY changed)
    // [{key, title, badge, toggleText, items [{uuid, key, type, title, description, category,
    // confidence, removing}]}], only the sections with items.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // What the view lists, changed row by row: the sections (their rows without "items"), each
    // section's items (`sectionItems(key)`) and the up-next cards.
    Q_PROPERTY(QObject *sectionModel READ sectionModel CONSTANT)
    Q_PROPERTY(QObject *upNextCardModel READ upNextCardModel CONSTANT)
public:
    TodayPageModel(TodayViewModelDeps data, TodayPagePorts ports, Clock &clock, AppLifecycleSource &lifecycle,
                   EventBus *bus, QObject *parent = nullptr);
    ~TodayPageModel() override;
    static TodayPageModel *create(engine::Engine &engine, AppRouter &router, const Page *page = nullptr);

    // Hooks the dashboard sets.
    void setStartRecordingHook(std::function<void()> hook) { m_startRecording = std::move(hook); }
    void setPrepHook(std::function<void(const QVariantMap &arguments)> hook) { m_prep = std::move(hook); }

    TodayScreenViewModel &data() { return *m_data; }
    QString view() const;
    QString greeting() const { return todayGreeting(m_data->firstName()); }
    QString summary() const { return todaySummary(firstUse()); }
    bool firstUse() const { return m_data->isFirstTimeUser() || !m_data->hasItems(); }
    QVariantMap momentum() const;
    QVariantMap upNext() const;
    QVariantList sections() const;
    const QSet<QString> &removing() const { return m_removing; }
    // Meetings (by id) whose join-settings sheet was opened from this page. Kept here rather than
    // on the meeting record, which every reload replaces.
    const QSet<QString> &joinSheetOpened() const { return m_joinSheetOpened; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void shown();
    Q_INVOKABLE void toggleSection(const QString &key);
    // The swipe actions and the details' buttons: confirm, then animate out and remove.
    Q_INVOKABLE void markAsDone(const QString &uuid);
    Q_INVOKABLE void dismiss(const QString &uuid);
    QCoro::Task<> confirmAndRemove(QString uuid, bool done);
    // The swipe row: the offset after a drag and where it comes to rest (SwipeRow's rules).
    Q_INVOKABLE double swipeDragged(double offset, double delta, double width) const;
    Q_INVOKABLE double swipeReleased(double offset, double width) const;
    // The item's details page; its delete and "Mark as done" close it first, then run the same
    // confirmations as the swipe row, over this page.
    Q_INVOKABLE void openItem(const QString &uuid);
    Q_INVOKABLE void openMomentum();
    // Up next: a card by index in the shown list.
    Q_INVOKABLE void meetingTap(int index);
    Q_INVOKABLE void viewLiveNotes(int index);
    // "Frame" / "Reframe": the frame dialog for the card's id (empty when it has none), with the
    // upcoming meeting of that id as its record, or none (an ongoing meeting's card, say); a
    // saved framing reloads the page.
    Q_INVOKABLE void frame(int index);
    Q_INVOKABLE void prep(int index);
    // "Attend with Mirel": marks the meeting's sheet flag, opens its join-settings sheet and
    // reloads once the sheet has closed, however it closed.
    Q_INVOKABLE void attendWithMirel(int index);
    Q_INVOKABLE void showAll();
    // First-use tiles 1..4.
    Q_INVOKABLE void captureTile(int tile);
    Q_INVOKABLE void retryOffline();

    static QVariantMap prepArguments(const CalendarMeetingDo &meeting, const QString &threadId);

    QObject *sectionModel() { return &m_sectionModel; }
    QObject *upNextCardModel() { return &m_upNextCards; }
    // The items of section `key` ("actions", ...) as a rows model; the same object for a key.
    Q_INVOKABLE QObject *sectionItems(const QString &key);

signals:
    void changed();

protected:
    void onAppResumedFromBackground() override { reload(); }

private:
    void dataChanged();
    void publishRows();
    // The up-next block lists the ongoing meetings (outside the first-use page, when any run),
    // else the upcoming ones.
    bool upNextLive() const;
    CalendarMeetingPtr shownMeeting(int index) const;
    QCoro::Task<> runJoinSheet(CalendarMeetingPtr meeting);
    QCoro::Task<> runItemDetails(QString uuid);
    QCoro::Task<> runFrameDialog(QString meetingId, CalendarMeetingPtr meeting);

    std::unique_ptr<TodayScreenViewModel> m_data;
    TodayPagePorts m_ports;
    Clock &m_clock;
    ApiContext m_api;
    QSet<QString> m_expanded;
    RowListModel m_sectionModel{RowListModel::byField(QStringLiteral("key"))};
    RowListModel m_upNextCards;
    QHash<QString, RowListModel *> m_sectionItems; // owned (children)
    QSet<QString> m_removing;
    QSet<QString> m_joinSheetOpened;
    std::function<void()> m_startRecording;
    std::function<void(const QVariantMap &)> m_prep;
    Subscription m_events;
    Subscription m_meetingEvents;
};

} // namespace mirel

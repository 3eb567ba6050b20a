#pragma once
// The desktop services started at the end of start-up, without waiting: the tray service and the
// updater. One of each per main engine.
//
// DesktopTrayService owns what lives outside the main window: the status item (icon, tooltip,
// title), the state the tray popover and the recording pill show, and the routing of the action
// keys that come back from them. It keeps its own snapshot of today's, tomorrow's and later
// meetings (fetched at start-up, on RefreshMeetingsEvent and on every sign-in change, or taken
// over from MeetingsLoadedEvent) and a mirror of the recorder that RecordingCoordinator reports.
// The 60-second tick only re-renders; it never fetches. It reaches the host only through
// TrayNativeMacosBridge and RecordingPillNativeBridge (tray_bridges.h).
//
// Refreshes overlap (nobody waits for them): each one is numbered and applies its result only
// while it is the newest one and the sign-in state it began under still holds, so a fetch begun
// before a sign-out cannot put the previous user's meetings back.
//
// Meeting links leave the application only when they are http or https addresses.

#include "wiring/desktop/desktop_updater_service.h"

#include "data/events/event_bus.h"
#include "wiring/desktop/tray_model.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}

class AppRouter;
class ClockTimer;
class PreMeetingReminders;
class MeetingsRepository;

class DesktopTrayService : public QObject {
    Q_OBJECT
public:
    explicit DesktopTrayService(engine::Engine &engine);
    ~DesktopTrayService() override;
    static DesktopTrayService &instance(engine::Engine &engine);

    // Runs once until dispose(); later calls do nothing.
    QCoro::Task<> initialize(AppRouter &router);
    QCoro::Task<> dispose();
    bool isInitialized() const { return m_initialized; }
    AppRouter *router() const { return m_router; }

    // From RecordingCoordinator on start, every progress tick, pause and end.
    QCoro::Task<> setRecordingState(qint64 elapsedSeconds, bool paused, bool recording);
    // The meeting title the pill shows (trimmed).
    QCoro::Task<> setRecordingTitle(QString title);

    // One action key from the popover or (translated) from the pill.
    void handleActionKey(const QString &key);
    // Fetches both lists and applies them (or keeps the previous snapshot on failure).
    QCoro::Task<> refreshSnapshot();

    // Test seams: the repository used in place of one over the registered ApiClient, and what
    // quitting does after dispose() (by default: the host's quit path).
    void useMeetingsRepository(MeetingsRepository *repository) { m_repositoryOverride = repository; }
    void setQuitAction(std::function<void()> action) { m_quitAction = std::move(action); }

    // What the service holds, for tests and diagnostics.
    const TraySnapshot &snapshot() const { return m_snapshot; }
    const TrayRecording &recording() const { return m_recording; }
    const QString &meetingTitle() const { return m_meetingTitle; }
    bool isAuthenticated() const { return m_authenticated; }
    QString currentTitle() const;
    QVariantMap trayState() const;
    QVariantMap pillState() const;

private:
    QCoro::Task<> rebuildMenuAndTitle();
    QCoro::Task<> setTrayTitle();
    QCoro::Task<> pushNativeState();
    QCoro::Task<> pushRecordingPillState();
    QCoro::Task<> syncRecordingPillVisibility();
    QCoro::Task<> installTrayIcon();
    void onMeetingsLoadedFromApp(const QList<CalendarMeetingPtr> &ongoing, const QList<CalendarMeetingPtr> &upcoming);
    void onAuthChanged();
    void startRefresh();
    void startRebuild();
    bool signedIn() const;
    MeetingsRepository *repository();

    // Reminders for today's meetings after every refresh and takeover.
    void scheduleAlerts();
    // A pre-meeting take-notes answer (panel or notification): join and record.
    void handleJoinAndTakeNotesAction(const QString &meetingId, const std::optional<QString> &link);
    // A tap on the recording notification.
    void handleRecordingNotificationTap();

    void openLink(const QString &link);
    const TrayMeeting *findMeetingById(const QString &id) const;
    void focusMainWindow();
    // The main window in front at `path`: the route stack replaced by it, or (`aboveDashboard`)
    // the dashboard with the page of `path` pushed above it, so that its back control leads back
    // to the dashboard. Before the window's navigator exists the path waits as a deep link.
    enum class Opening { replace, aboveDashboard };
    void focusMainAndNavigate(const QString &path, Opening opening = Opening::replace);
    void focusMainAndPushMeetingDetails(const CalendarMeetingPtr &meeting);
    QCoro::Task<> quit();

    engine::Engine &m_engine;
    bool m_initialized = false;
    AppRouter *m_router = nullptr;
    std::unique_ptr<ClockTimer> m_refreshTimer;
    Subscription m_refreshSubscription;
    Subscription m_loadedSubscription;
    QMetaObject::Connection m_authConnection;
    std::optional<QString> m_appVersion;
    TrayRecording m_recording;
    QString m_meetingTitle;
    std::unique_ptr<MeetingsRepository> m_repository;
    MeetingsRepository *m_repositoryOverride = nullptr;
    bool m_authenticated = false;
    TraySnapshot m_snapshot;
    // Refresh numbering: every refresh and takeover takes the next number; every sign-in change
    // starts a new sign-in epoch.
    quint64 m_refreshSeq = 0;
    quint64 m_authEpoch = 0;
    std::function<void()> m_quitAction;
    std::unique_ptr<PreMeetingReminders> m_reminders;
};

} // namespace mirel

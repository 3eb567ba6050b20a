#pragma once
// Push notifications: FCMNotificationService sets up the push-messaging client for the dashboard,
// stores the push token (preferences key "fcmToken", never logged: the log only says whether a
// token is present) and turns messages into events on the event bus, a snack bar, and for a
// started meeting a jump to that meeting's screen.
//
// The dashboard calls initFCM with its PushContext (its "still mounted" flag; it owns the
// shared_ptr, the service keeps a weak one) and its token callback. The client's listeners are
// attached once per process, but every initFCM rebinds them to the newest context and callback;
// a message that arrives when no dashboard is live is logged and dropped. The message the
// application was launched from is handled once per process.
//
// Outside effects (snack bars, the meeting request, the current meeting, routes) go through
// PushEffects; enginePushEffects(engine) is the application's.

#include "ground/records/calendar_meeting_do.h"
#include "presentation/push/push_messaging_client.h"

#include <QObject>
#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}
class AppModel;
class EventBus;

// The dashboard's side of a push set-up: alive while its owner holds it and keeps it mounted.
struct PushContext {
    bool mounted = true;
};

class PushEffects {
public:
    virtual ~PushEffects() = default;
    // The information snack bar (one line).
    virtual void showInfoSnackBar(const QString &message) = 0;
    // The notification snack bar; replaces one already shown. `onTap` runs on a tap.
    virtual void showNotificationSnackBar(const QString &title, const QString &body, std::function<void()> onTap) = 0;
    virtual void setSnackBarLoader(bool on) = 0;
    virtual void closeSnackBar() = 0;
    // Answers the meeting, or null when the request failed.
    virtual void requestMeetingInfo(const QString &meetingId, std::function<void(CalendarMeetingPtr)> done) = 0;
    virtual void setCurrentMeeting(CalendarMeetingPtr meeting) = 0;
    virtual void openPastMeetingScreen() = 0;
    virtual void openLiveTranscriptScreen() = 0;
};

std::unique_ptr<PushEffects> enginePushEffects(engine::Engine &engine);

class FCMNotificationService : public QObject {
    Q_OBJECT
public:
    using TokenCallback = std::function<void(const QString &token)>;

    static inline const QString kPermissionDenied =
        QStringLiteral("Notifications permission required for better user experience, Kindly provide it from App settings");

    FCMNotificationService(std::shared_ptr<PushMessagingClient> client, AppModel *appModel, EventBus *bus,
                           std::unique_ptr<PushEffects> effects, QObject *parent = nullptr);
    ~FCMNotificationService() override;

    // The engine's, over unavailablePushClient() unless the registry already holds one.
    static FCMNotificationService &of(engine::Engine &engine);

    QCoro::Task<> initFCM(std::weak_ptr<PushContext> context, TokenCallback onToken);

    // Stores a new or changed token and reports it; an absent or unchanged one does nothing.
    QCoro::Task<> saveFCMTokenAndInfo(std::optional<QString> token, TokenCallback onToken);
    void parseFCMAndDoActions(std::weak_ptr<PushContext> context, const PushMessage &message);
    void handleNotificationOnClick(std::weak_ptr<PushContext> context, const PushMessage &message);
    void requestMeetingDetailsThenNavigateLiveScreen(std::weak_ptr<PushContext> context, const QString &meetingId);

    bool listenersAttached() const { return m_listenersAttached; }

private:
    void attachListeners();

    std::shared_ptr<PushMessagingClient> m_client;
    AppModel *m_appModel;
    EventBus *m_bus;
    std::unique_ptr<PushEffects> m_effects;
    bool m_listenersAttached = false;
    bool m_unavailableLogged = false;
    bool m_initialMessageTaken = false;
    // What the listeners use: the newest initFCM's.
    std::weak_ptr<PushContext> m_context;
    TokenCallback m_onToken;
};

} // namespace mirel

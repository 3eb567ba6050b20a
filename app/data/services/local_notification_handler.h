#pragma once
// The application's own desktop notifications, posted through the engine's notifications
// facility: the recording status (one notification, replaced as the recording runs, pauses or is
// interrupted), the time-limit notices, and the two pre-meeting categories whose take-notes
// action and withdrawal by meeting are handled here. Taps and actions go to the callbacks the
// tray service sets.
//
// A desktop without a notification server must not break a recording: every failure of the
// facility is logged on "mirel.notifications" and swallowed, so each call completes normally.
// Without a facility at all (tools, tests) every call completes and posts nothing.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

namespace mirel {

namespace engine {
class Engine;
class NotificationFacility;
struct NotificationResponse;
} // namespace engine

class LocalNotificationHandler : public QObject {
    Q_OBJECT
public:
    static constexpr int kRecordingNotificationId = 1001;
    static constexpr int kTimerWarningNotificationId = 1002;

    static inline const QString kTakeNotesAction = QStringLiteral("TAKE_NOTES");
    static inline const QString kJoinTakeNotesCategory = QStringLiteral("pre_meeting_join_take_notes");
    static inline const QString kTakeNotesCategory = QStringLiteral("pre_meeting_take_notes");

    // (meeting id, meeting link or none). The link is an http or https address; any other link
    // is dropped before the callback.
    using PreMeetingTakeNotesCallback = std::function<void(const QString &meetingId, const std::optional<QString> &link)>;
    using RecordingTapCallback = std::function<void()>;

    explicit LocalNotificationHandler(std::shared_ptr<engine::NotificationFacility> facility,
                                      QObject *parent = nullptr);
    ~LocalNotificationHandler() override;

    // The engine's handler over its facility (PlatformFacilities::notifications), made on first use.
    static LocalNotificationHandler &of(engine::Engine &engine);

    // Registers the two pre-meeting categories and asks whether the desktop shows notifications
    // (a notification server answers). Runs once: the flag is set before anything is awaited,
    // so overlapping calls initialise once; later calls answer false at once.
    QCoro::Task<bool> initNotifications();
    // 1001: "Recording in progress" / "Recording paused", body "Tap here to check", or after a
    // call interruption "Recording paused" / "Open app to resume recording". No sound.
    QCoro::Task<> showRecordingNotification(bool paused, bool pausedDueToInterruption = false);
    // 1001: "Recording paused" with "Press resume to continue recording" (ended) or
    // "Recording paused due to interruption".
    QCoro::Task<> showInterruptionNotification(bool ended);
    // 1002, with sound.
    QCoro::Task<> showTimerWarningNotification(QString title, QString body);
    QCoro::Task<> cancelRecordingNotification();
    // Withdraws the meeting's kind 0 notification, then its kind 1.
    QCoro::Task<> cancelPreMeetingNotifications(QString meetingId);

    // (FNV-1a of the UTF-8 text & 0xFFFFFF) | (kind << 24); the same for the same text in every
    // process.
    static int notificationIdFor(const QString &meetingId, int kind);
    // "<meeting id>|<link>": the part before the first "|" is the id (empty: none), the rest the
    // link (empty: none). Without "|" the whole text is the id.
    static std::optional<std::pair<QString, std::optional<QString>>>
    parsePreMeetingPayload(const std::optional<QString> &payload);

    // A tap or an action on one of the notifications (from the facility).
    void handleResponse(const engine::NotificationResponse &response);

    // Hooks for the tray service: set at its initialisation, cleared (empty function) at its
    // disposal. A response arriving while they are empty is ignored.
    void setPreMeetingTakeNotesCallback(PreMeetingTakeNotesCallback callback);
    void setRecordingNotificationTapCallback(RecordingTapCallback callback);

    bool isInitialised() const { return m_initialised; }

private:
    QCoro::Task<> post(int id, QString title, QString body, bool sound);
    QCoro::Task<> withdraw(int id);

    std::shared_ptr<engine::NotificationFacility> m_facility;
    bool m_initialised = false;
    PreMeetingTakeNotesCallback m_takeNotes;
    RecordingTapCallback m_recordingTap;
};

} // namespace mirel

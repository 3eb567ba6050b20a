#pragma once
// The main engine's side of meeting detection. The host reports applications that start and stop
// using the microphone on "mirel/meeting_detection"; this service asks the host for the
// meeting-detected panel on "mirel/system_notifications" (one panel per application within 30
// seconds on the wall clock), starts a recording when the panel is answered with take notes, and
// ends that recording when the same application lets go of the microphone. It also forwards the
// tray service's pre-meeting alerts to the same panel and hands their take-notes answer back.
//
//     auto &detection = MeetingDetectionService::of(engine);
//     detection.setRecordingActivity({[c] { return c->isRecordingActive(); },
//                                     [c] { c->endRecordingFromActivity(); }});
//     spawn(detection.start(), sink);
//
// One instance per main engine, in its object registry.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "data/events/event_bus.h"

namespace mirel::engine {
class Engine;
class MethodChannel;
struct MethodCall;
class MethodResult;
using MethodResultPtr = std::shared_ptr<MethodResult>;
} // namespace mirel::engine

namespace mirel {

// What detection needs of the recording coordinator.
struct RecordingActivity {
    // True from a recording's start until it ends, also while paused.
    std::function<bool()> isRecordingActive;
    // Ends the recording through whichever screen drives it.
    std::function<void()> endRecordingFromActivity;
};

class MeetingDetectionService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kDetectionChannel = "mirel/meeting_detection";
    static constexpr const char *kNotificationsChannel = "mirel/system_notifications";
    static constexpr qint64 kPanelWindowMs = 30'000;

    // The engine's instance, made on first use.
    static MeetingDetectionService &of(engine::Engine &engine);
    explicit MeetingDetectionService(engine::Engine &engine);
    ~MeetingDetectionService() override;

    // Installs the two handlers, asks for permission, then starts the host's monitoring. Once
    // until stop().
    QCoro::Task<> start();
    // Stops the host's monitoring; the handlers stay.
    QCoro::Task<> stop();
    bool isStarted() const { return m_started; }

    // Asks the host for the pre-meeting panel; an absent link is sent as "".
    QCoro::Task<> showPreMeetingAlert(QString meetingId, std::optional<QString> meetingLink, QString title,
                                      QString subtitle, QString bigText, QString buttonLabel,
                                      bool showButton = true);

    // Set by the tray service while it runs; called with the meeting id and link (absent when
    // empty) when the pre-meeting panel is answered with take notes.
    std::function<void(const QString &meetingId, const std::optional<QString> &meetingLink)> preMeetingTakeNotes;

    // The coordinator's view of the recording (without one, no recording is active).
    void setRecordingActivity(RecordingActivity activity) { m_activity = std::move(activity); }

    // The application whose panel was answered with take notes, while remembered.
    const std::optional<QString> &takeNotesBundle() const { return m_takeNotesBundle; }

    static QString canonicalBundle(const QString &bundleId);
    // The name shown for an application: the known-applications table, else the reported name
    // when it says more than the raw identifier, else the identifier's last component.
    static QString displayName(const QString &canonical, const QString &rawBundleId, const QString &appName);
    static const QHash<QString, QString> &knownApplications();

private:
    void handleDetection(const engine::MethodCall &call, engine::MethodResultPtr result);
    void handleNotification(const engine::MethodCall &call, engine::MethodResultPtr result);
    void onMeetingAppDetected(const QString &bundleId, const QString &appName);
    void onMeetingAppEnded(const QString &bundleId);
    void startRecordingFlow();
    bool recordingActive() const;

    engine::Engine &m_engine;
    std::unique_ptr<engine::MethodChannel> m_detection;
    std::unique_ptr<engine::MethodChannel> m_notifications;
    QHash<QString, QDateTime> m_lastPanel;
    std::optional<QString> m_takeNotesBundle;
    // The remembered application started the recording now running: its end forgets it.
    bool m_takeNotesOwnsRecording = false;
    bool m_started = false;
    RecordingActivity m_activity;
    Subscription m_startSub, m_stopSub, m_cancelSub;
};

} // namespace mirel

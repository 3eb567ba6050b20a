#pragma once
// The three panel applications' logic: for each, its snapshot (read from the state map the host
// relays with "setState"; a map that does not read keeps the previous snapshot), its bridge on
// the panel engine's channel ("ready" once on creation, the sends back to the host) and the
// view model its QML shows. Decisions and texts are made here; QML only lays them out.
//
//   tray popover     mirel/tray_popover     TrayPopoverModel
//   recording pill   mirel/recording_pill   RecordingPillModel
//   meeting panel    mirel/meeting_popup    MeetingDetectedModel
//
// The popover and the pill count elapsed time themselves once a second on the engine's clock; the
// pill's button tooltips wait for their hover delay on the same clock.

#include "engine/method_channel.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <chrono>
#include <memory>
#include <optional>

class QImage;

namespace mirel {

class ClockTimer;
namespace engine {
class Engine;
}

// --- shared

// The panel's channel: "ready" on creation, "setState" maps handed to `onState`.
class PanelBridge {
public:
    PanelBridge(engine::Engine &engine, const QString &channel, std::function<void(const QVariantMap &)> onState);
    void send(const QString &method, const QVariant &arguments = {}) const;

private:
    engine::MethodChannel m_channel;
    std::function<void(const QVariantMap &)> m_onState;
};

namespace panels {

// Elapsed recording seconds as the panels show them: paused, the paused seconds (0 when none);
// running, now minus the start (0 when none, never negative).
qint64 elapsedSeconds(bool paused, std::optional<qint64> startedAtMs, std::optional<qint64> pausedSeconds, qint64 nowMs);
// "01:05", "1:02:05".
QString formatElapsed(qint64 seconds);

} // namespace panels

// --- tray popover

struct TrayPopoverMeeting {
    QString id;
    QString title;
    QDateTime start;   // local
    QDateTime end;     // local
    std::optional<QString> meetingLink;
    bool isOngoing = false;
};

struct TrayPopoverSnapshot {
    bool isAuthenticated = false;
    bool isRecording = false;
    bool isPaused = false;
    std::optional<qint64> recordingStartedAtMs;
    std::optional<qint64> recordingPausedElapsedSeconds;
    QList<TrayPopoverMeeting> today, tomorrow, later;
    std::optional<TrayPopoverMeeting> next;
    std::optional<QString> appVersion;

    // None when the map does not read (a meeting without id, startMs or endMs, a wrong type).
    static std::optional<TrayPopoverSnapshot> fromMap(const QVariantMap &map);
};

namespace popover {

// "In progress", "Starts now", "Starts in 5m", "Starts in 2h", "Starts in 1h 30m", "Starts in 48h".
QString captionFor(const TrayPopoverMeeting &meeting, const QDateTime &now);
// "09:05–13:30".
QString formatTimeRange(const QDateTime &start, const QDateTime &end);
// "Tue Mar 4".
QString shortDate(const QDateTime &date);

struct Section {
    QString header;                      // "TODAY", "TOMORROW", "LATER"
    QList<TrayPopoverMeeting> meetings;
    int hidden = 0;                      // "+ N more" under the last section only
    bool includeDate = false;            // LATER only
};
// At most three meetings in all (today without the next meeting, then tomorrow, then later).
QList<Section> sections(const TrayPopoverSnapshot &snapshot);

} // namespace popover

class TrayPopoverModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    // {} without a next meeting; else id, title, caption, timeRange, ongoing, hasLink, joinText.
    Q_PROPERTY(QVariantMap next READ next NOTIFY timeChanged)
    // [{header, rows: [{id, title, time}], moreText}]
    Q_PROPERTY(QVariantList sections READ sectionList NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    // Time-dependent texts also change on the one-second tick (the rest only with a new state).
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY timeChanged)
public:
    explicit TrayPopoverModel(engine::Engine &engine, QObject *parent = nullptr);
    ~TrayPopoverModel() override;

    const TrayPopoverSnapshot &snapshot() const { return m_snapshot; }
    bool authenticated() const { return m_snapshot.isAuthenticated; }
    QString versionText() const;
    QVariantMap next() const;
    QVariantList sectionList() const;
    bool recording() const { return m_snapshot.isRecording; }
    bool paused() const { return m_snapshot.isPaused; }
    QString elapsedText() const;

    // "action" with {key, closePopover: true}.
    Q_INVOKABLE void sendAction(const QString &key);

signals:
    void changed();
    void timeChanged();

private:
    QDateTime now() const;
    engine::Engine &m_engine;
    TrayPopoverSnapshot m_snapshot;
    std::unique_ptr<PanelBridge> m_bridge;
    std::unique_ptr<ClockTimer> m_tick;
};

// --- recording pill

struct RecordingPillSnapshot {
    bool isRecording = false;
    bool isPaused = false;
    std::optional<qint64> recordingStartedAtMs;
    std::optional<qint64> recordingPausedElapsedSeconds;
    QString meetingTitle;

    static std::optional<RecordingPillSnapshot> fromMap(const QVariantMap &map);
};

class RecordingPillModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY timeChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    // The button whose tooltip shows ("" for none): the hovered one, once hovered for 500 ms.
    Q_PROPERTY(QString tooltipButton READ tooltipButton NOTIFY tooltipChanged)
    // How far the running status dot's colour has moved from red to its lighter red: 0 to 1 and
    // back, 1100 ms each way. It moves in steps of kPulseStep, which also bring the time, and
    // only while the pill is on screen and not paused, so the pill draws about two frames a
    // second rather than one per display refresh; paused or hidden it rests at 0 and the time
    // moves once a second.
    Q_PROPERTY(qreal dotPulse READ dotPulse NOTIFY pulseChanged)
public:
    static constexpr std::chrono::milliseconds kTooltipDelay{500};
    static constexpr std::chrono::milliseconds kPulseHalf{1100};
    static constexpr std::chrono::milliseconds kPulseStep{550};

    explicit RecordingPillModel(engine::Engine &engine, QObject *parent = nullptr);
    ~RecordingPillModel() override;

    const RecordingPillSnapshot &snapshot() const { return m_snapshot; }
    QString elapsedText() const;
    // The title as given, or "Untitled Meeting" when blank.
    QString title() const;
    QString subtitle() const { return m_snapshot.isPaused ? QStringLiteral("Paused") : QStringLiteral("Microphone"); }
    bool paused() const { return m_snapshot.isPaused; }

    // "action" with {key}.
    Q_INVOKABLE void sendAction(const QString &key);
    // The host moves the panel with the pointer.
    Q_INVOKABLE void startDrag();
    // The view tells when the pointer enters (true) or leaves (false) a button, by its name.
    Q_INVOKABLE void hoverButton(const QString &button, bool hovered);
    QString tooltipButton() const { return m_tooltipButton; }
    // The view tells whether its window is on screen.
    Q_INVOKABLE void setShown(bool shown);
    qreal dotPulse() const;

signals:
    void changed();
    void timeChanged();
    void tooltipChanged();
    void pulseChanged();

private:
    void setTooltipButton(const QString &button);
    // Starts or stops the dot's steps as the pill shows, hides, pauses or runs.
    void updatePulse();

    engine::Engine &m_engine;
    RecordingPillSnapshot m_snapshot;
    std::unique_ptr<PanelBridge> m_bridge;
    std::unique_ptr<ClockTimer> m_tick;
    QString m_hoveredButton;
    QString m_tooltipButton;
    std::unique_ptr<ClockTimer> m_tooltipDelay;
    bool m_shown = false;
    bool m_pulsing = false;
    int m_pulseStep = 0; // steps taken since the dot last rested
};

// --- meeting-detected panel

struct MeetingDetectedSnapshot {
    QString appName;
    std::optional<QByteArray> iconPng;
    std::optional<QString> title, subtitle, bigText, buttonLabel;
    bool showButton = true;

    static std::optional<MeetingDetectedSnapshot> fromMap(const QVariantMap &map);
};

class MeetingDetectedModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString titleText READ titleText NOTIFY changed)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY changed)
    Q_PROPERTY(QString bigText READ bigText NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(bool showButton READ showButton NOTIFY changed)
    // A data URL of the icon, already cropped to cover its 28 pt square and cut to the square's
    // corners rounded 8 (drawn at three pixels a point); empty without an icon or when its bytes
    // are no image (the view shows the monogram).
    Q_PROPERTY(QString iconSource READ iconSource NOTIFY changed)
public:
    explicit MeetingDetectedModel(engine::Engine &engine, QObject *parent = nullptr);

    const MeetingDetectedSnapshot &snapshot() const { return m_snapshot; }
    QString titleText() const;
    QString subtitleText() const { return m_snapshot.subtitle.value_or(QString()); }
    QString bigText() const;
    QString buttonLabel() const;
    bool showButton() const { return m_snapshot.showButton; }
    QString iconSource() const { return m_iconSource; }

    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void takeNotes();
    // Called by the view once the card is laid out; heights that are not positive are skipped.
    Q_INVOKABLE void reportHeight(double height);

signals:
    void changed();

private:
    MeetingDetectedSnapshot m_snapshot;
    QString m_iconSource;
    std::unique_ptr<PanelBridge> m_bridge;
};

// The app glyph as the meeting-detected panel draws it: `png` decoded, scaled to cover an
// `edge`-pixel square, centred, with corners rounded `radius` pixels transparent; a null image
// when the bytes are no image.
QImage roundedAppGlyph(const QByteArray &png, int edge, qreal radius);

// The panel entries: each makes its model, shows its QML with the model as `model`.
void runTrayPopoverApp(engine::Engine &engine);
void runRecordingPillApp(engine::Engine &engine);
void runMeetingDetectedPopupApp(engine::Engine &engine);

} // namespace mirel

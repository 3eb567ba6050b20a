#pragma once
// The recording player card's logic: resolving the playable address (bounded to 30 s; a failure
// or time-out leaves the card disabled without the unavailable text), play and pause (from the
// start again after the end), ±15 s seeks clamped to the recording, the seek bar's drag (player
// positions ignored while dragging, a seek on release), and the state the view draws. The player
// itself is behind AudioPlayerBackend (QtMultimedia in the app, a fake in tests). A player error
// (a recording that cannot be opened) makes the card failed: "Recording unavailable", not
// playing, controls disabled.

#include "engine/clock.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

class AudioPlayerBackend {
public:
    virtual ~AudioPlayerBackend() = default;
    virtual void setSource(const QUrl &url) = 0;
    virtual void play(std::int64_t fromMs) = 0;
    virtual void pause() = 0;
    // Empty when the player took the seek, else why it could not (the recording cannot seek).
    virtual QString seek(std::int64_t ms) = 0;

    // Set by the controller.
    std::function<void(std::int64_t)> durationChanged;
    std::function<void(std::int64_t)> positionChanged;
    std::function<void(bool playing)> playingChanged;
    std::function<void()> completed;
    // The recording could not be opened or played (the backend's own words).
    std::function<void(const QString &error)> failed;
};

class InsightPlayerController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY changed)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY changed)
public:
    // Answers the address, or nothing; called once, at start.
    using Resolver = std::function<QCoro::Task<std::optional<QString>>()>;
    static constexpr std::chrono::milliseconds kResolveLimit{30000};

    InsightPlayerController(QString meetingId, AudioPlayerBackend &backend, Resolver resolver, Clock &clock,
                            QObject *parent = nullptr);

    void start();
    Q_INVOKABLE void togglePlayPause();
    void seekRelative(std::int64_t stepMs);
    Q_INVOKABLE void skip(int seconds) { seekRelative(std::int64_t(seconds) * 1000); }
    Q_INVOKABLE void dragStart();
    void dragTo(std::int64_t ms);
    void dragEnd(std::int64_t ms);
    // The seek bar's values from QML (whole milliseconds).
    Q_INVOKABLE void dragToValue(double ms) { dragTo(std::int64_t(ms)); }
    Q_INVOKABLE void dragEndValue(double ms) { dragEnd(std::int64_t(ms)); }
    double sliderMaximum() const;
    double sliderValue() const;

    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool playing() const { return m_playing; }
    bool enabled() const { return !m_loading && !m_failed && !m_url.isEmpty(); }
    std::int64_t position() const { return m_position; }
    std::int64_t duration() const { return m_duration; }
    QString positionText() const;
    QString durationText() const;
    // "Recording unavailable" when failed (unknown session, or a player error), else empty.
    QString unavailableText() const;

    // What the log shows of an address: scheme, host and path (never its query or signature).
    static QString addressForLog(const QString &url);

signals:
    void changed();

private:
    QCoro::Task<> resolve();
    void finishResolving(const std::optional<QString> &url);

    QString m_meetingId;
    AudioPlayerBackend &m_backend;
    Resolver m_resolver;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_limit;
    bool m_resolving = false;
    bool m_loading = true;
    bool m_failed = false;
    bool m_playing = false;
    bool m_dragging = false;
    QString m_url;
    std::int64_t m_position = 0;
    std::int64_t m_duration = 0;
};

} // namespace mirel

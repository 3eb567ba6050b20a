/*
 * Resolves a recording's address, hands it to the audio backend and turns the backend's callbacks
 * into the state the card draws. start() sets resolve() against a timer; both end in
 * finishResolving(), and m_resolving lets only the first of them through. From then on user
 * actions go out as backend calls, while the callbacks set in the constructor bring duration,
 * position, playing and failure back. Both directions write m_position, and m_dragging keeps the
 * backend's position reports out of it while the user holds the bar.
 */
#include "presentation/meeting_insights/insight_player.h"

#include "engine/async.h"
#include "presentation/meeting_insights/insight_text_rules.h"

#include <QDebug>

namespace mirel {

InsightPlayerController::InsightPlayerController(QString meetingId, AudioPlayerBackend &backend, Resolver resolver,
                                                 Clock &clock, QObject *parent)
    : QObject(parent), m_meetingId(std::move(meetingId)), m_backend(backend), m_resolver(std::move(resolver)), m_clock(clock)
{
    // The callbacks stay in the backend, which this object refers to but does not own, so they
    // hold a QPointer that turns null on destruction instead of a bare this.
    QPointer<InsightPlayerController> self(this);
    m_backend.durationChanged = [self](std::int64_t ms) {
        if (!self)
            return;
        self->m_duration = ms;
        emit self->changed();
    };
    m_backend.positionChanged = [self](std::int64_t ms) {
        if (!self || self->m_dragging)
            return;
        self->m_position = ms;
        emit self->changed();
    };
    m_backend.playingChanged = [self](bool playing) {
        // A player that failed may still call itself playing: the card shows it stopped.
        if (!self || (playing && self->m_failed))
            return;
        self->m_playing = playing;
        emit self->changed();
    };
    m_backend.failed = [self](const QString &error) {
        if (!self)
            return;
        qInfo().noquote() << "[InsightAudioPlayer] player error:" << error;
        self->m_failed = true;
        self->m_playing = false;
        // Ending the drag here makes its remaining dragTo and dragEnd calls do nothing.
        self->m_dragging = false;
        emit self->changed();
    };
    m_backend.completed = [self] {
        if (!self)
            return;
        self->m_playing = false;
        // With the position at the duration, the next togglePlayPause starts from 0, since it
        // resumes only from a position below the duration.
        self->m_position = self->m_duration;
        emit self->changed();
    };
}

QString InsightPlayerController::addressForLog(const QString &url)
{
    const QUrl u(url);
    return u.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::RemovePort);
}

double InsightPlayerController::sliderMaximum() const { return insight_text::sliderRange(m_duration, m_position).maximum; }
double InsightPlayerController::sliderValue() const { return insight_text::sliderRange(m_duration, m_position).value; }

void InsightPlayerController::start()
{
    const QString id = m_meetingId.trimmed();
    if (id.isEmpty() || id == QLatin1String("Unknown")) {
        m_loading = false;
        m_failed = true;
        emit changed();
        return;
    }
    // Set before resolve() is spawned: an answer that comes without suspending would otherwise be
    // dropped by the m_resolving check there.
    m_resolving = true;
    QPointer<InsightPlayerController> self(this);
    m_limit = m_clock.schedule(kResolveLimit, false, [self] {
        if (self && self->m_resolving) {
            qInfo().noquote() << "[InsightAudioPlayer] resolving the recording address timed out";
            self->finishResolving(std::nullopt);
        }
    });
    spawn(resolve(), {});
}

QCoro::Task<> InsightPlayerController::resolve()
{
    auto alive = lifeGuard(this);
    std::optional<QString> url;
    try {
        auto request = m_resolver();
        url = co_await std::move(request);
    } catch (const std::exception &e) {
        if (alive)
            qInfo().noquote() << "[InsightAudioPlayer] resolving the recording address failed:" << e.what();
    }
    // A time-out does not stop the request. Its late answer finds m_resolving false and is
    // dropped, so the card stays as the time-out left it.
    if (!alive || !m_resolving)
        co_return;
    finishResolving(url);
}

void InsightPlayerController::finishResolving(const std::optional<QString> &url)
{
    m_resolving = false;
    m_limit.reset();
    m_loading = false;
    // Cleared before setSource, so a failure the backend reports from within that call is not
    // overwritten. Without an address m_url stays empty, which alone makes enabled() false.
    m_failed = false;
    if (url && !url->isEmpty()) {
        qInfo().noquote() << "[InsightAudioPlayer] setSourceUrl:" << addressForLog(*url);
        m_backend.setSource(QUrl(*url));
        m_url = *url;
    }
    emit changed();
}

void InsightPlayerController::togglePlayPause()
{
    if (m_failed)
        return;
    if (m_url.isEmpty()) {
        qInfo().noquote() << "[InsightAudioPlayer] togglePlayPause: no URL";
        return;
    }
    if (m_playing) {
        m_backend.pause();
        return;
    }
    // With a duration of 60000, a position of 15000 resumes there and one of 60000 starts again at
    // 0. An unknown duration (0) also starts at 0.
    const std::int64_t from = (m_duration > 0 && m_position < m_duration) ? m_position : 0;
    m_backend.play(from);
}

void InsightPlayerController::seekRelative(std::int64_t stepMs)
{
    if (m_duration == 0)
        return;
    const std::int64_t target = insight_text::seekTarget(m_position, stepMs, m_duration);
    m_backend.seek(target);
    // Moved at once, without waiting for the backend's report, so quick repeated skips add up: two
    // of 15 s from 10000 aim at 25000, then 40000.
    m_position = target;
    emit changed();
}

void InsightPlayerController::dragStart()
{
    if (!enabled())
        return;
    m_dragging = true;
}

void InsightPlayerController::dragTo(std::int64_t ms)
{
    if (!m_dragging)
        return;
    m_position = ms;
    emit changed();
}

void InsightPlayerController::dragEnd(std::int64_t ms)
{
    if (!m_dragging)
        return;
    if (const QString error = m_backend.seek(ms); !error.isEmpty())
        qWarning().noquote() << "[InsightAudioPlayer] seek (end) failed: " + error;
    else
        qInfo().noquote() << "[InsightAudioPlayer] seek (end) to" << ms;
    // Released only after the seek, so positions reported during that call do not pull the bar
    // back.
    m_dragging = false;
    emit changed();
}

QString InsightPlayerController::positionText() const { return insight_text::formatDuration(m_position); }
QString InsightPlayerController::durationText() const { return insight_text::formatDuration(m_duration); }
QString InsightPlayerController::unavailableText() const
{
    return m_failed ? QStringLiteral("Recording unavailable") : QString();
}

} // namespace mirel

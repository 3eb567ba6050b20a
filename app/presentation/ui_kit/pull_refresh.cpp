/*
 * Finger pulls and wheel turns feed two separate distances, and progress() reports the larger one
 * against the threshold. Both inputs are refused while the state is Refreshing. Entering that
 * state emits refreshRequested(), and only finish() leaves it, so whoever runs the refresh must
 * call finish() on failure too.
 */
#include "presentation/ui_kit/pull_refresh.h"

#include <algorithm>

namespace mirel {

void PullToRefresh::setThreshold(qreal threshold)
{
    // The floor of 1 keeps the division in progress() away from zero.
    threshold = std::max<qreal>(threshold, 1);
    if (threshold == m_threshold)
        return;
    m_threshold = threshold;
    emit thresholdChanged();
    emit progressChanged();
}

qreal PullToRefresh::progress() const
{
    if (m_state == State::Refreshing)
        return 1;
    return std::clamp(std::max(m_distance, m_wheelDistance) / m_threshold, qreal(0), qreal(1));
}

void PullToRefresh::pull(qreal distance)
{
    if (m_state == State::Refreshing)
        return;
    distance = std::max<qreal>(distance, 0);
    if (distance != m_distance) {
        m_distance = distance;
        emit progressChanged();
    }
    setState(distance >= m_threshold ? State::Armed : distance > 0 ? State::Pulling : State::Idle);
}

bool PullToRefresh::release()
{
    if (m_state == State::Refreshing)
        return false;
    const bool armed = m_state == State::Armed;
    m_distance = 0;
    setState(armed ? State::Refreshing : State::Idle);
    emit progressChanged();
    // The state is already Refreshing here, so a handler that calls finish() straight away still
    // takes effect.
    if (armed)
        emit refreshRequested();
    return armed;
}

void PullToRefresh::finish()
{
    if (m_state != State::Refreshing)
        return;
    setState(State::Idle);
    emit progressChanged();
}

bool PullToRefresh::wheel(QPointF angleDelta, QPointF pixelDelta, bool atTop)
{
    if (m_state == State::Refreshing)
        return false;
    // With the default threshold of 80, single notches add up to 32, 64 and 96, so the third one
    // starts the refresh.
    const qreal up = pixelDelta.y() != 0 ? pixelDelta.y() : angleDelta.y() / 120 * wheelNotchDistance;
    if (!atTop || up <= 0) {
        wheelIdle();
        return false;
    }
    m_wheelDistance += up;
    emit progressChanged();
    if (m_wheelDistance < m_threshold)
        return false;
    m_wheelDistance = 0;
    m_distance = 0;
    setState(State::Refreshing);
    emit refreshRequested();
    return true;
}

void PullToRefresh::wheelIdle()
{
    if (m_wheelDistance == 0)
        return;
    m_wheelDistance = 0;
    emit progressChanged();
}

void PullToRefresh::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

} // namespace mirel

#pragma once
// Pull-to-refresh of PageScrollLayout as a state machine: the view reports how far the list is
// pulled past its top while the finger is down and when it lets go; a release at or past the
// threshold asks for one refresh and holds the spinner until the refresh is finished. Pulls
// while a refresh runs are ignored, so one gesture never starts two refreshes.
//
// The mouse wheel pulls too: upward wheel turns while the list sits at its top add up, and once
// they reach the threshold a refresh starts at once (there is no finger to let go). A turn down,
// a list away from its top or a pause (wheelIdle) starts the count again.

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class PullToRefresh : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal threshold READ threshold WRITE setThreshold NOTIFY thresholdChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)
public:
    enum class State { Idle, Pulling, Armed, Refreshing };
    Q_ENUM(State)

    // How far (pt) the list must be pulled past its top for a release to refresh.
    static constexpr qreal defaultThreshold = 80;

    using QObject::QObject;

    qreal threshold() const { return m_threshold; }
    void setThreshold(qreal threshold);
    State state() const { return m_state; }
    bool refreshing() const { return m_state == State::Refreshing; }
    // The pull so far as a share of the threshold, 0..1 (1 while refreshing).
    qreal progress() const;

    // The finger is down and the list is `distance` pt past its top (0 or less: not past it).
    Q_INVOKABLE void pull(qreal distance);
    // The finger is up. Past the threshold this starts a refresh: state Refreshing and
    // refreshRequested() once. True when it started one.
    Q_INVOKABLE bool release();
    // The refresh is done: back to Idle.
    Q_INVOKABLE void finish();

    // How far one notch of a mouse wheel (120 in angle delta) pulls: three notches pass the
    // default threshold.
    static constexpr qreal wheelNotchDistance = 32;
    // A wheel turn: `angleDelta`/`pixelDelta` as the wheel event has them (positive y: up, towards
    // the top; a pixel delta, from touchpads, wins when it is set); `atTop`: the list shows its
    // top. True when this turn started a refresh.
    Q_INVOKABLE bool wheel(QPointF angleDelta, QPointF pixelDelta, bool atTop);
    // The wheel has rested: the count starts again.
    Q_INVOKABLE void wheelIdle();

signals:
    void thresholdChanged();
    void stateChanged();
    void progressChanged();
    void refreshRequested();

private:
    void setState(State state);

    qreal m_threshold = defaultThreshold;
    qreal m_distance = 0;
    qreal m_wheelDistance = 0;
    State m_state = State::Idle;
};

} // namespace mirel

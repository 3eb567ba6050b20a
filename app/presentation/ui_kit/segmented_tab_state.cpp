/*
 * Keeps a tab bar's pill in step with a TabController and with the user's finger. Controller ticks
 * and gestures both end in setAlignment, either directly while dragging or through a spring run on
 * the ticker, and toAlignment updates the current index on the way. Nothing moves until setUp has
 * built the geometry, which needs both flex values and a positive width. A gesture runs panDown,
 * panUpdate, panEnd, and the last hands the chosen segment back to the controller.
 */
#include "segmented_tab_state.h"

#include "engine/clock.h"
#include "engine/engine.h"
#include "tab_controller.h"

#include <QQmlEngine>
#include <algorithm>
#include <cmath>

namespace mirel {

namespace {
// Release velocities below this count as none; above the top they are held to it (points/s).
constexpr double minFlingVelocity = 50;
constexpr double maxFlingVelocity = 8000;
// The velocity is read from the drag's last 100 ms; a drag that paused 40 ms before the release
// was let go at rest.
constexpr qint64 velocityWindowMs = 100;
constexpr qint64 stoppedAfterMs = 40;
} // namespace

SegmentedTabState::SegmentedTabState(QObject *parent) : QObject(parent) {}

SegmentedTabState::~SegmentedTabState() = default;

void SegmentedTabState::setEngine(engine::Engine *engine) { m_engine = engine; }

// An engine given through setEngine wins over the one found from the QML engine; panUpdate and
// trackedVelocity allow for a null answer.
engine::Engine *SegmentedTabState::engineForClock() const
{
    if (m_engine)
        return m_engine;
    return engine::Engine::of(qmlEngine(this));
}

void SegmentedTabState::setTabs(const QVariantList &tabs)
{
    if (tabs == m_tabs)
        return;
    m_tabs = tabs;
    emit tabsChanged();
    // Once the geometry exists, new tabs are stored and announced, but the segments keep their old
    // flex values.
    if (!m_geometry) {
        m_flex.clear();
        for (const QVariant &tab : tabs) {
            const QVariant flex = tab.toMap().value(QStringLiteral("flex"));
            // A tab without a flex entry weighs 1, so flex 2 followed by a tab without one gives
            // 2, 1.
            m_flex.push_back(flex.isValid() ? flex.toInt() : 1);
        }
        setUp();
    }
}

void SegmentedTabState::setController(TabController *controller)
{
    if (controller == m_controller)
        return;
    // Otherwise the former controller's ticks would go on re-aiming the pill.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    emit controllerChanged();
    // Before the geometry exists there is nothing to convert an index with, so setUp makes this
    // connection later.
    if (m_geometry && m_controller) {
        connect(m_controller, &TabController::animationValueChanged, this, &SegmentedTabState::onControllerTick);
        setAlignment(toAlignment(m_controller->index()));
    }
}

void SegmentedTabState::setBarWidth(qreal width)
{
    // Written as a negation so that NaN is turned away too.
    if (m_geometry || !(width > 0))
        return;
    m_pendingWidth = width;
    setUp();
}

// Called from both setTabs and setBarWidth; whichever supplies the missing half builds the
// geometry, once.
void SegmentedTabState::setUp()
{
    if (m_geometry || !(m_pendingWidth > 0) || m_flex.empty())
        return;
    m_geometry.emplace(m_flex, m_pendingWidth);
    emit geometryChanged();
    if (m_controller) {
        connect(m_controller, &TabController::animationValueChanged, this, &SegmentedTabState::onControllerTick);
        setAlignment(toAlignment(m_controller->index()));
    }
    // pillX was 0 without geometry and is notified by this signal, so it must go out even if the
    // alignment kept its value.
    emit alignmentChanged();
}

void SegmentedTabState::setAlignment(qreal alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    emit alignmentChanged();
}

void SegmentedTabState::setCurrentIndex(int index)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
}

// Needs the geometry, which callers check first. It also sets the current index, so asking for an
// alignment can emit currentIndexChanged.
double SegmentedTabState::toAlignment(double animationValue)
{
    const auto answer = m_geometry->animationValueToAlignment(animationValue);
    setCurrentIndex(answer.index);
    return answer.alignment;
}

void SegmentedTabState::onControllerTick()
{
    if (!m_geometry || !m_controller)
        return;
    animateIndicatorTo(toAlignment(m_controller->animationValue()));
}

// The tween restarts from where the pill is now, while the spring is built from the present
// m_value instead of zero.
void SegmentedTabState::animateIndicatorTo(double alignment)
{
    m_tweenBegin = m_alignment;
    m_tweenEnd = alignment;
    runInternal(ui_kit::PillSprings::fling(m_value));
}

void SegmentedTabState::animateIndicatorToNearest(double velocity)
{
    const double goal = toAlignment(m_currentIndex);
    m_tweenBegin = m_alignment;
    m_tweenEnd = goal;
    // The spring works in bar widths per second: 400 points/s on a 200 point bar is 2. The sign is
    // dropped because the value runs towards the goal whichever way that lies.
    const double speed = std::abs(velocity / m_geometry->barWidth());
    runInternal(ui_kit::PillSprings::release(speed));
}

void SegmentedTabState::runInternal(const ui_kit::SpringSimulation &simulation)
{
    m_value = std::clamp(simulation.x(0), 0.0, 1.0);
    // The simulation is captured by value because the ticks outlive this call.
    m_ticker.start(engineForClock(), [this, simulation](double seconds) {
        m_value = std::clamp(simulation.x(seconds), 0.0, 1.0);
        // From -1 to 1 at value 0.75 the pill stands at 0.5; holding the value to 0..1 keeps it
        // between the two ends.
        setAlignment(m_tweenBegin + (m_tweenEnd - m_tweenBegin) * m_value);
        if (simulation.isDone(seconds))
            m_ticker.stop();
    });
    if (!m_ticker.isActive()) { // no engine to tick with: arrive at once
        m_value = 1;
        setAlignment(m_tweenEnd);
    }
}

void SegmentedTabState::stopInternal() { m_ticker.stop(); }

void SegmentedTabState::tap(int index)
{
    if (!m_geometry || !m_controller || m_controller->indexIsChanging())
        return;
    // The pill is not aimed here: animateTo changes the animation value, and onControllerTick
    // takes it from there.
    stopInternal();
    m_controller->animateTo(index);
}

bool SegmentedTabState::panDown()
{
    m_samples.clear();
    m_dragX = 0;
    m_panAccepted = m_geometry && m_controller && !m_controller->indexIsChanging();
    if (!m_panAccepted)
        return false;
    stopInternal();
    if (!m_squeezed) {
        m_squeezed = true;
        emit squeezedChanged();
    }
    return true;
}

void SegmentedTabState::panUpdate(qreal dx)
{
    // A single NaN would stay in both m_dragX and the alignment, as each step builds on the last.
    if (!m_panAccepted || !m_geometry || !std::isfinite(dx))
        return;
    const auto moved = m_geometry->panUpdate(m_alignment, dx);
    setAlignment(moved.alignment);
    setCurrentIndex(moved.index);
    m_dragX += dx;
    if (auto *e = engineForClock()) {
        const qint64 now = engine::clockOf(*e).now().toMSecsSinceEpoch();
        m_samples.push_back({now, m_dragX});
        // At 1000 ms a sample from 899 goes and one from 900 stays; the one just added keeps the
        // list from emptying.
        while (!m_samples.empty() && m_samples.front().ms < now - velocityWindowMs)
            m_samples.erase(m_samples.begin());
    }
}

double SegmentedTabState::trackedVelocity() const
{
    auto *e = engineForClock();
    if (!e || m_samples.size() < 2)
        return 0;
    const qint64 now = engine::clockOf(*e).now().toMSecsSinceEpoch();
    const Sample &last = m_samples.back();
    if (now - last.ms > stoppedAfterMs)
        return 0;
    const Sample &first = m_samples.front();
    if (last.ms <= first.ms)
        return 0;
    // The mean over the kept samples: 30 points in 60 ms make 500 points/s.
    const double velocity = (last.x - first.x) / (last.ms - first.ms) * 1000;
    if (std::abs(velocity) < minFlingVelocity)
        return 0;
    return std::clamp(velocity, -maxFlingVelocity, maxFlingVelocity);
}

void SegmentedTabState::panEnd()
{
    m_panAccepted = false;
    if (m_geometry && m_controller) {
        // Read before the samples are cleared below.
        m_releaseVelocity = trackedVelocity();
        animateIndicatorToNearest(m_releaseVelocity);
        m_controller->setIndex(m_currentIndex);
    }
    m_samples.clear();
    if (m_squeezed) {
        m_squeezed = false;
        emit squeezedChanged();
    }
    emit released();
}

} // namespace mirel

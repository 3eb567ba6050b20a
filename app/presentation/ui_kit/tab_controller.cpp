/*
 * Holds the selected index and a continuous value that the tab bar and page view follow. The index
 * changes by a jump (setIndex), a timed run (animateTo) or the user's scrolling (followPage,
 * settlePage). The first two hold a change count while they work, and scrolling is ignored until
 * it is back at zero.
 */
#include "tab_controller.h"

#include "engine/engine.h"
#include "segmented_tab_geometry.h"

#include <QQmlEngine>
#include <algorithm>
#include <cmath>

namespace mirel {

TabController::TabController(QObject *parent) : QObject(parent) {}

TabController::~TabController() = default;

void TabController::setEngine(engine::Engine *engine) { m_engine = engine; }

engine::Engine *TabController::engineForClock() const
{
    if (m_engine)
        return m_engine;
    return engine::Engine::of(qmlEngine(this));
}

void TabController::setLength(int length)
{
    // At least one tab is kept, so the clamps to m_length - 1 have a valid range.
    length = std::max(length, 1);
    if (length == m_length)
        return;
    m_length = length;
    emit lengthChanged();
    if (m_index >= m_length) {
        m_ticker.stop();
        m_index = m_previousIndex = m_length - 1;
        emit indexChanged();
        setValue(m_index);
    }
}

void TabController::setValue(qreal value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit animationValueChanged();
}

// Changes are counted, and the signal goes out only on the first begin and the last end; each
// begin needs its end.
void TabController::beginChange()
{
    if (m_changing++ == 0)
        emit indexIsChangingChanged();
}

void TabController::endChange()
{
    if (--m_changing == 0)
        emit indexIsChangingChanged();
}

void TabController::setIndex(int index)
{
    index = std::clamp(index, 0, m_length - 1);
    if (index == m_index || m_length < 2)
        return;
    // Ends the run first, or its next tick would pull the value away from the jump.
    if (m_animating) {
        m_ticker.stop();
        m_animating = false;
        endChange();
    }
    m_previousIndex = m_index;
    m_index = index;
    // Listeners to the value signal see indexIsChanging true; jumpedTo follows once it is over.
    beginChange();
    emit indexChanged();
    setValue(index);
    endChange();
    emit jumpedTo(index);
}

void TabController::animateTo(int index)
{
    index = std::clamp(index, 0, m_length - 1);
    if (index == m_index || m_length < 2)
        return;
    m_previousIndex = m_index;
    m_index = index;
    // A new target during a run keeps the one begin already made, matching the single end.
    if (!m_animating) {
        m_animating = true;
        beginChange();
    }
    emit indexChanged();
    // Starting from the present value avoids a jump when a run is redirected halfway.
    m_animationFrom = m_value;
    const qreal to = index;
    m_ticker.start(engineForClock(), [this, to](double seconds) {
        const double t = std::min(1.0, seconds * 1000 / animationMs);
        setValue(m_animationFrom + (to - m_animationFrom) * ui_kit::easeCurve(t));
        if (t >= 1) {
            m_ticker.stop();
            m_animating = false;
            endChange();
        }
    });
    if (!m_ticker.isActive()) { // no engine to tick with: go there at once
        setValue(to);
        m_animating = false;
        endChange();
    }
}

void TabController::followPage(qreal page)
{
    if (indexIsChanging() || !std::isfinite(page))
        return;
    // From index 0, page 0.6 keeps the index and gives value 0.6; page 1.4 moves the index to 1
    // and gives 1.4.
    if (std::abs(page - m_index) > 1) {
        m_previousIndex = m_index;
        m_index = std::clamp(int(std::round(page)), 0, m_length - 1);
        emit indexChanged();
    }
    setValue(m_index + std::clamp(page - m_index, -1.0, 1.0));
}

void TabController::settlePage(qreal page)
{
    if (!std::isfinite(page))
        return;
    const int nearest = std::clamp(int(std::round(page)), 0, m_length - 1);
    if (nearest != m_index && !indexIsChanging()) {
        m_previousIndex = m_index;
        m_index = nearest;
        emit indexChanged();
    }
    // Asked again because an indexChanged handler may have started a change.
    if (!indexIsChanging())
        setValue(m_index + std::clamp(page - m_index, -1.0, 1.0));
}

} // namespace mirel

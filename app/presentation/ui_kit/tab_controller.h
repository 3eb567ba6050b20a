#pragma once
// The tab controller of a tabbed screen: the current index and a continuous animation value
// (the index while still, fractional while the pages move). The segmented tab bar follows its
// animation value; the page view below drives it while the user swipes (followPage with the
// page view's contentX / width, settlePage when the movement ends) and follows it while it
// animates to a tapped index (about every 16 ms on the engine's clock, 300 ms, ease curve).

#include "clock_ticker.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class TabController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int length READ length WRITE setLength NOTIFY lengthChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(int previousIndex READ previousIndex NOTIFY indexChanged)
    Q_PROPERTY(qreal animationValue READ animationValue NOTIFY animationValueChanged)
    Q_PROPERTY(bool indexIsChanging READ indexIsChanging NOTIFY indexIsChangingChanged)
public:
    static constexpr int animationMs = 300;

    explicit TabController(QObject *parent = nullptr);
    ~TabController() override;

    int length() const { return m_length; }
    void setLength(int length);
    int index() const { return m_index; }
    int previousIndex() const { return m_previousIndex; }
    qreal animationValue() const { return m_value; }
    bool indexIsChanging() const { return m_changing > 0; }

    // Sets the index without animation: the value jumps there, and jumpedTo() tells a page view
    // to move on its own. The same index, or fewer than two tabs, does nothing.
    void setIndex(int index);
    // Moves to `index` with the animation; indexIsChanging while it runs.
    Q_INVOKABLE void animateTo(int index);
    // The page view scrolled by the user to `page` (contentX / width). Ignored while the index is
    // changing; the index follows only when the page is more than one away.
    Q_INVOKABLE void followPage(qreal page);
    // The page view came to rest at `page`: the index becomes the nearest page.
    Q_INVOKABLE void settlePage(qreal page);

    // The engine whose clock runs the animation; found from the QML engine when not set.
    void setEngine(engine::Engine *engine);

signals:
    void lengthChanged();
    void indexChanged();
    void animationValueChanged();
    void indexIsChangingChanged();
    void jumpedTo(int index);

private:
    engine::Engine *engineForClock() const;
    void setValue(qreal value);
    void beginChange();
    void endChange();

    int m_length = 2;
    int m_index = 0;
    int m_previousIndex = 0;
    qreal m_value = 0;
    int m_changing = 0;
    bool m_animating = false;
    qreal m_animationFrom = 0;
    ClockTicker m_ticker;
    QPointer<engine::Engine> m_engine;
};

} // namespace mirel

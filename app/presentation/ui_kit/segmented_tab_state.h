#pragma once
// The state behind SegmentedTabControl.qml: the pill's alignment and current segment, following
// a TabController, and the pill's gestures (tap a segment, press, drag, release). Geometry comes
// from the flex values of `tabs` and the first positive bar width it is given; later changes of
// either are not followed.
//
// The pill moves through one animation value 0..1 over a tween from where it was to where it
// goes: every tick of the tab controller re-aims the tween and pushes the value towards 1 with a
// stiff spring; a release runs a slow spring (mass 30, stiffness 1, damping 1) from 0, the value
// held to 0..1. Ticks come about every 16 ms from the engine's clock.

#include "clock_ticker.h"
#include "segmented_tab_geometry.h"
#include "tab_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace mirel {



class SegmentedTabState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList tabs READ tabs WRITE setTabs NOTIFY tabsChanged)
    Q_PROPERTY(mirel::TabController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(qreal barWidth READ barWidth WRITE setBarWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal indicatorWidth READ indicatorWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal alignment READ alignment NOTIFY alignmentChanged)
    Q_PROPERTY(qreal pillX READ pillX NOTIFY alignmentChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool squeezed READ squeezed NOTIFY squeezedChanged)
    Q_PROPERTY(qreal releaseVelocity READ releaseVelocity NOTIFY released)
public:
    explicit SegmentedTabState(QObject *parent = nullptr);
    ~SegmentedTabState() override;

    QVariantList tabs() const { return m_tabs; }
    void setTabs(const QVariantList &tabs);
    TabController *controller() const { return m_controller; }
    void setController(TabController *controller);
    qreal barWidth() const { return m_geometry ? m_geometry->barWidth() : 0; }
    // Only the first positive width counts.
    void setBarWidth(qreal width);
    qreal indicatorWidth() const { return m_geometry ? m_geometry->indicatorWidth() : 0; }
    qreal alignment() const { return m_alignment; }
    qreal pillX() const { return m_geometry ? m_geometry->pillLeft(m_alignment) : 0; }
    int currentIndex() const { return m_currentIndex; }
    bool squeezed() const { return m_squeezed; }
    qreal releaseVelocity() const { return m_releaseVelocity; }
    const ui_kit::SegmentedTabGeometry *geometry() const { return m_geometry ? &*m_geometry : nullptr; }

    // A tap on segment `index`: the controller animates there. Ignored while its index changes.
    Q_INVOKABLE void tap(int index);
    // The pill is pressed: stops the pill and squeezes it. False (and nothing done) while the
    // controller's index changes: that gesture's updates are then ignored too.
    Q_INVOKABLE bool panDown();
    Q_INVOKABLE void panUpdate(qreal dx);
    // The pill is let go (always handled): it springs to the current segment, which becomes the
    // controller's index without animation; the squeeze ends. The release velocity (points per
    // second) is taken from the drag's last 100 ms on the engine's clock.
    Q_INVOKABLE void panEnd();

    void setEngine(engine::Engine *engine);

signals:
    void tabsChanged();
    void controllerChanged();
    void geometryChanged();
    void alignmentChanged();
    void currentIndexChanged();
    void squeezedChanged();
    void released();

private:
    engine::Engine *engineForClock() const;
    void setUp();
    void setAlignment(qreal alignment);
    void setCurrentIndex(int index);
    double toAlignment(double animationValue);
    void onControllerTick();
    void animateIndicatorTo(double alignment);
    void animateIndicatorToNearest(double velocity);
    void runInternal(const ui_kit::SpringSimulation &simulation);
    void stopInternal();
    double trackedVelocity() const;

    QVariantList m_tabs;
    bool m_tabsTaken = false;
    std::vector<int> m_flex;
    double m_pendingWidth = 0;
    QPointer<TabController> m_controller;
    std::optional<ui_kit::SegmentedTabGeometry> m_geometry;
    double m_alignment = -1;
    int m_currentIndex = 0;
    bool m_squeezed = false;
    bool m_panAccepted = false;
    double m_releaseVelocity = 0;

    // The internal animation: value 0..1 over the tween begin..end.
    double m_value = 0;
    double m_tweenBegin = -1;
    double m_tweenEnd = -1;
    ClockTicker m_ticker;

    struct Sample {
        qint64 ms;
        double x;
    };
    std::vector<Sample> m_samples;
    double m_dragX = 0;
    QPointer<engine::Engine> m_engine;
};

} // namespace mirel

#pragma once
// LevelBars: the live recording screen's waveform strip. Bars 2 pt wide with round ends, one every
// 4 pt, each reaching its level times 50 pt above and below the strip's middle line (at least
// 2 pt tall, at most the strip's height); when the bars are wider than the strip the newest stays at the right edge
// (voice_note::waveformShift) and the oldest leave at the left. The strip is one painted item,
// drawn again only when its levels or colour change: a new level redraws one texture, not a
// hundred items.

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace mirel {

class LevelBars : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Levels from 0 to 1, oldest first.
    Q_PROPERTY(QVariantList levels READ levelList WRITE setLevels NOTIFY levelsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    static constexpr qreal kBarWidth = 2;
    // A level of 1 reaches this far above and below the middle line, whatever the strip's height.
    static constexpr qreal kScale = 50;

    explicit LevelBars(QQuickItem *parent = nullptr);

    QVariantList levelList() const;
    const QList<qreal> &levels() const { return m_levels; }
    void setLevels(const QVariantList &levels);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // How tall a bar of `level` is in a strip `height` high.
    static qreal barHeight(qreal level, qreal height);

    void paint(QPainter *painter) override;

signals:
    void levelsChanged();
    void colorChanged();

private:
    QList<qreal> m_levels;
    QColor m_color{Qt::black};
};

} // namespace mirel

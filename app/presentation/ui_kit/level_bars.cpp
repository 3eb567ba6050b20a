/*
 * Turns a list of levels into round-ended vertical bars on one painted item. The setters store a
 * value, emit its signal and ask for a repaint only when it differs from the stored one. Painting
 * then works from the stored levels and colour, with the sideways shift taken from the voice note
 * rules.
 */
#include "presentation/ui_kit/level_bars.h"

#include "presentation/recording/voice_note_screen_rules.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace mirel {

LevelBars::LevelBars(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QVariantList LevelBars::levelList() const
{
    QVariantList out;
    out.reserve(m_levels.size());
    for (qreal level : m_levels)
        out.append(level);
    return out;
}

void LevelBars::setLevels(const QVariantList &levels)
{
    QList<qreal> next;
    next.reserve(levels.size());
    for (const QVariant &level : levels)
        next.append(level.toDouble());
    if (next == m_levels)
        return;
    m_levels = std::move(next);
    emit levelsChanged();
    update();
}

void LevelBars::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

qreal LevelBars::barHeight(qreal level, qreal height)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, even at height 0. In a strip 40 high, level 0.3 gives 30 and level 0.5 gives 50,
    // cut to 40.
    return std::clamp<qreal>(2 * kScale * level, kBarWidth, std::max<qreal>(kBarWidth, height));
}

void LevelBars::paint(QPainter *painter)
{
    const qreal w = width(), h = height();
    const int count = int(m_levels.size());
    painter->setRenderHint(QPainter::Antialiasing, true);
    // A 2 pt line with round caps, inset by the cap, covers the same area as a 2 pt bar with
    // round ends.
    painter->setPen(QPen(m_color, kBarWidth, Qt::SolidLine, Qt::RoundCap));
    const qreal cap = kBarWidth / 2;
    const qreal shift = voice_note::waveformShift(count, w);
    for (int i = 0; i < count; ++i) {
        const qreal x = i * voice_note::kBarSpacing - shift;
        // Skips only bars wholly outside the strip; one crossing an edge is still drawn.
        if (x + kBarWidth <= 0 || x >= w)
            continue;
        const qreal bar = barHeight(m_levels[i], h);
        const qreal top = (h - bar) / 2;
        painter->drawLine(QPointF(x + cap, top + cap), QPointF(x + cap, top + bar - cap));
    }
}

} // namespace mirel

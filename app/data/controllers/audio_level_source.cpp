/*
 * Keeps a clamped level history of limited length and signals after every update, even when the
 * values are unchanged.
 */
#include "audio_level_source.h"

#include <algorithm>

namespace mirel {

namespace {
qreal clampLevel(qreal level)
{
    return std::clamp(level, AudioLevelSource::minLevel, AudioLevelSource::maxLevel);
}
} // namespace

void ScriptedLevelSource::setLevels(const QList<qreal> &levels)
{
    m_levels.clear();
    // Skips the oldest surplus: of 130 levels, copying starts at index 30.
    const auto start = levels.size() > maxLevels ? levels.size() - maxLevels : 0;
    for (auto i = start; i < levels.size(); ++i)
        m_levels.append(clampLevel(levels[i]));
    emit levelsChanged();
}

void ScriptedLevelSource::push(qreal level)
{
    m_levels.append(clampLevel(level));
    // Each push adds one level, so removing one restores the limit.
    if (m_levels.size() > maxLevels)
        m_levels.removeFirst();
    emit levelsChanged();
}

} // namespace mirel

/*
 * Places the waveform's bars for one paint and counts the scrolls it asks for, which the caller
 * feeds to scrolled() for the next paint.
 */
#include "wave_layout.h"

namespace mirel::ui_kit {

WaveStyle WaveStyle::forRecording(bool recording)
{
    WaveStyle style;
    style.waveColor = QColor::fromRgba(recording ? recordingColor : idleColor);
    return style;
}

WaveScroll WaveScroll::scrolled(int scrolls, const WaveStyle &style) const
{
    if (scrolls <= 0)
        return *this;
    return {pushBackOffset + scrolls * style.barSpacing, 0};
}

WavePaint paintWave(double width, double height, const QList<qreal> &levels, const WaveScroll &scroll,
                    const WaveStyle &style)
{
    WavePaint out;
    const double limit = (style.extendToFullWidth ? width : width / 2) + scroll.pushBackOffset;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        // At width 100 and offset 0, bar 25 ends at 104 and asks for a scroll; at offset 4 the
        // limit is 104 and it no longer does.
        if (i * style.barSpacing + style.barSpacing > limit)
            ++out.scrolls;
        const double x = i * style.barSpacing - scroll.pushBackOffset - scroll.initialPosition;
        const double v = levels[i] * style.scale;
        // After one default scroll, bar 1 lies at exactly 0 and is dropped.
        if (x > 0 && x < width)
            out.bars.push_back({x, height - v - waveCentreOffset, height + v - waveCentreOffset});
    }
    return out;
}

} // namespace mirel::ui_kit

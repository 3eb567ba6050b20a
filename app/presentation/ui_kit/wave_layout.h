#pragma once
// The live waveform's layout, pure: one vertical bar per level, oldest first, spaced 4 pt, that
// scroll left once they pass the right edge. The scroll state (how far the bars were pushed back
// and the start position) is read at the start of a paint; scrolls asked for during a paint
// only change what the next paint uses, and several in one paint add up.

#include <QColor>
#include <QList>
#include <vector>

namespace mirel::ui_kit {

struct WaveStyle {
    static constexpr QRgb recordingColor = 0xFFF44336;
    static constexpr QRgb idleColor = 0xFFADAFB7;
    static constexpr QRgb centreLineColor = 0xFFFF5252;
    static constexpr double centreLineWidth = 3.0;

    QColor waveColor = QColor::fromRgba(idleColor);
    double barSpacing = 4.0;
    double barThickness = 2.0;
    // A level of 1.0 reaches this far above and below the centre line.
    double scale = 50.0;
    // Bars run to the full width before scrolling (else to half of it).
    bool extendToFullWidth = true;
    bool showCentreLine = false;

    // The look of the recording card's waveform: red while recording, grey otherwise.
    static WaveStyle forRecording(bool recording);
    // The right-hand strip that is always clipped.
    double waveWidth() const { return barThickness + barSpacing; }
};

// Where the centre line of the bars lies above the bottom (half the 150 pt height).
inline constexpr double waveCentreOffset = 75;
inline constexpr double waveHeight = 150;

struct WaveScroll {
    double pushBackOffset = 0;
    // -barThickness / 2 until the first scroll, then 0.
    double initialPosition = -1;

    static WaveScroll initial(const WaveStyle &style) { return {0, -style.barThickness / 2}; }
    // After `scrolls` scrolls of one bar spacing each.
    WaveScroll scrolled(int scrolls, const WaveStyle &style) const;
    bool operator==(const WaveScroll &) const = default;
};

struct WaveBar {
    double x;
    double top;
    double bottom;
    bool operator==(const WaveBar &) const = default;
};

struct WavePaint {
    std::vector<WaveBar> bars;
    int scrolls = 0;
};

// One paint of `levels` on a canvas of `width` × `height`: the bars drawn (only those with
// 0 < x < width) and how many scrolls the paint asked for.
WavePaint paintWave(double width, double height, const QList<qreal> &levels, const WaveScroll &scroll,
                    const WaveStyle &style);

} // namespace mirel::ui_kit

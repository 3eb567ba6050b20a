/*
 * Maps between three measures of the pill's place: the controller's animation value, points from
 * the bar's left edge, and an alignment from -1 to +1. The constructor works out the flex
 * fractions and indicator ranges once, and the const methods read them. An animation value goes
 * through calculateTarget() to points and then through calculateAlignmentFromTarget(), while a
 * drag changes the alignment directly and looks up its segment. The springs and the ease curve are
 * independent of the geometry and give a position for a time.
 */
#include "segmented_tab_geometry.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace mirel::ui_kit {

QString formatDouble(double value)
{
    // Handled first because ".0" must not be added to the text of a non-finite number.
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NaN") : (value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString DoubleRange::toString() const
{
    return QStringLiteral("[%1; %2]").arg(formatDouble(start), formatDouble(end));
}

SegmentedTabGeometry::SegmentedTabGeometry(std::vector<int> flex, double barWidth, double indicatorInsetsHorizontal)
    : m_flex(std::move(flex)), m_barWidth(barWidth), m_insets(indicatorInsetsHorizontal)
{
    if (m_flex.empty())
        m_flex.push_back(1);
    // Raising every flex to at least 1 also keeps m_totalFlex above zero, and it is a divisor
    // throughout.
    for (int &f : m_flex)
        f = std::max(f, 1);
    for (int f : m_flex)
        m_totalFlex += f;
    int running = 0;
    for (int f : m_flex) {
        running += f;
        m_fractions.push_back(double(running) / m_totalFlex);
    }
    // Each range runs from the middle of the previous segment to the middle of its own, except
    // that the first starts at 0 and the last ends at its own left edge. Flex 1, 2, 1 on a 400
    // point bar gives [0; 50], [50; 200] and [200; 300].
    double previousEnd = 0;
    for (int i = 0; i + 1 < count(); ++i) {
        const double end = left(i) + tabWidth(i) / 2;
        m_ranges.push_back({previousEnd, end});
        previousEnd = end;
    }
    m_ranges.push_back({previousEnd, left(count() - 1)});
}

double SegmentedTabGeometry::tabWidth(int i) const
{
    return double(m_flex[size_t(std::clamp(i, 0, count() - 1))]) / m_totalFlex * m_barWidth;
}

double SegmentedTabGeometry::left(int i) const
{
    double sum = 0;
    for (int j = 0; j < i && j < count(); ++j)
        sum += tabWidth(j);
    return sum;
}

double SegmentedTabGeometry::indicatorWidth() const { return (m_barWidth - m_insets) / m_totalFlex; }

double SegmentedTabGeometry::pillLeft(double alignment) const
{
    return (alignment + 1) / 2 * (m_barWidth - indicatorWidth());
}

AlignmentAndIndex SegmentedTabGeometry::animationValueToAlignment(double value) const
{
    // Rounding picks the nearest segment, leaving an offset within half a segment either way.
    // Beyond the first or last segment the clamp holds the index and the offset grows instead.
    const int index = std::clamp(int(std::round(value)), 0, count() - 1);
    const double offset = value - index;
    const double target = calculateTarget(index, offset);
    return {calculateAlignmentFromTarget(index, target), index};
}

double SegmentedTabGeometry::calculateTarget(int index, double offset) const
{
    index = std::clamp(index, 0, count() - 1);
    // The base is the segment's left edge. Doubling the offset makes half a segment reach the end
    // of the range, where the neighbour takes over: with flex 1, 2, 1 on 400 points, index 1 at
    // +0.5 and index 2 at -0.5 both give 200. At the bar's ends the range has no room outwards, so
    // an overshoot adds nothing.
    const double base = index > 0 ? m_fractions[size_t(index - 1)] * m_barWidth : 0;
    const DoubleRange &range = m_ranges[size_t(index)];
    if (offset > 0)
        return base + 2 * offset * (range.end - base);
    return base + 2 * offset * (base - range.start);
}

double SegmentedTabGeometry::calculateAlignmentFromTarget(int index, double target) const
{
    // Compares the segment's centre with the bar's centre and divides by the farthest it can
    // travel. For a 200 point segment at 100 in a 400 point bar this is 0, the middle.
    const double half = tabWidth(index) / 2;
    return (target - m_barWidth / 2 + half) / (m_barWidth / 2 - half);
}

int SegmentedTabGeometry::alignmentToIndex(double alignment) const
{
    // Rounding also moves edges a little: with three equal segments an alignment of -1/3 gives
    // 0.33, which is below 1/3 and so stays in the first segment.
    const double p = roundToHundredths((alignment + 1) / 2);
    for (int i = 0; i < count(); ++i)
        if (p <= m_fractions[size_t(i)])
            return i;
    return count() - 1;
}

AlignmentAndIndex SegmentedTabGeometry::panUpdate(double alignment, double dx) const
{
    // Dragging by the average segment width changes the alignment by 1, half of its whole range.
    const double x = std::clamp(alignment + dx / (m_barWidth / count()), -1.0, 1.0);
    return {x, alignmentToIndex(x)};
}

double roundToHundredths(double value)
{
    if (!std::isfinite(value))
        return value;
    // Working on the magnitude sends ties away from zero on both sides: 0.125 becomes 0.13 and
    // -0.125 becomes -0.13.
    if (value < 0)
        return -roundToHundredths(-value);
    // The exact value × 100 is q + eq (fma gives the rounding error of the product).
    const double q = value * 100;
    const double eq = std::fma(value, 100, -q);
    // The product may have been rounded onto or across a whole number, so the floor is corrected
    // by one using the exact error.
    double n = std::floor(q);
    if ((q - n) + eq < 0)
        n -= 1;
    else if ((q - (n + 1)) + eq >= 0)
        n += 1;
    // Half way or more to the next hundredth (exactly: value × 200 >= 2n + 1) goes up.
    const double p = value * 200;
    const double ep = std::fma(value, 200, -p);
    if ((p - (2 * n + 1)) + ep >= 0)
        n += 1;
    return n / 100;
}

SpringSimulation::SpringSimulation(Description spring, double start, double end, double velocity,
                                   double distanceTolerance, double velocityTolerance)
    : m_end(end), m_distanceTolerance(distanceTolerance), m_velocityTolerance(velocityTolerance)
{
    // The equation is solved for the distance from the end, and x() adds the end back. In each
    // case the two constants are chosen so that the motion starts at that distance with the given
    // velocity.
    const double distance = start - end;
    const double m = spring.mass, k = spring.stiffness, c = spring.damping;
    const double cmk = c * c - 4 * m * k;
    // The margin absorbs rounding in a damping computed with a square root, as in fling(). It also
    // keeps nearly equal roots out of the division by m_r2 - m_r1 below.
    if (std::abs(cmk) <= 1e-9 * std::max(1.0, c * c)) {
        m_kind = Kind::Critical;
        m_r1 = -c / (2 * m);
        m_c1 = distance;
        m_c2 = velocity - m_r1 * distance;
    } else if (cmk > 0) {
        m_kind = Kind::Over;
        m_r1 = (-c - std::sqrt(cmk)) / (2 * m);
        m_r2 = (-c + std::sqrt(cmk)) / (2 * m);
        m_c2 = (velocity - m_r1 * distance) / (m_r2 - m_r1);
        m_c1 = distance - m_c2;
    } else {
        m_kind = Kind::Under;
        m_w = std::sqrt(4 * m * k - c * c) / (2 * m);
        m_r1 = -c / (2 * m);
        m_c1 = distance;
        m_c2 = (velocity - m_r1 * distance) / m_w;
    }
}

double SpringSimulation::x(double t) const
{
    switch (m_kind) {
    case Kind::Critical:
        return m_end + (m_c1 + m_c2 * t) * std::exp(m_r1 * t);
    case Kind::Over:
        return m_end + m_c1 * std::exp(m_r1 * t) + m_c2 * std::exp(m_r2 * t);
    case Kind::Under:
        break;
    }
    return m_end + std::exp(m_r1 * t) * (m_c1 * std::cos(m_w * t) + m_c2 * std::sin(m_w * t));
}

double SpringSimulation::dx(double t) const
{
    switch (m_kind) {
    case Kind::Critical: {
        const double power = std::exp(m_r1 * t);
        return m_r1 * (m_c1 + m_c2 * t) * power + m_c2 * power;
    }
    case Kind::Over:
        return m_c1 * m_r1 * std::exp(m_r1 * t) + m_c2 * m_r2 * std::exp(m_r2 * t);
    case Kind::Under:
        break;
    }
    const double power = std::exp(m_r1 * t);
    const double cosine = std::cos(m_w * t), sine = std::sin(m_w * t);
    return power * (m_c2 * m_w * cosine - m_c1 * m_w * sine) + m_r1 * power * (m_c2 * sine + m_c1 * cosine);
}

bool SpringSimulation::isDone(double t) const
{
    return std::abs(x(t) - m_end) < m_distanceTolerance && std::abs(dx(t)) < m_velocityTolerance;
}

SpringSimulation PillSprings::fling(double from)
{
    constexpr double mass = 1, stiffness = 500;
    const double damping = 2 * std::sqrt(mass * stiffness);
    constexpr double tolerance = 0.01;
    // The spring aims at 1.01 and counts as done within 0.01 of that, so it ends about when it
    // passes 1 instead of creeping up to it. The infinite velocity tolerance leaves distance as
    // the only test.
    return SpringSimulation({mass, stiffness, damping}, from, 1 + tolerance, 1, tolerance, INFINITY);
}

SpringSimulation PillSprings::release(double speed)
{
    // Damping squared is 1 against 4 × 30 × 1 = 120, so this spring is underdamped and swings past
    // 1 before settling.
    return SpringSimulation({30, 1, 1}, 0, 1, -speed);
}

double easeCurve(double t)
{
    constexpr double x1 = 0.25, y1 = 0.1, x2 = 0.25, y2 = 1.0;
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    const auto bezier = [](double a, double b, double s) {
        return 3 * a * (1 - s) * (1 - s) * s + 3 * b * (1 - s) * s * s + s * s * s;
    };
    // The curve gives x and y for a parameter s, not y for x. Since x rises steadily with s,
    // halving the interval finds the s whose x is t, and the y there is the answer. The count of
    // 60 bounds the search if the tolerance is not met sooner.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 60; ++i) {
        s = (lo + hi) / 2;
        const double x = bezier(x1, x2, s);
        if (std::abs(x - t) < 1e-9)
            break;
        (x < t ? lo : hi) = s;
    }
    return bezier(y1, y2, s);
}

} // namespace mirel::ui_kit

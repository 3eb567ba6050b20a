#pragma once
// The segmented tab bar's geometry, pure: where the pill stands for a tab controller's animation
// value, which segment an alignment belongs to, and the springs that move the pill. Everything
// is computed from the flex list and the bar width the bar was first laid out at.
//
// Alignment: the pill's horizontal alignment in the bar, -1 (left end) to +1 (right end); its
// left edge is (alignment + 1) / 2 × (barWidth − indicatorWidth).

#include <QString>
#include <vector>

namespace mirel::ui_kit {

// A closed range of points; its text form is "[start; end]".
struct DoubleRange {
    double start = 0;
    double end = 0;
    QString toString() const;
    bool operator==(const DoubleRange &) const = default;
};

// A number as the range text writes it: the shortest form that reads back, with ".0" for whole
// numbers (75 -> "75.0").
QString formatDouble(double value);

struct AlignmentAndIndex {
    double alignment = -1;
    int index = 0;
};

class SegmentedTabGeometry {
public:
    // Flex values below 1 count as 1. An empty list is one segment.
    SegmentedTabGeometry(std::vector<int> flex, double barWidth, double indicatorInsetsHorizontal = 0);

    int count() const { return int(m_flex.size()); }
    double barWidth() const { return m_barWidth; }
    int totalFlex() const { return m_totalFlex; }
    // Running sum of flex up to and including each tab, over the total.
    const std::vector<double> &flexFractions() const { return m_fractions; }
    const std::vector<DoubleRange> &indicatorRanges() const { return m_ranges; }

    double tabWidth(int i) const;
    double left(int i) const;
    double indicatorWidth() const;
    // The pill's left edge for an alignment.
    double pillLeft(double alignment) const;

    // A controller animation value to the pill's alignment and the segment it counts as current.
    AlignmentAndIndex animationValueToAlignment(double value) const;
    // The pill's left edge in points for a segment and an offset from it (-0.5 .. +0.5).
    double calculateTarget(int index, double offset) const;
    double calculateAlignmentFromTarget(int index, double target) const;
    // The first segment whose flex fraction is not below (alignment + 1) / 2 rounded to two
    // decimals; the last when there is none.
    int alignmentToIndex(double alignment) const;
    // A drag of `dx` points on the pill: the new alignment, clamped to -1..+1, and its segment.
    AlignmentAndIndex panUpdate(double alignment, double dx) const;

private:
    std::vector<int> m_flex;
    double m_barWidth;
    double m_insets;
    int m_totalFlex = 0;
    std::vector<double> m_fractions;
    std::vector<DoubleRange> m_ranges;
};

// Rounds to two decimals the way fixed two-decimal formatting does: to the nearest hundredth of
// the exact value, a tie going away from zero.
double roundToHundredths(double value);

// A damped spring from `start` to `end` with an initial velocity (units per second), solved in
// closed form. Done once it is within the tolerances of the end at rest.
class SpringSimulation {
public:
    struct Description {
        double mass;
        double stiffness;
        double damping;
    };
    SpringSimulation(Description spring, double start, double end, double velocity, double distanceTolerance = 1e-3,
                     double velocityTolerance = 1e-3);

    double x(double seconds) const;
    double dx(double seconds) const;
    bool isDone(double seconds) const;
    double end() const { return m_end; }

private:
    enum class Kind { Critical, Over, Under };
    Kind m_kind;
    double m_end;
    double m_r1 = 0, m_r2 = 0, m_c1 = 0, m_c2 = 0, m_w = 0;
    double m_distanceTolerance;
    double m_velocityTolerance;
};

// The pill's springs.
struct PillSprings {
    // The push that follows the tab controller: towards 1 (plus its tolerance) at velocity 1, a
    // critically damped spring of mass 1 and stiffness 500, done within 0.01 of its end.
    static SpringSimulation fling(double from);
    // The settle after a drag: from 0 to 1, mass 30, stiffness 1, damping 1, starting at
    // -speed (the release speed in bar widths per second).
    static SpringSimulation release(double speed);
};

// The ease curve, cubic (0.25, 0.1, 0.25, 1.0), at t in 0..1.
double easeCurve(double t);

} // namespace mirel::ui_kit

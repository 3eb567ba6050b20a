/*
 * Turns plain values into what the Today page draws: counts, drag distances, item types, optional
 * texts and dates go in, and labels, colours, icon names and finished sentences come out. The free
 * functions keep no state, so the same input gives the same answer apart from the locale used for
 * dates. Only the swipe row remembers anything, namely its width and current offset. It expects a
 * width first, then drags, then a release that settles it open or closed, and a tap closes it
 * again. Missing optional values mostly lead to a fallback or an empty text.
 */
#include "presentation/today/today_rules.h"

#include "ground/constants/app_strings.h"
#include "ground/utils/date_utils.h"
#include "ground/utils/iso_date_time.h"
#include "presentation/ui_kit/widget_rules.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace mirel {

// With 5 items the badge is 5 and 3 are shown under "View more"; expanded, all 5 are shown under
// "View less". With exactly 3 items nothing is cut, so the button text stays empty and `expanded`
// has no effect.
SectionView sectionView(int count, bool expanded)
{
    SectionView v;
    v.badge = count;
    const bool long_ = count > kSectionPreview;
    v.shown = long_ && !expanded ? kSectionPreview : count;
    if (long_)
        v.toggleText = expanded ? QStringLiteral("View less") : QStringLiteral("View more");
    return v;
}

void SwipeRow::setWidth(double width)
{
    // A zero, negative or non-finite width is skipped without being stored, so a later usable one
    // can still be taken.
    if (!m_width && std::isfinite(width) && width > 0)
        m_width = width;
}

// The clamp keeps the offset within the reach on both sides: a 360 wide row stops at -180 and 180
// however far the drag goes.
void SwipeRow::dragBy(double delta) { m_offset = std::clamp(m_offset + delta, -reach(), reach()); }

void SwipeRow::release()
{
    const double r = reach();
    // For a 360 wide row the reach is 180 and the limit 144: a release at -150 settles at -180,
    // one at -140 goes back to 0.
    if (m_offset < -kSnapShare * r)
        m_offset = -r;
    else if (m_offset > kSnapShare * r)
        m_offset = r;
    else
        m_offset = 0;
}

bool SwipeRow::tap()
{
    // Comparing with exact zero works because closing assigns a literal 0 rather than computing
    // it.
    if (m_offset == 0)
        return false;
    m_offset = 0;
    return true;
}

TodayItemConfidence confidenceFromText(const std::optional<QString> &text)
{
    if (!text)
        return TodayItemConfidence::medium;
    const QString t = text->trimmed().toLower();
    if (t == QLatin1String("high"))
        return TodayItemConfidence::high;
    if (t == QLatin1String("low"))
        return TodayItemConfidence::low;
    return TodayItemConfidence::medium;
}

ConfidenceStyle confidenceStyle(TodayItemConfidence confidence)
{
    switch (confidence) {
    case TodayItemConfidence::high:
        return {QStringLiteral("High confidence"), QColor(0x0F9A54), QColor(0xECFBF3), QColor(0xB8EFD4),
                QStringLiteral("check_circle")};
    case TodayItemConfidence::low: {
        // The three colours share one amber; only the alpha differs, 26 of 255 (about 10 %) for
        // the fill and 77 (about 30 %) for the border.
        QColor amber(0xF0A13A), background(amber), border(amber);
        background.setAlpha(26);
        border.setAlpha(77);
        return {QStringLiteral("Low confidence"), amber, background, border, QStringLiteral("md_error_outline")};
    }
    // Medium leaves the switch for the shared return below, which also answers for a value outside
    // the enum.
    case TodayItemConfidence::medium:
        break;
    }
    return {QStringLiteral("Medium confidence"), QColor(0x5B86F0), QColor(0xF2F5FE), QColor(0xCEDBFA),
            QStringLiteral("ic_info_outline")};
}

TypePill typePill(TodayItemType type)
{
    switch (type) {
    case TodayItemType::red_flag: return {QStringLiteral("Red flag"), QStringLiteral("flag")};
    case TodayItemType::action: return {QStringLiteral("Action item"), QStringLiteral("check_done")};
    case TodayItemType::decision: return {QStringLiteral("Decision"), QStringLiteral("check_heart")};
    case TodayItemType::time_sensitive: return {QStringLiteral("Time sensitive"), QStringLiteral("alarm_clock")};
    case TodayItemType::insight: return {QStringLiteral("Insight"), QStringLiteral("lightbulb")};
    case TodayItemType::theme: return {QStringLiteral("Theme"), QStringLiteral("tag")};
    }
    return {QStringLiteral("Action item"), QStringLiteral("check_done")};
}

QString mentionedLine(std::optional<qint64> meetingsCount, int meetingRows)
{
    // The row count stands in only when the count is absent; a supplied 0 is used as it is, even
    // with rows present.
    return AppStrings::today_details_mentioned_in_meetings(meetingsCount.value_or(meetingRows));
}

QString formatPercentage(std::optional<qint64> percentage)
{
    if (!percentage)
        return {};
    // Only the plus needs adding, as QString::number writes the minus itself: 12 gives "+12%", -40
    // gives "-40%".
    return (*percentage >= 0 ? QStringLiteral("+") : QString()) + QString::number(*percentage) + u'%';
}

QString formatDateRange(const std::optional<QString> &start, const std::optional<QString> &end)
{
    if (!start || !end)
        return {};
    const auto from = parseIsoDateTime(*start);
    const auto to = parseIsoDateTime(*end);
    if (!from || !to)
        return {};
    const QLocale locale = dateLocale();
    return locale.toString(*from, QStringLiteral("MMM d")) + QStringLiteral(" \u2013 ")
        + locale.toString(*to, QStringLiteral("MMM d"));
}

QString momentumSummaryLine(const std::optional<QString> &start, const std::optional<QString> &end,
                            std::optional<qint64> totalMeetings)
{
    return formatDateRange(start, end) + QStringLiteral(" \u00B7 ") + QString::number(totalMeetings.value_or(0))
        + QStringLiteral(" meetings");
}

QString todayGreeting(const std::optional<QString> &firstName)
{
    return ui::todayGreetingMobile(firstName.value_or(QStringLiteral("there")));
}

QString todaySummary(bool quiet)
{
    if (quiet)
        return QStringLiteral("Mirel\u2019s been quiet because there hasn\u2019t been anything new to track.\n\n"
                              "Start by attending a meeting, and we\u2019ll rebuild your Signals, Momentum, and next actions.");
    return QStringLiteral("A full list of today\u2019s priorities, risks, and shifts.");
}

} // namespace mirel

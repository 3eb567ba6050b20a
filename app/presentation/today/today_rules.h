#pragma once
// The Today page's rules, apart from any view: how many items a section shows, where a swiped
// row comes to rest, the item card's type and confidence looks, the details' count line and the
// momentum texts. The QML draws what these answer.

#include "ground/records/today_item_type.h"

#include <QColor>
#include <QString>

#include <optional>

namespace mirel {

// ---- sections ----

inline constexpr int kSectionPreview = 3;

struct SectionView {
    int badge = 0;          // every item of the list
    int shown = 0;          // the items drawn
    QString toggleText;     // "View more", "View less" or empty (no button)
};
// A list of more than three items shows three until expanded.
SectionView sectionView(int count, bool expanded);

// ---- swipe row ----

// One item row that slides sideways: left reveals delete at the right, right reveals "Mark as
// done" at the left. The reach is half the row's width, 200 while the width is unknown.
class SwipeRow {
public:
    static constexpr double kUnknownReach = 200;
    static constexpr double kSnapShare = 0.8;

    // The first finite width is kept; later ones are ignored.
    void setWidth(double width);
    double reach() const { return m_width ? 0.5 * *m_width : kUnknownReach; }
    double offset() const { return m_offset; }
    void dragBy(double delta);
    // Beyond 80 % of the reach it stays open at the reach; otherwise it closes.
    void release();
    // A tap on an open row closes it (true); on a closed row it is the card's own tap (false).
    bool tap();
    void reset() { m_offset = 0; }

private:
    std::optional<double> m_width;
    double m_offset = 0;
};

// ---- item card ----

enum class TodayItemConfidence { high, medium, low };
// Missing or unknown gives medium; "high" and "low" after lower-casing and trimming.
TodayItemConfidence confidenceFromText(const std::optional<QString> &text);

struct ConfidenceStyle {
    QString label;
    QColor text;
    QColor background;
    QColor border;
    QString icon;
};
ConfidenceStyle confidenceStyle(TodayItemConfidence confidence);

struct TypePill {
    QString label;
    QString icon; // an image asset
};
TypePill typePill(TodayItemType type);

// The card's category when the item has none.
inline const QString kDefaultCategory = QStringLiteral("Product Strategy");

// "Mentioned in 5 meetings recently." from the count, or the number of meeting rows without one.
QString mentionedLine(std::optional<qint64> meetingsCount, int meetingRows);

// ---- momentum ----

// "+12%", "0%", "-40%"; empty for none.
QString formatPercentage(std::optional<qint64> percentage);
// "Mar 3 – Mar 9"; empty when either is missing or unreadable.
QString formatDateRange(const std::optional<QString> &start, const std::optional<QString> &end);
// The details' summary line: the range, " · ", the meetings count (0 when missing), " meetings".
QString momentumSummaryLine(const std::optional<QString> &start, const std::optional<QString> &end,
                            std::optional<qint64> totalMeetings);

// ---- page texts ----

QString todayGreeting(const std::optional<QString> &firstName);
// The quiet two-paragraph text for a first-time user or an empty day, else the one-line summary.
QString todaySummary(bool quiet);

} // namespace mirel

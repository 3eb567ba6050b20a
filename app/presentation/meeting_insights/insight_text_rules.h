#pragma once
// The text rules of the insight cards and the recording player, kept apart from the views so
// that each is one testable function: escaped sequences undone, the TL;DR's bold and italic runs
// (service text is split into plain runs, never turned into markup), evidence timestamps
// shortened, collapsed text cut by lines or length, player times and seek targets.

#include <QList>
#include <QString>

#include <cstdint>

namespace mirel::insight_text {

// "\\n" -> line break, "\\t" -> tab, "\\\"" -> quote, "\\\\" -> backslash (in that order); trimmed.
QString normalizeMarkdown(const QString &text);

struct Run {
    enum class Style { plain, bold, italic };
    Style style = Style::plain;
    QString text;
    bool operator==(const Run &) const = default;
};
// The runs of `(\*\*[^*]+\*\*|\*[^*\n]+\*)`: "**x**" bold, "*x*" italic, the rest plain.
QList<Run> tldrRuns(const QString &text);

// "Speaker 00:12:34" -> "00:12"; "1:02:03" -> "1:02"; anything else trimmed as is.
QString shortTimestamp(const QString &text);

struct Truncated {
    QString text;
    bool cut = false;
    bool operator==(const Truncated &) const = default;
};
// At most `lines` non-blank lines; else at most lines × 80 characters, cut at a space beyond
// lines × 40 when there is one, with "…".
Truncated truncate(const QString &text, int lines);

// "0:05", "12:34", "1:02:03".
QString formatDuration(std::int64_t milliseconds);
// position + step clamped to 0 … duration.
std::int64_t seekTarget(std::int64_t position, std::int64_t step, std::int64_t duration);

struct SliderRange {
    double maximum = 1.0;
    double value = 0.0;
};
// Maximum the duration (1.0 when it is 0), value the position clamped to 0 … duration.
SliderRange sliderRange(std::int64_t duration, std::int64_t position);

} // namespace mirel::insight_text

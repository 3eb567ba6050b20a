/*
 * Pure functions that turn service text and player times into what the insight cards and the
 * player show. They share no state and need no order of calls. Unusual input falls back to a plain
 * result: unmatched asterisks stay plain text, an unknown time form is returned trimmed, and times
 * out of range are clamped.
 */
#include "presentation/meeting_insights/insight_text_rules.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace mirel::insight_text {

QString normalizeMarkdown(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    out.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    out.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    out.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    // Trimming comes last, so line breaks and tabs made from escapes at either end go too.
    return out.trimmed();
}

QList<Run> tldrRuns(const QString &text)
{
    // Bold may span line breaks, italic may not. Neither may contain an asterisk, so runs never
    // nest.
    static const QRegularExpression pattern(QStringLiteral("(\\*\\*[^*]+\\*\\*|\\*[^*\\n]+\\*)"));
    QList<Run> runs;
    // End of the last match; the text between it and the next match becomes a plain run. "a **b**
    // *c*" gives plain "a ", bold "b", plain " ", italic "c".
    qsizetype at = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > at)
            runs.append(Run{Run::Style::plain, text.mid(at, m.capturedStart() - at)});
        const QString token = m.captured(0);
        if (token.startsWith(QLatin1String("**")))
            runs.append(Run{Run::Style::bold, token.mid(2, token.size() - 4)});
        else
            runs.append(Run{Run::Style::italic, token.mid(1, token.size() - 2)});
        at = m.capturedEnd();
    }
    if (at < text.size())
        runs.append(Run{Run::Style::plain, text.mid(at)});
    return runs;
}

QString shortTimestamp(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    const qsizetype space = t.indexOf(u' ');
    // Only the first space splits. In "10:30 AM" the tail is "AM", which has no colon, so the
    // whole text is returned.
    const QString tail = space >= 0 ? t.mid(space + 1) : t;
    const QStringList parts = tail.split(u':');
    if (parts.size() >= 2 && parts[0].size() <= 2 && parts[1].size() <= 2)
        return parts[0] + u':' + parts[1];
    return t;
}

Truncated truncate(const QString &text, int lines)
{
    const QStringList all = text.split(u'\n');
    int kept = 0;
    qsizetype lastKept = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].trimmed().isEmpty())
            continue;
        // Reached only when one more non-blank line follows the allowed ones. With lines = 2, "a",
        // blank, "b", "c" becomes "a", blank, "b": blank lines between kept ones stay uncounted,
        // and this cut adds no ellipsis.
        if (kept == lines)
            return Truncated{all.mid(0, lastKept + 1).join(u'\n'), true};
        ++kept;
        lastKept = i;
    }
    const qsizetype limit = qsizetype(lines) * 80;
    if (text.size() > limit) {
        const qsizetype space = text.lastIndexOf(u' ', limit - 1);
        // For lines = 3 the limit is 240: a last space at 230 cuts there, but one at 100 would
        // lose too much, so the cut falls at 240.
        const qsizetype cutAt = space > qsizetype(lines) * 40 ? space : limit;
        QString shown = text.left(cutAt);
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        return Truncated{shown + QStringLiteral("…"), true};
    }
    return Truncated{text, false};
}

QString formatDuration(std::int64_t milliseconds)
{
    // Part seconds are dropped: 59999 gives "0:59". 3723000 is 3723 s, shown as "1:02:03".
    const std::int64_t total = std::max<std::int64_t>(0, milliseconds) / 1000;
    const std::int64_t hours = total / 3600;
    const std::int64_t minutes = (total % 3600) / 60;
    const std::int64_t seconds = total % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

std::int64_t seekTarget(std::int64_t position, std::int64_t step, std::int64_t duration)
{
    // The inner max keeps the upper bound from falling below 0, for which std::clamp is undefined.
    return std::clamp<std::int64_t>(position + step, 0, std::max<std::int64_t>(0, duration));
}

SliderRange sliderRange(std::int64_t duration, std::int64_t position)
{
    if (duration <= 0)
        return SliderRange{1.0, 0.0};
    return SliderRange{double(duration), double(std::clamp<std::int64_t>(position, 0, duration))};
}

} // namespace mirel::insight_text

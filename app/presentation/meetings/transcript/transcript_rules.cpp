/*
 * Decides paging, speaker grouping, rename outcomes and field width from the arguments alone,
 * keeping no state between calls.
 */
#include "presentation/meetings/transcript/transcript_rules.h"

#include "ground/utils/date_utils.h"

#include <algorithm>

namespace mirel::transcript {

bool moreAvailable(int page, std::optional<qint64> totalPages, std::optional<qint64> totalSegments, int linesOnPage)
{
    if (totalPages)
        return page < *totalPages;
    // With 45 lines in total, page 2 gives 40 < 45 and there is more, page 3 gives 60 and there is
    // not. Widening first keeps the product from overflowing int.
    if (totalSegments)
        return qint64(page) * kPageSize < *totalSegments;
    return linesOnPage == kPageSize;
}

QString SpeakerGroup::shownTime() const
{
    if (timeLabel)
        return *timeLabel;
    return formatSecondsToTime(start);
}

QList<SpeakerGroup> groupBySpeaker(const QList<Utterance> &lines)
{
    QList<SpeakerGroup> groups;
    for (const Utterance &line : lines) {
        if (!groups.isEmpty() && groups.last().speaker == line.speaker) {
            SpeakerGroup &g = groups.last();
            g.texts << line.text;
            // A group whose first line lacks a time takes it from the next line that has one; a
            // start of 0 counts as present.
            if (!g.start)
                g.start = line.start;
            if (!g.timeLabel)
                g.timeLabel = line.timeLabel;
            continue;
        }
        groups.append(SpeakerGroup{line.speaker, {line.text}, line.start, line.timeLabel});
    }
    return groups;
}

std::optional<QString> renameTarget(const QString &oldName, const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty() || name == oldName)
        return std::nullopt;
    return name;
}

double renameFieldWidth(double measuredText, double available)
{
    // The inner max keeps the upper bound at 40 or more, since std::clamp needs low <= high: with
    // 80 available, 16 is raised to 40.
    return std::clamp(measuredText + 6.0, 40.0, std::max(40.0, available - 64.0));
}

} // namespace mirel::transcript

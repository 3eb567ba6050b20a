#pragma once
// The transcript screen's pure rules: when more pages are available, grouping lines by speaker,
// the rename's outcome and the rename field's width.

#include "ground/records/transcript_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirel::transcript {

inline constexpr int kPageSize = 20;

// In this order of preference: page < total pages; else page × 20 < total lines; else whether
// this page was full.
bool moreAvailable(int page, std::optional<qint64> totalPages, std::optional<qint64> totalSegments, int linesOnPage);

struct SpeakerGroup {
    QString speaker;
    QStringList texts;
    std::optional<double> start;
    std::optional<QString> timeLabel;
    // The heading's time: the label when present (even empty), else the start as "h:mm a".
    QString shownTime() const;
};

// Consecutive lines of exactly the same speaker form one group; a returning speaker opens a new
// one.
QList<SpeakerGroup> groupBySpeaker(const QList<Utterance> &lines);

// The new name to send, or none: trimmed; blank or equal to the old name sends nothing.
std::optional<QString> renameTarget(const QString &oldName, const QString &typed);

// measured + 6, kept within 40 and max(40, available − 64).
double renameFieldWidth(double measuredText, double available);

} // namespace mirel::transcript

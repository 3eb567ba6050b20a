#pragma once
// The insights screen's menu entries and the requests of its two editors (narrative and list
// section), as values: the view shows the entries and the sheets, these decide what they hold
// and what an edit sends.

#include "data/repositories/meeting_insights_repository.h"
#include "ground/records/new_insights.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace mirel::insight_editors {

struct MenuInputs {
    bool v3 = false;
    bool loaded = false;                  // the insights state is loaded
    CalendarMeetingPtr loadedMeeting;     // the loaded insights' meeting record
    CalendarMeetingPtr meetingData;       // the fetched record, else the current meeting
    bool hasNotes = false;
    QString meetingId;
};
// Entry labels in order (dividers left out). "Edit speaker names" only for meetings that are not
// recordings (uploaded or streamed audio).
QStringList menuEntries(const MenuInputs &in);
// The menu as drawn: the entries with their icons ({label, icon, tinted}) and the dividers
// ({divider: true}) between them: after the name, after each of speakers, transcript and agenda,
// one before the note, one before the files and one before the delete.
QVariantList menuRows(const QStringList &entries);

// Every markdown section's content, trimmed, joined by a blank line.
QString narrativeInitialText(const FormattedNewInsightsResponse &insights);
// The request of a narrative save, or nothing when the text did not change (or there is no
// markdown section to write to).
std::optional<InsightsEdit> narrativeEdit(const FormattedNewInsightsResponse &insights, const QString &newText);

struct ListEntry {
    QString text;
    std::optional<QString> owner;
    std::optional<QString> due;
};
// The request of a list-section save: entries with blank text dropped; the new layout merges
// description, severity and confidence from the existing item at the same position.
InsightsEdit listSectionEdit(const FormattedNewInsightsResponse &insights, const InsightListSection &section,
                             const QList<ListEntry> &entries);

} // namespace mirel::insight_editors

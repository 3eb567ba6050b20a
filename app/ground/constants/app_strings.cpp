/*
 * Builds English interface texts by joining fixed fragments with a given name or number. The
 * functions keep no state and call no one but the small formatting helpers and wire::doubleText().
 * Two of the count texts switch between singular and plural; the others keep one wording for every
 * count.
 */
#include "ground/constants/app_strings.h"

#include "ground/wire/json.h"

#include <cmath>

namespace mirel {

namespace {
// QString::number ignores the user's locale, so 1200 gives "1200" without a group separator.
QString n(qint64 v) { return QString::number(v); }
// Adds the outer marks only; quotes already inside the text stay as they are.
QString quoted(const QString& s) { return u'"' + s + u'"'; }
}  // namespace

QString AppStrings::chatPrepDisplayMessage(const QString& t) { return QStringLiteral("Prepare me for ") + t; }
QString AppStrings::meetings_no_search_results(const QString& s) {
    return QStringLiteral("No meetings found for ") + quoted(s);
}
QString AppStrings::version_label(const QString& v) { return QStringLiteral("version: ") + v; }
QString AppStrings::meeting_files_in_this_meeting(qint64 c) {
    // Exactly 1 drops the "s": 1 gives "1 file in this meeting", 0 gives "0 files in this
    // meeting".
    return n(c) + QStringLiteral(" file") + (c == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" in this meeting");
}
QString AppStrings::meeting_files_delete_confirm_subtitle(const QString& f) {
    return QStringLiteral("Are you sure you want to delete ") + quoted(f) + u'?';
}
QString AppStrings::spaces_add_count_to_meeting(qint64 c) { return QStringLiteral("Add ") + n(c) + QStringLiteral(" to meeting"); }
QString AppStrings::spaces_overview_last_updated_ago(const QString& r) { return QStringLiteral("Last updated ") + r; }
QString AppStrings::spaces_meeting_delete_subtitle(const QString& m) {
    return QStringLiteral("This will remove ") + m + QStringLiteral(" from your space. You can't undo this.");
}
QString AppStrings::spaces_meetings_in_this_space_count(qint64 c) {
    return n(c) + u' ' + QStringLiteral("MEETINGS IN THE SPACE");
}
QString AppStrings::shared_by(const QString& name) { return QStringLiteral("Shared by: ") + name; }
QString AppStrings::meetings_card_status_joining_in_minutes(qint64 m) {
    return QStringLiteral("Joining in ") + n(m) + QStringLiteral(" minutes");
}
// The plus is fixed text and does not follow the sign of m; 12.5 gives "+13% momentum". Format 'f'
// with no decimals also keeps large values out of exponent form.
QString AppStrings::spaces_momentum_percent(double m) {
    // Written from the rounded double: a momentum beyond the integer range stays a number.
    return u'+' + QString::number(std::round(m), 'f', 0) + QStringLiteral("% momentum");
}
// No sign is added here, since the minus is part of the number's own text.
QString AppStrings::spacs_momentim_negative_percent(double m) { return wire::doubleText(m) + QStringLiteral("% momentum"); }
// Keeps integers away from the double form: -12 gives "-12% momentum". A plain int argument
// converts equally well to both overloads and does not compile, so callers must pass a qint64 or a
// double.
QString AppStrings::spacs_momentim_negative_percent(qint64 m) { return n(m) + QStringLiteral("% momentum"); }
QString AppStrings::common_you_plus_more(qint64 c) { return QStringLiteral("You + ") + n(c) + QStringLiteral(" more"); }
QString AppStrings::spaces_decision_count(qint64 c) { return n(c) + QStringLiteral(" decision"); }
QString AppStrings::spaces_risks_count(qint64 c) { return n(c) + QStringLiteral(" risks"); }
QString AppStrings::spaces_action_items_count(qint64 c) { return n(c) + QStringLiteral(" action items"); }
QString AppStrings::spaces_overview_meetings_count(qint64 c) { return n(c) + QStringLiteral(" meetings"); }
QString AppStrings::spaces_files_in_this_space(qint64 c) { return n(c) + QStringLiteral(" FILES IN THIS SPACE"); }
QString AppStrings::spaces_files_delete_confirm_subtitle(const QString& f) {
    return QStringLiteral("This will remove ") + f + QStringLiteral(" from space file. You can't undo this.");
}
QString AppStrings::today_details_mentioned_in_meetings(qint64 c) {
    // Just 1 takes the singular: "Mentioned in 1 meeting recently.", while 0 gives "0 meetings".
    return QStringLiteral("Mentioned in ") + n(c) + u' ' + (c == 1 ? QStringLiteral("meeting") : QStringLiteral("meetings")) +
           QStringLiteral(" recently.");
}

QString AppRecordingTimerStrings::recording_first_warning(qint64 m) {
    return QStringLiteral("Live Recording will auto stop in ") + n(m) + QStringLiteral(" mins");
}

}  // namespace mirel

#pragma once
// English interface texts that are built from a value. (Fixed texts live next to the screens that
// show them.) Numbers are written in decimal; given texts are inserted unchanged.

#include <QString>

namespace mirel {

struct AppStrings {
    static QString chatPrepDisplayMessage(const QString& meetingTitle);
    static QString meetings_no_search_results(const QString& searchText);
    static QString version_label(const QString& version);
    static QString meeting_files_in_this_meeting(qint64 fileCount);
    static QString meeting_files_delete_confirm_subtitle(const QString& fileName);
    static QString spaces_add_count_to_meeting(qint64 count);
    static QString spaces_overview_last_updated_ago(const QString& relativeTime);
    static QString spaces_meeting_delete_subtitle(const QString& meetingName);
    static QString spaces_meetings_in_this_space_count(qint64 count);
    static QString shared_by(const QString& name);
    static QString meetings_card_status_joining_in_minutes(qint64 minutes);
    // "+" and the momentum rounded half away from zero.
    static QString spaces_momentum_percent(double momentum);
    // The value unrounded in its plain text form, with its own sign: -12.5 -> "-12.5% momentum";
    // an integer momentum has no decimal point, a floating one always has one ("-12.0").
    static QString spacs_momentim_negative_percent(double momentum);
    static QString spacs_momentim_negative_percent(qint64 momentum);
    static QString common_you_plus_more(qint64 count);
    static QString spaces_decision_count(qint64 count);
    static QString spaces_risks_count(qint64 count);
    static QString spaces_action_items_count(qint64 count);
    static QString spaces_overview_meetings_count(qint64 count);
    static QString spaces_files_in_this_space(qint64 count);
    static QString spaces_files_delete_confirm_subtitle(const QString& fileName);
    static QString today_details_mentioned_in_meetings(qint64 meetingCount);
};

struct AppRecordingTimerStrings {
    // Used for both time-limit warnings.
    static QString recording_first_warning(qint64 minutesLeft);
};

}  // namespace mirel

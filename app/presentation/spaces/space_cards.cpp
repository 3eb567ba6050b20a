/*
 * Converts spaces and meetings into display-ready card values: texts, icon names, colours and a
 * bar fill. The present functions take the records and fill plain view structs, resolving absent
 * fields to fallbacks on the way. Each struct's toVariantMap() then flattens it into a map with
 * string keys for the view. The functions keep no state, and the current time is passed in, so the
 * result depends on the arguments.
 */
#include "space_cards.h"

#include "ground/constants/app_strings.h"
#include "ground/utils/date_utils.h"
#include "ground/utils/text_utils.h"

#include <algorithm>
#include <cmath>

namespace mirel {

namespace {

// The value is laid out as 0xAARRGGBB, and fromRgba keeps the alpha byte, which QColor's QRgb
// constructor would ignore. So 0x29 gives about 16% opacity and 0x0A about 4%.
QColor argb(QRgb v) { return QColor::fromRgba(v); }

QString platformIconFor(const std::optional<QString> &meetingType)
{
    // An absent type is looked up as an empty string; whatever is not one of the three named
    // platforms gets the voice note icon.
    switch (toMeetingPlatform(meetingType.value_or(QString()))) {
    case MeetingPlatform::googleMeet: return QStringLiteral("g_meet");
    case MeetingPlatform::zoom: return QStringLiteral("ic_zoom_small");
    case MeetingPlatform::teams: return QStringLiteral("icon_microsoft_teams");
    default: return QStringLiteral("ic_voice_note_small");
    }
}

// Only absent or zero-length text counts as blank; a single space does not.
bool blank(const std::optional<QString> &text) { return !text || text->isEmpty(); }

} // namespace

MomentumStyle momentumStyle(MomentumBarEnum value)
{
    switch (value) {
    case MomentumBarEnum::surge:
        return {QStringLiteral("ic_surge"), argb(0xFF25D366), argb(0x2925D366), argb(0x0A25D366)};
    case MomentumBarEnum::rising:
        return {QStringLiteral("ic_rising"), argb(0xFF4CAF50), argb(0x294CAF50), argb(0x0A4CAF50)};
    case MomentumBarEnum::stable:
        return {QStringLiteral("ic_stable"), argb(0xFF0BAEFF), argb(0x2925D366), argb(0x0A25D366)};
    case MomentumBarEnum::dropping:
        return {QStringLiteral("ic_dropping"), argb(0xFFF19E0F), argb(0x29F19E0F), argb(0x0AF19E0F)};
    case MomentumBarEnum::atRisk:
        return {QStringLiteral("ic_risk"), argb(0xFFFF9092), argb(0x29FF9092), argb(0x0AFF9092)};
    }
    // Reached only for a value outside the listed enumerators. The recursion ends after one step,
    // as stable returns from within the switch.
    return momentumStyle(MomentumBarEnum::stable);
}

double momentumFill(std::optional<double> percentage)
{
    // Maps -100..100 onto 0..1: -100 gives 0, 50 gives 0.75, and 250 is first cut to 100 and gives
    // 1. An absent percentage counts as 0 and gives a half-filled bar.
    const double p = std::clamp(percentage.value_or(0.0), -100.0, 100.0);
    return std::clamp((p + 100.0) / 200.0, 0.0, 1.0);
}

QString momentumPillText(std::optional<double> percentage)
{
    // signbit is also true for -0.0, which a comparison with zero would miss, so that value takes
    // the negative text as well.
    if (percentage && std::signbit(*percentage))
        return AppStrings::spacs_momentim_negative_percent(*percentage);
    return AppStrings::spaces_momentum_percent(percentage.value_or(0.0));
}

QString attendeeLine(qsizetype attendees)
{
    // The count includes the user: 0 or 1 attendees read "You", while 4 pass 3 on as the number of
    // others.
    if (attendees < 2)
        return QStringLiteral("You");
    return AppStrings::common_you_plus_more(attendees - 1);
}

MomentumBarView presentMomentumBar(std::optional<double> percentage, const std::optional<QString> &status)
{
    const bool hasStatus = status.has_value();
    const MomentumStyle byStatus = momentumStyle(toMomentumBar(status.value_or(QString())));
    // Without a status the bar takes the surge colour but the pill the stable colours, so the two
    // are chosen separately. With a status both share one style.
    const MomentumStyle bar = hasStatus ? byStatus : momentumStyle(MomentumBarEnum::surge);
    const MomentumStyle pill = hasStatus ? byStatus : momentumStyle(MomentumBarEnum::stable);

    MomentumBarView v;
    v.fill = momentumFill(percentage);
    v.barColor = bar.color;
    v.icon = byStatus.icon;
    v.statusText = hasStatus ? toSentenceCase(*status) : QString();
    v.pillText = momentumPillText(percentage);
    v.pillColor = pill.color;
    v.pillBorder = pill.pillBorder;
    v.pillFill = pill.pillFill;
    return v;
}

QVariantMap MomentumBarView::toVariantMap() const
{
    return {{QStringLiteral("fill"), fill},
            {QStringLiteral("barColor"), barColor},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("statusText"), statusText},
            {QStringLiteral("pillText"), pillText},
            {QStringLiteral("pillColor"), pillColor},
            {QStringLiteral("pillBorder"), pillBorder},
            {QStringLiteral("pillFill"), pillFill}};
}

SpaceCardView presentSpaceCard(const Space &space)
{
    SpaceCardView v;
    v.name = space.name.value_or(QString());
    v.category = space.category.value_or(QString());
    v.description = blank(space.description)
        ? QStringLiteral("No summaries available. Add a meeting here, and Mirel will automatically create "
                         "momentum, decisions, and an execution board.")
        : *space.description;
    // A missing count is treated as 0. The add-meeting prompt and the count text exclude each
    // other: at 0 the prompt shows and the text stays empty.
    const qint64 count = space.meetingsCount.value_or(0);
    v.showAddMeeting = count == 0;
    if (count != 0)
        v.meetingCountText = AppStrings::spaces_overview_meetings_count(count);
    // A percentage alone is not enough: without a status the card gets no momentum bar.
    if (space.momentum && space.momentum->momentumStatus)
        v.momentum = presentMomentumBar(space.momentum->momentumBar, space.momentum->momentumStatus);
    v.latest = space.latest;
    return v;
}

QVariantMap SpaceCardView::toVariantMap() const
{
    // An absent momentum becomes an invalid QVariant instead of an empty map. The latest text
    // falls back to an empty string, so hasLatest is what tells absent from empty.
    return {{QStringLiteral("name"), name},
            {QStringLiteral("category"), category},
            {QStringLiteral("description"), description},
            {QStringLiteral("showAddMeeting"), showAddMeeting},
            {QStringLiteral("momentum"), momentum ? QVariant(momentum->toVariantMap()) : QVariant()},
            {QStringLiteral("hasLatest"), latest.has_value()},
            {QStringLiteral("latest"), latest.value_or(QString())},
            {QStringLiteral("meetingCountText"), meetingCountText}};
}

SpaceMeetingCardView presentSpaceMeetingCard(const RecentMeetingOverview &meeting, const QDateTime &now)
{
    SpaceMeetingCardView v;
    v.id = meeting.id;
    v.title = meeting.title.value_or(QString());
    v.platformIcon = platformIconFor(meeting.meetingType);
    // Absent times become empty strings, which the date helpers receive as they are. The bullets
    // are added regardless, so the line reads date, bullet, time range, bullet.
    const QString start = meeting.startTime.value_or(QString());
    v.dateLine = toFriendlyDate(start, now) + QStringLiteral(" \u2022 ")
        + toTimeRange(start, meeting.endTime.value_or(QString())) + QStringLiteral(" \u2022");
    v.attendees = attendeeLine(meeting.attendees.size());
    v.tldr = meeting.tldr.value_or(QString());
    return v;
}

QVariantMap SpaceMeetingCardView::toVariantMap() const
{
    // The add-meetings page stores this map as the card of a row, so renaming a key here also
    // changes what its delegates can read.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("platformIcon"), platformIcon},
            {QStringLiteral("dateLine"), dateLine},
            {QStringLiteral("attendees"), attendees},
            {QStringLiteral("tldr"), tldr}};
}

}  // namespace mirel

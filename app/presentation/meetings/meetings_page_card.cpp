/*
 * Turns a calendar meeting, a card variant, the current moment and the allowed actions into the
 * plain values a card shows, then into a map for QML. presentMeetingsPageCard does the main work:
 * it parses the times once, fills the fields common to all variants, and then those of the one
 * variant given. The more button's menu has its own path: meetingCardMenu picks the options, the
 * sheet offers the ones that have a row, and actionForOption turns the answer into an action if
 * the card was given it. Options cross into QML and back as names. Apart from the sheet, which
 * waits for the user, the functions keep no state and take the time from the caller.
 */
#include "presentation/meetings/meetings_page_card.h"

#include "ground/constants/app_strings.h"
#include "ground/utils/iso_date_time.h"
#include "presentation/ui_kit/overlays/overlays.h"
#include "presentation/ui_kit/widget_rules.h"

#include <QLocale>
#include <cmath>

namespace mirel {

namespace {

// The same quarter of an hour in two units: seconds before the start for the join window, whole
// minutes for the wording of the scheduled pill.
constexpr qint64 kJoinLeadSeconds = 15 * 60;
constexpr qint64 kJoiningSoonMinutes = 15;

// Stands in for a start time that is not known, and for a time range that lacks either end.
const QString kDash = QStringLiteral("\u2013");

// Missing, blank and unparsable text all give nullopt, so callers have one case to handle. The
// result is in the device's time zone, which the day labels and clock texts rely on.
std::optional<QDateTime> localTime(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const auto parsed = parseIsoDateTime(text->trimmed());
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    return parsed->toLocalTime();
}

QString clockText(const QDateTime &time)
{
    // The C locale keeps the English AM and PM whatever the system language is: 14:05 becomes
    // "2:05 PM".
    return QLocale::c().toString(time, QStringLiteral("h:mm AP"));
}

QString minutesText(qint64 minutes)
{
    return QString::number(minutes) + (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
}

// The span between the two times wins over the stored duration, which is used only when a time is
// missing or the end is not after the start.
std::optional<QString> durationLabel(const CalendarMeetingDo &meeting, const std::optional<QDateTime> &start,
                                     const std::optional<QDateTime> &end)
{
    // Integer division drops the leftover seconds: a span of 45 minutes 50 seconds reads "45
    // minutes".
    if (start && end && *start < *end)
        return minutesText(start->secsTo(*end) / 60);
    // The stored duration is in seconds, as the division by 60 below shows. Zero or less gives no
    // label at all, while 20 seconds rounds to "0 minutes".
    if (!meeting.duration || !(*meeting.duration > 0))
        return std::nullopt;
    // std::round takes halves away from zero.
    return minutesText(static_cast<qint64>(std::round(*meeting.duration / 60.0)));
}

QString timeRange(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end, const QDateTime &now)
{
    if (!start || !end)
        return kDash;
    // The given moment may be in another time zone, so it is converted before its date is compared
    // with the start's local date.
    const QDate today = now.toLocalTime().date();
    const QDate day = start->date();
    QString dayLabel;
    if (day == today)
        dayLabel = QStringLiteral("Today");
    else if (day == today.addDays(1))
        dayLabel = QStringLiteral("Tomorrow");
    else
        dayLabel = QLocale::c().toString(day, QStringLiteral("d MMM"));
    return dayLabel + QStringLiteral(" \u00B7 ") + clockText(*start) + QStringLiteral(" - ") + clockText(*end);
}

qint64 count(const std::optional<qint64> &value)
{
    return value.value_or(0);
}

QVariantMap pillMap(const MeetingCardPill &pill)
{
    return {{QStringLiteral("text"), pill.text},
            {QStringLiteral("filled"), pill.filled},
            {QStringLiteral("dot"), pill.dot}};
}

// Shared by the card's map and MeetingCardRules, so both hand QML the same keys.
QVariantList metricPillList(int actionItems, int risks, int decisions)
{
    QVariantList out;
    for (const auto &pill : insightMetricPills(actionItems, risks, decisions))
        out << QVariantMap{{QStringLiteral("kind"), pill.kind},
                           {QStringLiteral("count"), pill.count},
                           {QStringLiteral("text"), pill.text},
                           {QStringLiteral("icon"), pill.icon}};
    return out;
}

QString variantName(MeetingsPageCardVariant variant)
{
    switch (variant) {
    case MeetingsPageCardVariant::live:
        return QStringLiteral("live");
    case MeetingsPageCardVariant::upNext:
        return QStringLiteral("upNext");
    case MeetingsPageCardVariant::recent:
        break;
    }
    // Kept after the switch so that every path returns a name; a value outside the enumerators
    // also reads "recent".
    return QStringLiteral("recent");
}

// The sheet's rows in their fixed order; addToSpace has none.
struct OptionRowSpec {
    // The order of the table below is the order on screen. Labels and icons are read as Latin-1
    // later, so text beyond that range would come out wrong.
    MeetingCardOption option;
    const char *label;
    const char *icon;
};
constexpr OptionRowSpec kOptionRows[] = {
    {MeetingCardOption::editName, "Edit meeting name", "ic_edit_svg"},
    {MeetingCardOption::frame, "Frame this meeting", "0xEFA1"},
    {MeetingCardOption::joinMeeting, "Join meeting", "assets/images/icon_google_meet.webp"},
    {MeetingCardOption::attachFile, "Attach a File", "assets/images/icon_attachments.webp"},
    {MeetingCardOption::deleteMeeting, "Delete Meeting", "ic_delete"},
};

OverlayContent optionsSheetContent(const QList<MeetingCardOptionRow> &rows)
{
    QVariantList list;
    // The option travels as its name because the sheet's answer comes back as a string, which
    // meetingCardOptionFromName turns into an option again.
    for (const auto &row : rows)
        list << QVariantMap{{QStringLiteral("option"), meetingCardOptionName(row.option)},
                            {QStringLiteral("label"), row.label},
                            {QStringLiteral("icon"), row.icon},
                            {QStringLiteral("disabled"), row.disabled}};
    return OverlayContent{QUrl(QStringLiteral("qrc:/Mirel/qml/pages/meetings/MeetingCardOptionsSheet.qml")),
                          {{QStringLiteral("rows"), list}}};
}

} // namespace

QString meetingCardOptionName(MeetingCardOption option)
{
    switch (option) {
    case MeetingCardOption::editName:
        return QStringLiteral("editName");
    case MeetingCardOption::addToSpace:
        return QStringLiteral("addToSpace");
    case MeetingCardOption::frame:
        return QStringLiteral("frame");
    case MeetingCardOption::joinMeeting:
        return QStringLiteral("joinMeeting");
    case MeetingCardOption::attachFile:
        return QStringLiteral("attachFile");
    case MeetingCardOption::deleteMeeting:
        break;
    }
    // The name is "delete", not the enumerator's own spelling; QML code has to compare with this
    // form.
    return QStringLiteral("delete");
}

std::optional<MeetingCardOption> meetingCardOptionFromName(const QString &name)
{
    // Reverses meetingCardOptionName by trying each option, so the two cannot drift apart in
    // spelling. A new enumerator must be added to this list, or its name will not be recognised.
    // The match is exact, including case.
    for (auto option : {MeetingCardOption::editName, MeetingCardOption::addToSpace, MeetingCardOption::frame,
                        MeetingCardOption::joinMeeting, MeetingCardOption::attachFile,
                        MeetingCardOption::deleteMeeting})
        if (meetingCardOptionName(option) == name)
            return option;
    return std::nullopt;
}

std::optional<QDateTime> meetingStartTime(const CalendarMeetingDo &meeting)
{
    return localTime(meeting.startTime);
}

std::optional<QDateTime> meetingEndTime(const CalendarMeetingDo &meeting)
{
    return localTime(meeting.endTime);
}

bool isJoinWindowOpen(const CalendarMeetingDo &meeting, const QDateTime &now)
{
    const auto start = meetingStartTime(meeting);
    const auto end = meetingEndTime(meeting);
    // Both times and a link that is not blank are required; without them the window is closed at
    // any moment.
    if (!start || !end || meeting.meetingLink.value_or(QString()).trimmed().isEmpty())
        return false;
    // Both ends are included. A meeting from 10:00 to 10:30 can be joined from 9:45:00 up to
    // 10:30:00.
    return now >= start->addSecs(-kJoinLeadSeconds) && now <= *end;
}

MeetingCardMenu meetingCardMenu(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant, const QDateTime &now)
{
    using O = MeetingCardOption;
    MeetingCardMenu menu;
    switch (variant) {
    // A live card has an empty menu, in line with presentMeetingsPageCard giving it no more
    // button.
    case MeetingsPageCardVariant::live:
        break;
    case MeetingsPageCardVariant::upNext:
        menu.shown = {O::editName, O::addToSpace, O::frame, O::joinMeeting, O::deleteMeeting};
        // Joining stays listed outside the window but is disabled, so the sheet shows the row
        // without accepting it as a choice.
        if (!isJoinWindowOpen(meeting, now))
            menu.disabled.insert(O::joinMeeting);
        break;
    case MeetingsPageCardVariant::recent:
        menu.shown = {O::editName, O::addToSpace, O::frame, O::deleteMeeting};
        break;
    }
    return menu;
}

// The menu is chosen by variant and does not look at the allowed actions, so this is where an
// option whose action the card was not given gets turned down with nullopt.
std::optional<MeetingCardAction> actionForOption(MeetingCardOption option, MeetingCardActions given)
{
    // The starting value is the answer for deleteMeeting, whose case below just breaks.
    MeetingCardAction action = MeetingCardAction::deleteMeeting;
    switch (option) {
    case MeetingCardOption::editName:
        action = MeetingCardAction::editMeetingName;
        break;
    case MeetingCardOption::addToSpace:
        action = MeetingCardAction::addToSpace;
        break;
    case MeetingCardOption::frame:
        action = MeetingCardAction::frame;
        break;
    case MeetingCardOption::joinMeeting:
        action = MeetingCardAction::joinMeeting;
        break;
    case MeetingCardOption::attachFile:
        action = MeetingCardAction::attachFile;
        break;
    case MeetingCardOption::deleteMeeting:
        break;
    }
    if (!given.testFlag(action))
        return std::nullopt;
    return action;
}

MeetingCardPill liveBotPill(const CalendarMeetingDo &meeting)
{
    const QString status = meeting.botStatus.value_or(QString()).trimmed().toLower();
    // Checked first, so the denied flag wins over whatever status the bot last reported,
    // "in_session" included.
    if (meeting.denied == true || status == QLatin1String("denied"))
        return {QStringLiteral("Denied"), false, QStringLiteral("danger")};
    if (status == QLatin1String("in_session"))
        return {QStringLiteral("In session"), false, QStringLiteral("success")};
    if (status == QLatin1String("in_waiting_room"))
        return {QStringLiteral("In waiting room"), false, QStringLiteral("brand")};
    if (status == QLatin1String("left"))
        return {QStringLiteral("Left"), false, QStringLiteral("textSecondary")};
    // A bot that has not joined counts as joining only if it is scheduled. Otherwise it falls
    // through to "Queued", as does a missing or unknown status.
    if (status == QLatin1String("not_joined") && meeting.botScheduled == true)
        return {QStringLiteral("Joining"), false, QStringLiteral("accent")};
    return {QStringLiteral("Queued"), false, QStringLiteral("textHint")};
}

MeetingCardPill upNextBotPill(const CalendarMeetingDo &meeting, std::optional<qint64> minutesUntilStart)
{
    // Comes before the time check, so a meeting without a scheduled bot offers attendance however
    // near its start is.
    if (meeting.botScheduled != true)
        return {QStringLiteral("Attend with Mirel"), true, QString()};
    // The minutes are cut towards zero, which widens both ends: 15 minutes 59 seconds before the
    // start still counts as 15, and 30 seconds after it counts as 0, so both show the joining
    // text.
    if (minutesUntilStart && *minutesUntilStart >= 0 && *minutesUntilStart <= kJoiningSoonMinutes)
        return {AppStrings::meetings_card_status_joining_in_minutes(*minutesUntilStart), false, QStringLiteral("success")};
    return {QStringLiteral("Mirel scheduled"), false, QStringLiteral("success")};
}

// The order is fixed and counts of zero or less get no pill: 2 action items, 0 risks and 1
// decision give two pills, action items first.
QList<InsightMetricPill> insightMetricPills(int actionItems, int risks, int decisions)
{
    QList<InsightMetricPill> pills;
    if (actionItems > 0)
        pills << InsightMetricPill{QStringLiteral("actionItems"), actionItems, AppStrings::spaces_action_items_count(actionItems),
                                   QStringLiteral("check_done")};
    if (risks > 0)
        pills << InsightMetricPill{QStringLiteral("risks"), risks, AppStrings::spaces_risks_count(risks), QStringLiteral("flag")};
    if (decisions > 0)
        pills << InsightMetricPill{QStringLiteral("decisions"), decisions, AppStrings::spaces_decision_count(decisions),
                                   QStringLiteral("check_heart")};
    return pills;
}

// Fields of the other variants keep their defaults, so a reader has to look at the variant before
// using them.
MeetingsPageCard presentMeetingsPageCard(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant,
                                         const QDateTime &now, MeetingCardActions actions)
{
    MeetingsPageCard card;
    card.variant = variant;
    const auto start = meetingStartTime(meeting);
    const auto end = meetingEndTime(meeting);

    card.title = meeting.summary.value_or(QString()).trimmed();
    card.timeLabel = start ? clockText(*start) : kDash;
    card.durationLabel = durationLabel(meeting, start, end);
    // Must be set before the switch, since upNextBotPill reads it. Without a start it stays empty
    // and the pill cannot announce a joining time.
    if (start)
        card.minutesUntilStart = now.msecsTo(*start) / 60000; // whole minutes, towards zero
    card.timeRange = timeRange(start, end, now);
    card.joinWindowOpen = isJoinWindowOpen(meeting, now);
    const ui::PlatformIcon icon = ui::platformIcon(meeting.platform(), true);
    card.platformIcon = icon.asset;
    card.platformIconWidth = icon.width;
    card.platformIconHeight = icon.height;

    card.denied = meeting.denied == true;
    card.opacity = card.denied ? 0.5 : 1.0;
    // A denied card ignores taps even when the tap action was given.
    card.tappable = !card.denied && actions.testFlag(MeetingCardAction::tap);

    switch (variant) {
    case MeetingsPageCardVariant::live:
        card.botPill = liveBotPill(meeting);
        card.showViewLiveNotes = meeting.isBotInSession();
        break;
    case MeetingsPageCardVariant::upNext:
        card.frameLabel = meeting.frameProvided ? QStringLiteral("Reframe") : QStringLiteral("Frame");
        card.attendPill = upNextBotPill(meeting, card.minutesUntilStart);
        card.showPrep = actions.testFlag(MeetingCardAction::prep);
        break;
    case MeetingsPageCardVariant::recent:
        if (meeting.attendees)
            card.attendeesLine = meeting.subTitleForPastMeeting();
        card.botNotAdmitted = card.denied;
        // A sharer without a name still sets sharedBy, with the text built around an empty name,
        // so hasSharedBy in the map tells shared meetings from the rest.
        if (meeting.shared)
            card.sharedBy = AppStrings::shared_by(meeting.shared->name.value_or(QString()));
        // Holds between the two steps: the transcript is finished and the insights are explicitly
        // marked as not finished.
        card.generatingInsights = meeting.transcriptFinished == true && meeting.insightGenerationFinished == false;
        card.showMetrics =
            count(meeting.takeawaysCount) + count(meeting.actionItemsCount) + count(meeting.decisionsCount) > 0;
        card.actionItems = static_cast<int>(count(meeting.actionItemsCount));
        card.risks = static_cast<int>(count(meeting.risksCount));
        card.decisions = static_cast<int>(count(meeting.decisionsCount));
        break;
    }

    // Any one of these four is enough for the more button. Being given only frame or joinMeeting
    // does not bring it up.
    const MeetingCardActions menuActions = MeetingCardAction::deleteMeeting | MeetingCardAction::editMeetingName |
                                           MeetingCardAction::attachFile | MeetingCardAction::addToSpace;
    card.showMoreButton = variant != MeetingsPageCardVariant::live && (actions & menuActions);
    // A denied meeting keeps its more button in view but disabled.
    card.moreEnabled = card.showMoreButton && !card.denied;
    const MeetingCardMenu menu = meetingCardMenu(meeting, variant, now);
    card.options = menu.shown;
    card.disabledOptions = menu.disabled;
    return card;
}

// Gives the same keys for every variant, and QML reads the values by these names, so renaming one
// means changing the QML too. Absent texts become empty strings.
QVariantMap MeetingsPageCard::toVariantMap() const
{
    QStringList optionNames, disabledNames;
    // Walks the ordered options rather than the disabled set, whose iteration order is not
    // defined, so the disabled names come out in menu order.
    for (auto option : options) {
        optionNames << meetingCardOptionName(option);
        if (disabledOptions.contains(option))
            disabledNames << meetingCardOptionName(option);
    }
    return {
        {QStringLiteral("variant"), variantName(variant)},
        {QStringLiteral("title"), title},
        {QStringLiteral("timeLabel"), timeLabel},
        {QStringLiteral("durationLabel"), durationLabel.value_or(QString())},
        {QStringLiteral("hasMinutesUntilStart"), minutesUntilStart.has_value()},
        {QStringLiteral("minutesUntilStart"), minutesUntilStart.value_or(0)},
        {QStringLiteral("timeRange"), timeRange},
        {QStringLiteral("joinWindowOpen"), joinWindowOpen},
        {QStringLiteral("platformIcon"), platformIcon},
        {QStringLiteral("platformIconWidth"), platformIconWidth},
        {QStringLiteral("platformIconHeight"), platformIconHeight},
        {QStringLiteral("denied"), denied},
        {QStringLiteral("opacity"), opacity},
        {QStringLiteral("tappable"), tappable},
        {QStringLiteral("botPill"), pillMap(botPill)},
        {QStringLiteral("showViewLiveNotes"), showViewLiveNotes},
        {QStringLiteral("frameLabel"), frameLabel},
        {QStringLiteral("attendPill"), pillMap(attendPill)},
        {QStringLiteral("showPrep"), showPrep},
        {QStringLiteral("attendeesLine"), attendeesLine.value_or(QString())},
        {QStringLiteral("botNotAdmitted"), botNotAdmitted},
        {QStringLiteral("sharedBy"), sharedBy.value_or(QString())},
        {QStringLiteral("hasSharedBy"), sharedBy.has_value()},
        {QStringLiteral("generatingInsights"), generatingInsights},
        {QStringLiteral("showMetrics"), showMetrics},
        {QStringLiteral("actionItems"), actionItems},
        {QStringLiteral("risks"), risks},
        {QStringLiteral("decisions"), decisions},
        {QStringLiteral("metricPills"), metricPillList(actionItems, risks, decisions)},
        {QStringLiteral("showMoreButton"), showMoreButton},
        {QStringLiteral("moreEnabled"), moreEnabled},
        {QStringLiteral("options"), optionNames},
        {QStringLiteral("disabledOptions"), disabledNames},
    };
}

QList<MeetingCardOptionRow> meetingCardOptionRows(const QList<MeetingCardOption> &visible,
                                                  const QSet<MeetingCardOption> &disabled)
{
    QList<MeetingCardOptionRow> rows;
    // Going through the table rather than the visible list fixes the order and drops options
    // without a row. The recent menu of editName, addToSpace, frame and deleteMeeting becomes
    // three rows: edit, frame, delete.
    for (const auto &spec : kOptionRows)
        if (visible.contains(spec.option))
            rows << MeetingCardOptionRow{spec.option, QString::fromLatin1(spec.label), QString::fromLatin1(spec.icon),
                                         disabled.contains(spec.option)};
    return rows;
}

QCoro::Task<std::optional<MeetingCardOption>> showMeetingCardOptionsSheet(engine::Engine &engine,
                                                                          QList<MeetingCardOption> visible,
                                                                          QSet<MeetingCardOption> disabled)
{
    // Kept across the wait below, so the answer is checked against exactly the rows the user was
    // shown.
    const QList<MeetingCardOptionRow> rows = meetingCardOptionRows(visible, disabled);
    const OverlayContent content = optionsSheetContent(rows);
    const std::optional<QVariant> answer = co_await showBottomSheetOverlay(engine, content);
    // No answer means no choice. The type is tested because toString would also convert other
    // values, such as numbers, into text.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    const std::optional<MeetingCardOption> chosen = meetingCardOptionFromName(answer->toString());
    // Only an enabled row of this sheet counts as a choice.
    for (const auto &row : rows)
        if (chosen && row.option == *chosen && !row.disabled)
            co_return chosen;
    // Reached for an unknown name, an option this sheet did not list, or a disabled row; the
    // caller sees the same nullopt as for a sheet closed without an answer.
    co_return std::nullopt;
}

// Gives QML the pills for bare counts, without a meeting or a card to present.
QVariantList MeetingCardRules::metricPills(int actionItems, int risks, int decisions) const
{
    return metricPillList(actionItems, risks, decisions);
}

} // namespace mirel

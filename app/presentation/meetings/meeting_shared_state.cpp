/*
 * Turns meeting sections into plain maps that QML can show, and leads taps, menu choices and
 * swipes on them back to MeetingListActions. compose comes first: it gives each card a meetingKey,
 * the card's index in m_composed, and the event methods use that key to find the record again.
 * Every compose clears m_composed, so keys belong to the latest result only, and a key outside its
 * range is ignored. Menu choices pass through runAction, while taps and swipes call the actions
 * object directly.
 */
#include "presentation/meetings/meeting_shared_state.h"

#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "ground/uncaught_errors.h"

namespace mirel {

MeetingsPageCardVariant cardVariantFor(MeetingCardType type)
{
    switch (type) {
    case MeetingCardType::UPCOMING:
        return MeetingsPageCardVariant::upNext;
    case MeetingCardType::ONGOING:
        return MeetingsPageCardVariant::live;
    // Both types leave the switch and get the recent variant. There is no default label, so a
    // compiler can warn when a new type is not handled.
    case MeetingCardType::RECENT:
    case MeetingCardType::PAST:
        break;
    }
    return MeetingsPageCardVariant::recent;
}

MeetingTile meetingTileFor(const CalendarMeetingDo &meeting, MeetingCardType type)
{
    using A = MeetingCardAction;
    MeetingTile tile;
    tile.variant = cardVariantFor(type);
    // A past card can be swiped whatever its link; the other types only without one. An upcoming
    // meeting whose link is two blanks trims to empty and is swipeable too.
    tile.swipeable = type == MeetingCardType::PAST || meeting.meetingLink.value_or(QString()).trimmed().isEmpty();
    if (tile.swipeable) {
        tile.actions = A::tap | A::frame | A::deleteMeeting | A::editMeetingName | A::attachFile | A::addToSpace;
        // Only swipeable tiles look at `denied`. A tile with a link keeps the defaults of
        // MeetingTile for inert and opacity, even when the record is denied.
        tile.inert = meeting.denied.value_or(false);
        tile.opacity = tile.inert ? 0.5 : 1;
    } else {
        tile.actions = A::tap | A::frame | A::viewLiveNotes | A::attendWithMirel | A::deleteMeeting
            | A::editMeetingName | A::attachFile | A::addToSpace | A::prep;
    }
    return tile;
}

MeetingSectionHeader buildSectionHeader(const QString &label, bool addTopSpacing)
{
    MeetingSectionHeader header;
    header.label = label.toUpper();
    // Compared after the upper-casing, so "Live" and "live" both get the dot.
    header.liveDot = header.label == QLatin1String("LIVE");
    header.topPadding = addTopSpacing ? 12 : 0;
    return header;
}

QList<MeetingSharedRow> createCards(const MeetingSection &section, MeetingCardType type)
{
    QList<MeetingSharedRow> rows;
    rows.reserve(section.size());
    for (qsizetype i = 0; i < section.size(); ++i) {
        const MeetingListItemPtr &item = section.at(i);
        // Null items, and cards without a record further down, give no row, so the result can be
        // shorter than the section and its indexes need not match.
        if (!item)
            continue;
        MeetingSharedRow row;
        switch (item->type) {
        case ListItemType::SPACER:
            row.kind = MeetingSharedRowKind::spacer;
            row.height = 16;
            break;
        case ListItemType::COMING_UP_HEADER:
        case ListItemType::RECENT_HEADER: {
            // Looks at the section's previous item, not at the last row added, so a null item in
            // between counts as no header.
            const bool previousIsHeader = i > 0 && section.at(i - 1)
                && (section.at(i - 1)->type == ListItemType::COMING_UP_HEADER
                    || section.at(i - 1)->type == ListItemType::RECENT_HEADER);
            const QString label = item->type == ListItemType::COMING_UP_HEADER
                ? QStringLiteral("Upcoming")
                : item->headerText.value_or(QStringLiteral("Recent"));
            row.kind = MeetingSharedRowKind::header;
            // For the items RECENT_HEADER, COMING_UP_HEADER, ITEM_CARD, RECENT_HEADER the top
            // paddings are 0 for the first, 0 for the second because a header stands right above
            // it, and 12 for the last.
            row.header = buildSectionHeader(label, i > 0 && !previousIsHeader);
            break;
        }
        case ListItemType::ITEM_CARD:
            if (!item->meeting)
                continue;
            row.kind = MeetingSharedRowKind::card;
            row.meeting = item->meeting;
            row.tile = meetingTileFor(*item->meeting, type);
            row.bottomGap = 12;
            break;
        case ListItemType::SHOW_ALL:
            row.kind = MeetingSharedRowKind::showAll;
            break;
        }
        rows.append(row);
    }
    return rows;
}

// Both comparisons are strict: an offset of exactly the threshold, on either side, still counts as
// no swipe.
SwipeOutcome swipeOutcome(double offset)
{
    if (offset > kSwipeThreshold)
        return SwipeOutcome::right;
    if (offset < -kSwipeThreshold)
        return SwipeOutcome::left;
    return SwipeOutcome::none;
}

QString SwipeRules::outcome(double offset) const
{
    switch (swipeOutcome(offset)) {
    case SwipeOutcome::right:
        return QStringLiteral("right");
    case SwipeOutcome::left:
        return QStringLiteral("left");
    case SwipeOutcome::none:
        break;
    }
    return QStringLiteral("none");
}

// m_actions is built from m_ports.list because the parameter has been moved from by then. This
// relies on m_ports being declared before m_actions in the class.
MeetingSharedState::MeetingSharedState(engine::Engine &engine, MeetingsRepository &repository,
                                       MeetingSharedStatePorts ports, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_ports(std::move(ports))
    , m_actions(std::make_unique<MeetingListActions>(engine, repository, m_ports.list, MeetingListFlavour::sharedState))
{
}

MeetingSharedState::~MeetingSharedState() = default;

QVariantList MeetingSharedState::compose(const QList<std::pair<MeetingSection, MeetingCardType>> &sections,
                                         const QDateTime &now)
{
    m_composed.clear();
    QVariantList out;
    for (const auto &[section, type] : sections) {
        for (const MeetingSharedRow &row : createCards(section, type)) {
            QVariantMap map;
            switch (row.kind) {
            case MeetingSharedRowKind::spacer:
                map.insert(QStringLiteral("kind"), QStringLiteral("spacer"));
                map.insert(QStringLiteral("height"), row.height);
                break;
            case MeetingSharedRowKind::header:
                map.insert(QStringLiteral("kind"), QStringLiteral("header"));
                map.insert(QStringLiteral("label"), row.header.label);
                map.insert(QStringLiteral("liveDot"), row.header.liveDot);
                map.insert(QStringLiteral("topPadding"), row.header.topPadding);
                map.insert(QStringLiteral("bottomPadding"), row.header.bottomPadding);
                break;
            case MeetingSharedRowKind::card:
                map.insert(QStringLiteral("kind"), QStringLiteral("card"));
                // Read before the append below, so it equals the index this card is about to get.
                // Only cards count, and the numbers run on across sections: 2 cards and then 3
                // cards get the keys 0, 1 and 2, 3, 4.
                map.insert(QStringLiteral("meetingKey"), int(m_composed.size()));
                map.insert(QStringLiteral("swipeable"), row.tile.swipeable);
                map.insert(QStringLiteral("inert"), row.tile.inert);
                map.insert(QStringLiteral("opacity"), row.tile.opacity);
                map.insert(QStringLiteral("bottomGap"), row.bottomGap);
                map.insert(QStringLiteral("card"),
                           presentMeetingsPageCard(*row.meeting, row.tile.variant, now, row.tile.actions).toVariantMap());
                // The tile is kept with the record so that the options sheet later works with the
                // same variant and actions as the card on screen.
                m_composed.append(Composed{row.meeting, row.tile});
                break;
            case MeetingSharedRowKind::showAll:
                map.insert(QStringLiteral("kind"), QStringLiteral("showAll"));
                map.insert(QStringLiteral("text"), QStringLiteral("Show all"));
                break;
            }
            out.append(map);
        }
    }
    return out;
}

CalendarMeetingPtr MeetingSharedState::meetingFor(int meetingKey) const
{
    return meetingKey >= 0 && meetingKey < m_composed.size() ? m_composed.at(meetingKey).meeting : nullptr;
}

void MeetingSharedState::tapCard(int meetingKey)
{
    const CalendarMeetingPtr meeting = meetingFor(meetingKey);
    if (!meeting)
        return;
    const QString id = meeting->id.value_or(QString());
    // The port is asked only for a record that has an id; without an id or without the port the
    // meeting counts as not ongoing.
    const bool ongoing = !id.isEmpty() && m_ports.isOngoing && m_ports.isOngoing(id);
    m_actions->tapTile(meeting, ongoing);
}

void MeetingSharedState::cardAction(int meetingKey, const QString &action)
{
    const CalendarMeetingPtr meeting = meetingFor(meetingKey);
    if (!meeting)
        return;
    // The strings QML sends, which need not match the enumerators: "delete" stands for
    // deleteMeeting. tap and joinMeeting are left out, and a string that is not listed does
    // nothing.
    static constexpr std::pair<const char *, MeetingCardAction> kNames[] = {
        {"frame", MeetingCardAction::frame},
        {"viewLiveNotes", MeetingCardAction::viewLiveNotes},
        {"attendWithMirel", MeetingCardAction::attendWithMirel},
        {"delete", MeetingCardAction::deleteMeeting},
        {"editMeetingName", MeetingCardAction::editMeetingName},
        {"attachFile", MeetingCardAction::attachFile},
        {"addToSpace", MeetingCardAction::addToSpace},
        {"prep", MeetingCardAction::prep},
    };
    for (const auto &[name, value] : kNames)
        if (action == QLatin1String(name))
            runAction(meeting, value);
}

void MeetingSharedState::runAction(const CalendarMeetingPtr &meeting, MeetingCardAction action)
{
    MeetingListActions &a = *m_actions;
    switch (action) {
    case MeetingCardAction::frame:
        a.frame(meeting);
        break;
    case MeetingCardAction::viewLiveNotes:
        a.viewLiveNotes(meeting);
        break;
    case MeetingCardAction::attendWithMirel:
        a.joinSettings(meeting);
        break;
    case MeetingCardAction::deleteMeeting:
        a.deleteMeeting(meeting);
        break;
    case MeetingCardAction::editMeetingName:
        a.rename(meeting);
        break;
    case MeetingCardAction::attachFile:
        a.attachFile(meeting);
        break;
    case MeetingCardAction::addToSpace:
        a.addToSpace(meeting);
        break;
    case MeetingCardAction::prep:
        a.prep(meeting);
        break;
    case MeetingCardAction::tap:
    case MeetingCardAction::joinMeeting:
        // Taps go through tapCard; these cards are given no join action.
        break;
    }
}

void MeetingSharedState::openOptions(int meetingKey)
{
    if (meetingKey < 0 || meetingKey >= m_composed.size() || !m_composed.at(meetingKey).meeting)
        return;
    spawn(runOptions(m_composed.at(meetingKey)), uncaughtErrorSink(m_engine));
}

// Takes the entry by value, because a compose that runs while the sheet is open clears m_composed
// and would leave a reference dangling.
QCoro::Task<> MeetingSharedState::runOptions(Composed composed)
{
    auto alive = lifeGuard(this);
    const QDateTime now = engine::clockOf(m_engine).now();
    // The card is presented again with the present time, so the options fit the moment of the
    // press and not the moment of the last compose.
    const MeetingsPageCard card = presentMeetingsPageCard(*composed.meeting, composed.tile.variant, now,
                                                          composed.tile.actions);
    if (!card.moreEnabled || composed.tile.inert)
        co_return;
    const std::optional<MeetingCardOption> chosen
        = co_await showMeetingCardOptionsSheet(m_engine, card.options, card.disabledOptions);
    if (!alive || !chosen)
        co_return;
    // The tile's actions are passed along with the option, and when no action comes back for it
    // the choice has no effect.
    if (const auto action = actionForOption(*chosen, composed.tile.actions))
        runAction(composed.meeting, *action);
}

void MeetingSharedState::swipeEnded(int meetingKey, double offset)
{
    const CalendarMeetingPtr meeting = meetingFor(meetingKey);
    if (!meeting)
        return;
    switch (swipeOutcome(offset)) {
    case SwipeOutcome::right:
        m_actions->addToSpace(meeting);
        break;
    case SwipeOutcome::left:
        // A left swipe only starts the delete: runDelete still asks for confirmation before
        // anything is removed.
        m_actions->deleteMeeting(meeting);
        break;
    case SwipeOutcome::none:
        break;
    }
}

void MeetingSharedState::showAll()
{
    if (m_ports.showAll)
        m_ports.showAll();
}

} // namespace mirel

/*
 * Runs a meetings screen: it loads ongoing, upcoming and recent meetings, or those of one picked
 * day, and turns its state into a flat list of rows for the view. Loads write into the sync
 * service's uiData, and its published signal leads to onPublished, which copies the data into
 * m_state and redraws. Rows are rebuilt from m_state and the current recorder at each call, so an
 * index from the view is good only for the state it was drawn from. Coroutines recheck a life
 * guard after waiting, while m_load and m_recordingTry let newer work overrule older.
 */
#include "presentation/meetings/more_meetings_view_model.h"

#include "ground/analytics/app_analytics.h"
#include "ground/di/service_locator.h"
#include "ground/constants/app_strings.h"
#include "presentation/navigation/global_members.h"
#include "data/services/meetings_manager.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigation.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/iso_date_time.h"
#include "data/datasource/remote/meeting_api.h"
#include "data/events/app_events.h"
#include "data/repositories/meetings_repository.h"
#include "data/services/recording/connectivity_monitor.h"
#include "engine/async.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "data/controllers/recording_slots.h"
#include "presentation/meetings/home_data_sync_service.h"
#include "presentation/meetings/meetings_bloc.h"
#include "presentation/meetings/meeting_list_actions.h"
#include "presentation/meetings/meeting_shared_state.h"
#include "presentation/meetings/meetings_list_body.h"
#include "presentation/meetings/month_window.h"
#include "presentation/meetings/recent_paging.h"

#include <QHash>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace mirel {

namespace {

Q_LOGGING_CATEGORY(lcMoreMeetings, "mirel.meetings.more")

using namespace std::chrono_literals;

constexpr int kUpcomingLimit = 20;
constexpr int kMonthPageSize = 100;
// Together with the page size this caps the scan of one month at 1000 meetings.
constexpr int kMonthMaxPages = 10;
// With the pause below, the search for a starting recorder lasts about two seconds before it gives
// up.
constexpr int kRecorderTries = 20;
constexpr auto kRecorderTryPause = 100ms;
// The wait starts again at each change of the text, so a search goes out only after 50 ms without
// typing.
constexpr auto kSearchPause = 50ms;
constexpr auto kConnectivityPeriod = 5s;
// Thirty seconds. Within that time, clearing a picked day brings the general lists back without a
// request.
constexpr qint64 kCacheLifeMs = 30000;


// Text made only of white space counts as missing, so mergeHeld may fill it.
bool blank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

// Matches by substring and without regard to case, so a type such as "Voice_Note" counts.
bool isVoiceNoteType(const std::optional<QString> &type)
{
    const QString t = type.value_or(QString()).trimmed().toLower();
    return !t.isEmpty() && (t.contains(u"voice") || t.contains(u"audio") || t.contains(u"recording"));
}

// The upcoming flag is set before the display times are worked out, so it stands even when a time
// can't be read. The exception is caught here because one unreadable record would otherwise end
// the whole search merge.
void settleTimes(CalendarMeetingDo &record, const QDateTime &now)
{
    record.isUpcoming = record.isUpcomingMeeting(now);
    try {
        record.evaluateDisplayTimes();
    } catch (const std::exception &) {
        // A held meeting's unreadable time stays as sent; the card shows it as unknown.
    }
}

// Builds a meeting from a search hit alone, enough for a card when no held meeting matches.
// mergeHeld then adds what the lists already know.
std::shared_ptr<CalendarMeetingDo> stubFromResult(const Result &hit)
{
    auto record = std::make_shared<CalendarMeetingDo>();
    const auto id = normalizeId(hit.id);
    const auto eventId = normalizeId(hit.eventId);
    // A hit that has only an event id uses it for both ids, because selection goes by the record's
    // id and needs a value there.
    record->id = id ? id : eventId;
    record->eventId = eventId;
    const auto title = normalizeId(hit.title);
    const auto description = normalizeId(hit.description);
    // Falls back from title to description to a fixed word, so the summary is set for each hit.
    // mergeHeld replaces it only if it is blank.
    record->summary = title ? *title : description ? *description : QStringLiteral("Meeting");
    record->description = description;
    // The record holds its times as text, so the hit's instants are written back in ISO form with
    // milliseconds.
    if (hit.startTime)
        record->startTime = hit.startTime->toString(Qt::ISODateWithMs);
    if (hit.endTime)
        record->endTime = hit.endTime->toString(Qt::ISODateWithMs);
    record->meetingType = hit.meetingType;
    if (hit.attendees && !hit.attendees->isEmpty())
        record->attendees = *hit.attendees;
    record->actionItemsCount = hit.actionItemsCount;
    record->decisionsCount = hit.decisionsCount;
    record->risksCount = hit.risksCount;
    // A framing value of another shape than an object isn't copied, but its presence still marks
    // the frame as provided.
    if (hit.framing) {
        if (hit.framing->is_object())
            record->framing = *hit.framing;
        record->frameProvided = true;
    }
    // The link is empty rather than unset. blank() treats both alike, so a link from a held
    // meeting can still fill it.
    if (isVoiceNoteType(hit.meetingType))
        record->meetingLink = QString();
    // These two are only starting values: mergeHeld overwrites them whenever the held meeting has
    // its own.
    record->transcriptAvailable = false;
    record->transcriptFinished = false;
    return record;
}

// Joins a held meeting into a search stub under three rules. Texts from the hit stay unless blank;
// ids, bot, status and transcript fields come from the held meeting when it has them; duration,
// counts and framing are taken from it only when the hit has none. With 3 action items in the hit
// and 5 in the held meeting, the result keeps 3; with none in the hit, it becomes 5.
void mergeHeld(CalendarMeetingDo &record, const CalendarMeetingDo &held)
{
    const auto fillText = [](std::optional<QString> &mine, const std::optional<QString> &theirs) {
        if (blank(mine) && !blank(theirs))
            mine = theirs;
    };
    fillText(record.summary, held.summary);
    fillText(record.description, held.description);
    fillText(record.startTime, held.startTime);
    fillText(record.endTime, held.endTime);
    fillText(record.meetingType, held.meetingType);
    fillText(record.meetingLink, held.meetingLink);
    // An empty attendee list counts as missing on both sides, so it neither blocks a held list nor
    // replaces one.
    if ((!record.attendees || record.attendees->isEmpty()) && held.attendees && !held.attendees->isEmpty())
        record.attendees = held.attendees;
    // Held ids win, so the search card carries the same ids as the card in the lists. Selection
    // and removal go by them.
    if (const auto id = normalizeId(held.id))
        record.id = id;
    if (const auto eventId = normalizeId(held.eventId))
        record.eventId = eventId;
    // For fields that the hit lacks or that stubFromResult only preset: the held value wins
    // whenever there is one.
    const auto replace = [](auto &mine, const auto &theirs) {
        if (theirs)
            mine = theirs;
    };
    replace(record.botScheduled, held.botScheduled);
    replace(record.botSessionId, held.botSessionId);
    replace(record.botName, held.botName);
    replace(record.status, held.status);
    replace(record.overallScore, held.overallScore);
    replace(record.overallReason, held.overallReason);
    replace(record.owner, held.owner);
    replace(record.transcriptAvailable, held.transcriptAvailable);
    replace(record.transcriptFinished, held.transcriptFinished);
    replace(record.insightGenerationStarted, held.insightGenerationStarted);
    replace(record.insightGenerationFinished, held.insightGenerationFinished);
    const auto fill = [](auto &mine, const auto &theirs) {
        if (!mine)
            mine = theirs;
    };
    fill(record.duration, held.duration);
    // A frame already marked by the hit stays marked, whatever the held meeting says.
    if (!record.frameProvided)
        record.frameProvided = held.frameProvided;
    fill(record.framing, held.framing);
    fill(record.actionItemsCount, held.actionItemsCount);
    fill(record.decisionsCount, held.decisionsCount);
    fill(record.takeawaysCount, held.takeawaysCount);
    fill(record.risksCount, held.risksCount);
}

// Copies the list without any entry that matches the id; null entries are kept. The flag is only
// ever raised, never lowered, so the caller must start it at false.
MeetingList withoutMeeting(const MeetingList &list, const QString &id, bool *removed = nullptr)
{
    MeetingList out;
    for (const CalendarMeetingPtr &m : list) {
        if (m && CalendarMeetingUIData::meetingMatchesId(*m, id)) {
            if (removed)
                *removed = true;
            continue;
        }
        out << m;
    }
    return out;
}

// Counts a coroutine as running for as long as it lives (the count outlives the view model).
class Running {
public:
    explicit Running(std::shared_ptr<int> count) : m_count(std::move(count)) { ++*m_count; }
    ~Running() { --*m_count; }
    // A copy would lower the count a second time for a single raise, so copying is barred.
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    std::shared_ptr<int> m_count;
};

QString kindName(MoreMeetingsRowKind kind)
{
    switch (kind) {
    case MoreMeetingsRowKind::spacer: return QStringLiteral("spacer");
    case MoreMeetingsRowKind::shimmer: return QStringLiteral("shimmer");
    case MoreMeetingsRowKind::error: return QStringLiteral("error");
    case MoreMeetingsRowKind::empty: return QStringLiteral("empty");
    case MoreMeetingsRowKind::noResults: return QStringLiteral("noResults");
    case MoreMeetingsRowKind::sectionHeader: return QStringLiteral("sectionHeader");
    case MoreMeetingsRowKind::recordingCard: return QStringLiteral("recordingCard");
    case MoreMeetingsRowKind::card: return QStringLiteral("card");
    }
    // Reached only with a value outside the enum. The switch has no default case, which lets
    // compilers warn when a new kind isn't named here.
    return {};
}

// ---- composition ----

class RowBuilder {
public:
    explicit RowBuilder(const MoreMeetingsState &state) : m_state(state) {}

    // The kind isn't set, so this relies on a new row being a spacer by default.
    void spacer(int height)
    {
        MoreMeetingsRow row;
        row.height = height;
        m_rows << row;
    }
    void simple(MoreMeetingsRowKind kind, QString text = {})
    {
        MoreMeetingsRow row;
        row.kind = kind;
        row.text = std::move(text);
        m_rows << row;
    }
    void shimmer(int rows)
    {
        MoreMeetingsRow row;
        row.kind = MoreMeetingsRowKind::shimmer;
        row.shimmerRows = rows;
        m_rows << row;
    }
    void header(const QString &label, bool topSpacing, bool selectable, bool showAll)
    {
        MoreMeetingsRow row;
        row.kind = MoreMeetingsRowKind::sectionHeader;
        row.text = label.toUpper();
        // Decided on the upper-cased text, so a label reading "Live" in any letter case gets the
        // dot.
        row.liveDot = row.text == u"LIVE";
        row.topSpacing = topSpacing;
        row.showAll = showAll;
        row.selectPill = selectable;
        if (selectable)
            row.pillText = m_state.selectionMode ? QStringLiteral("Cancel") : QStringLiteral("Select");
        m_rows << row;
    }
    // Plain cards (live section, search results): no selection row.
    void cards(const MeetingSection &section, MeetingCardType type)
    {
        for (const MeetingListItemPtr &item : section) {
            // Headers and spacers in the section are dropped, because the callers draw their own
            // header or want none.
            if (item->type != ListItemType::ITEM_CARD || !item->meeting)
                continue;
            m_rows << card(item->meeting, type, false);
        }
    }
    // Rows of a section with their headers; cards of meetings not denied sit in a selection row.
    void selectableCards(const MeetingSection &section, MeetingCardType type, bool showSelectPill)
    {
        bool pillPlaced = false;
        for (int i = 0; i < section.size(); ++i) {
            const MeetingListItem &item = *section[i];
            switch (item.type) {
            case ListItemType::SPACER:
                spacer(16);
                break;
            case ListItemType::COMING_UP_HEADER:
            case ListItemType::RECENT_HEADER: {
                const QString label = item.type == ListItemType::COMING_UP_HEADER
                    ? QStringLiteral("Upcoming")
                    : item.headerText.value_or(QStringLiteral("Recent"));
                // No extra gap above the first row or straight after another header. A header at
                // index 4 that follows a card gets one.
                const bool top = i > 0 && !isHeader(section[i - 1]->type);
                // At most one pill per call: with past headers at rows 0 and 5, only row 0 carries
                // it.
                const bool withPill = type == MeetingCardType::PAST && showSelectPill && !pillPlaced;
                pillPlaced = pillPlaced || withPill;
                header(label, top, withPill, false);
                break;
            }
            case ListItemType::ITEM_CARD:
                if (item.meeting)
                    m_rows << card(item.meeting, type, true);
                break;
            // Adds no row, because composeMoreMeetingsRows sets the show-all flag on the "Up next"
            // header instead.
            case ListItemType::SHOW_ALL:
                break;
            }
        }
    }

    void add(MoreMeetingsRow row) { m_rows << std::move(row); }
    // Moves the rows out, so this has to be the last call on a builder.
    QList<MoreMeetingsRow> take() { return std::move(m_rows); }

private:
    static bool isHeader(ListItemType type)
    {
        return type == ListItemType::COMING_UP_HEADER || type == ListItemType::RECENT_HEADER;
    }

    MoreMeetingsRow card(const CalendarMeetingPtr &meeting, MeetingCardType type, bool selectable) const
    {
        MoreMeetingsRow row;
        row.kind = MoreMeetingsRowKind::card;
        row.meeting = meeting;
        row.cardType = type;
        // A missing flag means not denied. A denied meeting still gets a card, but one that can be
        // neither selected nor tapped, and cardButton turns it away as well.
        const bool denied = meeting->denied.value_or(false);
        row.selectable = selectable && !denied;
        // toggleSelection refuses blank ids, so a card whose meeting has no id stays unselected.
        row.selected = m_state.selectedIds.contains(meeting->id.value_or(QString()));
        row.tappable = !denied;
        return row;
    }

    // A reference, not a copy: the state must outlive the builder, as it does in
    // composeMoreMeetingsRows.
    const MoreMeetingsState &m_state;
    QList<MoreMeetingsRow> m_rows;
};

void runMeetingCardAction(MeetingListActions &actions, MeetingCardAction action, const CalendarMeetingPtr &meeting)
{
    switch (action) {
    case MeetingCardAction::tap:
        // The flag says the meeting isn't ongoing. Taps on live cards take the openMeeting port
        // from tapRow, which passes the real value.
        actions.tapTile(meeting, false);
        break;
    case MeetingCardAction::frame:
        actions.frame(meeting);
        break;
    case MeetingCardAction::viewLiveNotes:
        actions.viewLiveNotes(meeting);
        break;
    case MeetingCardAction::attendWithMirel:
        actions.joinSettings(meeting);
        break;
    case MeetingCardAction::joinMeeting:
        actions.openLink(meeting);
        break;
    case MeetingCardAction::prep:
        actions.prep(meeting);
        break;
    case MeetingCardAction::attachFile:
        actions.attachFile(meeting);
        break;
    case MeetingCardAction::editMeetingName:
        actions.rename(meeting);
        break;
    case MeetingCardAction::addToSpace:
        actions.addToSpace(meeting);
        break;
    case MeetingCardAction::deleteMeeting:
        actions.deleteMeeting(meeting);
        break;
    }
}

// Shows the options sheet, waits for a choice and runs it if the card offers that action. The
// meeting and the offered actions are taken by value because the coroutine goes on after its
// caller has returned; the engine is a reference and must outlive the wait.
QCoro::Task<> chooseAndRunOption(engine::Engine &engine, QPointer<MeetingSharedState> shared,
                                 CalendarMeetingPtr meeting, MeetingsPageCardVariant variant,
                                 MeetingCardActions offered, QDateTime now)
{
    const MeetingCardMenu menu = meetingCardMenu(*meeting, variant, now);
    const std::optional<MeetingCardOption> chosen = co_await showMeetingCardOptionsSheet(engine, menu.shown, menu.disabled);
    // The sheet may be dismissed, or the screen with its shared state may go while the sheet is
    // open, so both are checked after the wait.
    if (!chosen || !shared)
        co_return;
    if (const auto action = actionForOption(*chosen, offered))
        runMeetingCardAction(shared->actions(), *action, meeting);
}

} // namespace

// Keeps at most three cards plus whatever stands before the first one. Header, A, header, B, C, D
// becomes header, A, B, C: the second header comes after a card and is dropped, and D would be the
// fourth card.
MeetingSection limitMeetingItems(const MeetingSection &rows)
{
    MeetingSection out;
    int cards = 0;
    bool seenCard = false;
    for (const MeetingListItemPtr &row : rows) {
        if (row->type == ListItemType::ITEM_CARD) {
            if (cards == 3)
                break;
            ++cards;
            seenCard = true;
            out << row;
        } else if (!seenCard) {
            out << row;
        }
    }
    // Headers without a single card don't make a section. The empty result is what tells
    // composeMoreMeetingsRows to leave out "Up next".
    return cards == 0 ? MeetingSection{} : out;
}

// Counts whole minutes and drops the rest: 59 seconds give "0 mins" and 125 seconds give "2 mins".
// A negative value also reads "0 mins".
QString recordingMinutesText(qint64 elapsedSeconds)
{
    const qint64 minutes = elapsedSeconds / 60;
    return minutes > 0 ? QString::number(minutes) + QStringLiteral(" mins") : QStringLiteral("0 mins");
}

// Turns search hits into meetings in the order of the response. Hits without a key are dropped,
// and of several hits with the same key the first one stays. A hit that matches a held meeting is
// completed from it.
MeetingList mergeMoreMeetingsSearch(const SearchMeetingResponse &response, const CalendarMeetingUIData &held,
                                    const QDateTime &now)
{
    QHash<QString, CalendarMeetingPtr> lookup;
    for (const MeetingSection *section : {&held.ongoingMeetings, &held.upcomingMeetings, &held.pastMeetings}) {
        for (const CalendarMeetingPtr &m : CalendarMeetingUIData::extractTileMeetings(*section)) {
            if (!m)
                continue;
            // A meeting can be found under up to three ids. The first entry for an id stays, so an
            // ongoing meeting comes before an upcoming one and that before a past one.
            for (const auto *key : {&m->id, &m->eventId, &m->botSessionId}) {
                if (const auto k = normalizeId(*key); k && !lookup.contains(*k))
                    lookup.insert(*k, m);
            }
        }
    }
    MeetingList out;
    QSet<QString> seen;
    for (const Result &hit : response.results) {
        const std::optional<QString> key = searchResultKey(hit);
        if (!key || seen.contains(*key))
            continue;
        seen.insert(*key);
        // A new record is made for each hit, because the held meetings are shared with the lists
        // and must not change through a search.
        auto record = stubFromResult(hit);
        CalendarMeetingPtr known;
        // All ids share one map, so a hit's id may also match a held event id or bot session id.
        // An unknown id gives a null pointer, and the event id is tried next.
        if (const auto id = normalizeId(hit.id))
            known = lookup.value(*id);
        if (!known) {
            if (const auto eventId = normalizeId(hit.eventId))
                known = lookup.value(*eventId);
        }
        if (known)
            mergeHeld(*record, *known);
        // Must follow the merge, since the held meeting may have supplied the start or end time.
        settleTimes(*record, now);
        out << record;
    }
    return out;
}

QList<MoreMeetingsRow> composeMoreMeetingsRows(const MoreMeetingsState &state,
                                               const std::optional<MoreMeetingsRecorder> &recorder)
{
    using Kind = MoreMeetingsRowKind;
    // Rows are added strictly from top to bottom, and the order of the blocks below is the order
    // on screen. While the skeleton shows, every other block is held back.
    const CalendarMeetingUIData &data = state.data;
    RowBuilder b(state);
    b.spacer(24);

    const bool searchMode = state.isSearchMode();
    MeetingList shown;
    // The full results stay in the state and are narrowed to the picked day only here, so clearing
    // the day shows them all again.
    if (searchMode)
        shown = state.selectedDay ? meetingsOnDay(state.results, *state.selectedDay) : state.results;
    const MeetingSection upNext = limitMeetingItems(data.upcomingMeetings);
    // The answered query must equal the current one. Without that check "no results" would flash
    // between a keystroke and its answer, and would show for a single letter, which is never
    // searched.
    const bool noResults = searchMode && !state.searching && state.completedQuery == state.query && shown.isEmpty();
    const bool recording = state.activeSessionId.has_value();
    // A running recording opens the Live section even when no ongoing meeting is held.
    const bool live = !data.ongoingMeetings.isEmpty() || recording;
    const bool skeleton = state.showSkeleton();
    const bool noData = data.isNoData();

    if (skeleton)
        b.shimmer(5);
    // With nothing to list (not even the recording) the error or the empty state stands for the
    // whole list.
    bool stateShown = false;
    // The recording holds this state back only while no day is picked, because the view of a
    // single day has no Live section to show it in.
    if (!skeleton && noData && !searchMode && !(recording && !state.selectedDay)) {
        if (state.error)
            b.simple(Kind::error, *state.error);
        else
            b.simple(Kind::empty);
        stateShown = true;
    }
    // Results are cleared at each change of the text, so this shimmer stands in their place until
    // the answer arrives.
    if (!skeleton && state.searching)
        b.shimmer(5);
    if (!skeleton && searchMode && !state.searching && noResults)
        b.simple(Kind::noResults, AppStrings::meetings_no_search_results(state.query));
    if (!skeleton && searchMode && !shown.isEmpty()) {
        MeetingSection wrapped;
        for (const CalendarMeetingPtr &m : shown)
            wrapped << MeetingListItem::card(m);
        b.cards(wrapped, MeetingCardType::RECENT);
    }
    if (!skeleton && !searchMode) {
        if (state.selectedDay) {
            if (noData) {
                if (!stateShown)
                    b.simple(Kind::empty);
            } else {
                // The three lists are joined into one section before rows are built, so header
                // spacing also takes account of the neighbour across a list border.
                b.selectableCards(data.ongoingMeetings + data.upcomingMeetings + data.pastMeetings,
                                  MeetingCardType::PAST, false);
            }
        } else {
            if (live) {
                b.header(QStringLiteral("Live"), false, false, false);
                // The session id and start come from the state, while title and elapsed time are
                // read from the recorder, so the card needs both sources.
                if (recording && recorder && state.recordingStart) {
                    MoreMeetingsRow row;
                    row.kind = Kind::recordingCard;
                    const QString title = recorder->title.value_or(QString()).trimmed();
                    row.text = title.isEmpty() ? QStringLiteral("New session") : title;
                    row.elapsedText = recordingMinutesText(recorder->elapsedSeconds);
                    // A fixed locale keeps these texts from following the system language. A start
                    // on 5 March at 14:07 local time reads "5 Mar" and "2:07 PM".
                    const QLocale english(QLocale::English, QLocale::UnitedStates);
                    const QDateTime start = state.recordingStart->toLocalTime();
                    row.dateText = english.toString(start, QStringLiteral("d MMM"));
                    row.timeText = english.toString(start, QStringLiteral("h:mm AP"));
                    row.online = state.online;
                    row.recording = recorder->recording;
                    b.add(std::move(row));
                }
                b.cards(data.ongoingMeetings, MeetingCardType::ONGOING);
            }
            if (!upNext.isEmpty()) {
                if (live)
                    b.spacer(12);
                b.header(QStringLiteral("Up next"), false, true, true);
                b.selectableCards(upNext, MeetingCardType::UPCOMING, false);
            }
            if (!data.pastMeetings.isEmpty()) {
                // The gap separates sections, so it is added only if one was drawn above.
                if (live || !upNext.isEmpty())
                    b.spacer(12);
                // The past list carries the Select pill only when there is no "Up next" header to
                // carry it, so the screen doesn't show two.
                b.selectableCards(data.pastMeetings, MeetingCardType::PAST, upNext.isEmpty());
            }
        }
    }
    // Comes last because the next page of recent meetings is appended below the past cards.
    if (!skeleton && !searchMode && state.loadingMoreRecent)
        b.shimmer(3);
    return b.take();
}

// Gives the view only the keys that belong to the row's kind, so a reader must check the kind
// before asking for anything else.
QVariantMap MoreMeetingsRow::toVariantMap(const QDateTime &now) const
{
    QVariantMap map{{QStringLiteral("kind"), kindName(kind)}};
    switch (kind) {
    case MoreMeetingsRowKind::spacer:
        map.insert(QStringLiteral("height"), height);
        break;
    case MoreMeetingsRowKind::shimmer:
        map.insert(QStringLiteral("shimmerRows"), shimmerRows);
        break;
    case MoreMeetingsRowKind::error:
    case MoreMeetingsRowKind::noResults:
        map.insert(QStringLiteral("text"), text);
        break;
    case MoreMeetingsRowKind::empty:
        break;
    case MoreMeetingsRowKind::sectionHeader:
        map.insert(QStringLiteral("text"), text);
        map.insert(QStringLiteral("liveDot"), liveDot);
        map.insert(QStringLiteral("topSpacing"), topSpacing);
        map.insert(QStringLiteral("showAll"), showAll);
        map.insert(QStringLiteral("selectPill"), selectPill);
        map.insert(QStringLiteral("pillText"), pillText);
        break;
    case MoreMeetingsRowKind::recordingCard:
        map.insert(QStringLiteral("text"), text);
        map.insert(QStringLiteral("elapsedText"), elapsedText);
        map.insert(QStringLiteral("dateText"), dateText);
        map.insert(QStringLiteral("timeText"), timeText);
        map.insert(QStringLiteral("online"), online);
        map.insert(QStringLiteral("recording"), recording);
        break;
    case MoreMeetingsRowKind::card: {
        // Worked out from the same meeting and card type as in cardButton, so the buttons shown
        // here and the actions accepted there agree.
        const MeetingTile tile = meetingTileFor(*meeting, cardType);
        map.insert(QStringLiteral("card"), presentMeetingsPageCard(*meeting, tile.variant, now, tile.actions).toVariantMap());
        map.insert(QStringLiteral("swipeable"), tile.swipeable);
        map.insert(QStringLiteral("opacity"), tile.opacity);
        map.insert(QStringLiteral("meetingId"), meeting->id.value_or(QString()));
        map.insert(QStringLiteral("selectable"), selectable);
        map.insert(QStringLiteral("selected"), selected);
        map.insert(QStringLiteral("tappable"), tappable);
        break;
    }
    }
    return map;
}

// ---- the view model ----

MoreMeetingsViewModel::MoreMeetingsViewModel(MoreMeetingsDeps deps, MoreMeetingsPorts ports, QObject *parent)
    : BaseState(deps.lifecycle, nullptr, std::nullopt, parent), m_deps(std::move(deps)), m_ports(std::move(ports))
{
    // The loading callback may arrive after the model is gone, so it holds a guarded pointer
    // instead of a bare one.
    const QPointer<MoreMeetingsViewModel> self(this);
    // Reads m_deps and not deps, which was already moved from in the initialiser list.
    m_sync = std::make_unique<HomeDataSyncService>(
        m_deps.api, m_deps.manager,
        [self](bool on) {
            if (!self)
                return;
            self->m_state.syncing = on;
            self->m_state.loading = on;
            self->redraw();
        },
        m_deps.clock.now());
    connect(m_sync.get(), &HomeDataSyncService::published, this, &MoreMeetingsViewModel::onPublished);
}

// Detaches timers, event handlers and the recorder listener before the members go. After an
// earlier stop() this does nothing more.
MoreMeetingsViewModel::~MoreMeetingsViewModel() { stop(); }

// Builds a model wired to the app's services. No parent is passed, so the caller has to see to its
// lifetime. start() comes last because it logs through a port and begins to load at once.
MoreMeetingsViewModel *MoreMeetingsViewModel::create(engine::Engine &engine, AppRouter &router)
{
    MoreMeetingsDeps deps{apiContextOf(engine),
                          MeetingsManager::of(engine),
                          GlobalMembers::of(engine).eventBus(),
                          engine::clockOf(engine),
                          RecordingSlots::of(engine),
                          ConnectivityMonitor::of(engine),
                          AppLifecycleSource::of(engine),
                          uncaughtErrorSink(engine)};
    auto *model = new MoreMeetingsViewModel(std::move(deps), MoreMeetingsPorts{});
    // Created before the shared state, which is handed a reference to it.
    model->m_repository = std::make_unique<MeetingsRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    const QPointer<MoreMeetingsViewModel> self(model);
    MeetingListPorts listPorts;
    // The refresh is silent, so the lists renew themselves after an action without the refreshing
    // flag going up.
    listPorts.refresh = [self] {
        if (self)
            self->run(self->refreshData(true));
    };
    listPorts.removeLocally = [self](const QString &id) {
        if (self)
            self->removeMeetingLocallyById(id);
    };
    listPorts.redraw = [self] {
        if (self)
            self->redraw();
    };
    listPorts.isShown = [self] { return self && self->shown(); };
    MeetingSharedStatePorts sharedPorts;
    sharedPorts.list = std::move(listPorts);
    model->m_shared = std::make_unique<MeetingSharedState>(engine, *model->m_repository, std::move(sharedPorts));
    model->useOwnLoadingOverlay(model->m_shared->actions());
    const QPointer<MeetingSharedState> shared(model->m_shared.get());
    const QPointer<AppRouter> routerRef(&router);
    const ErrorSink sink = uncaughtErrorSink(engine);
    // The engine is captured by reference and must outlive these ports. The shared state and the
    // router may go earlier, so they sit behind guarded pointers and a late call does nothing.
    MoreMeetingsPorts &p = model->m_ports;
    p.logEvent = [&engine](const QString &event) {
        AppAnalytics::of(engine).logEvent(event, Json{{"platform", "unknown"}});
    };
    p.openMeeting = [shared](CalendarMeetingPtr meeting, bool ongoing) {
        if (shared)
            shared->actions().tapTile(meeting, ongoing);
    };
    p.cardAction = [shared](MeetingCardAction action, CalendarMeetingPtr meeting) {
        if (shared)
            runMeetingCardAction(shared->actions(), action, meeting);
    };
    // The time comes from the model's clock, with the system clock as a stand-by for a model that
    // is already gone.
    p.moreOptions = [&engine, shared, self, sink](CalendarMeetingPtr meeting, MeetingsPageCardVariant variant,
                                                  MeetingCardActions offered) {
        spawn(chooseAndRunOption(engine, shared, meeting, variant, offered,
                                 self ? self->m_deps.clock.now() : QDateTime::currentDateTime()),
              sink);
    };
    p.openAllUpcoming = [routerRef] {
        if (routerRef)
            navigateToAllUpcomingMeetingsScreen(*routerRef);
    };
    p.openRecorder = [routerRef, sink] {
        if (routerRef)
            spawn(navigateToNewVoiceRecorderScreen(*routerRef), sink);
    };
    p.goBack = [routerRef] {
        if (routerRef)
            routerRef->pop();
    };
    model->start();
    return model;
}

// Counts nested requests, so the overlay stays up until the last one ends. Show, show, hide takes
// the level through 1, 2 and 1; a further hide gives 0, and a surplus hide stays at 0. The signal
// goes out only when the visible state changes.
void MoreMeetingsViewModel::setLoadingOverlay(bool shown)
{
    const bool was = loadingOverlay();
    m_overlayLevel = shown ? m_overlayLevel + 1 : std::max(0, m_overlayLevel - 1);
    if (loadingOverlay() != was)
        emit loadingOverlayChanged();
}

// Replaces the callback the actions' dialogs use, so their loading states pass through this
// model's own count.
void MoreMeetingsViewModel::useOwnLoadingOverlay(MeetingListActions &actions)
{
    const QPointer<MoreMeetingsViewModel> self(this);
    actions.dialogs().loadingOverlay = [self](bool shown) {
        if (self)
            self->setLoadingOverlay(shown);
    };
}

// Starts a coroutine nobody waits for. The sink goes with it because there is no caller to receive
// an error.
void MoreMeetingsViewModel::run(QCoro::Task<> task) { spawn(std::move(task), m_deps.uncaught); }

void MoreMeetingsViewModel::start()
{
    // A second start would subscribe to every event twice, so it returns here.
    if (m_started)
        return;
    m_started = true;
    if (m_ports.logEvent)
        m_ports.logEvent(QStringLiteral("more_meetings_screen_viewed"));
    // Raised by hand for the first load; the visible refresh on the next line lowers it when it
    // ends.
    m_state.loading = true;
    run(refreshData(false));
    EventBus &bus = m_deps.bus;
    // The handlers capture the model directly. stop() clears the subscriptions, and it runs in the
    // destructor at the latest.
    m_subscriptions.push_back(bus.on<MeetingStateChangeEvent>(this, [this](const MeetingStateChangeEvent &e) {
        if (!shown())
            return;
        const QString id = e.meetingId.value_or(QString()).trimmed();
        // A finished transcript that names its meeting takes just that one out of the lists.
        // Without an id, or for another type of event, the lists are loaded again.
        if (e.type == NotificationType::TRANSCRIPT_COMPLETED && !id.isEmpty())
            removeMeetingLocallyById(id);
        else
            run(refreshData(true));
    }));
    m_subscriptions.push_back(bus.on<RefreshMeetingsEvent>(this, [this](const RefreshMeetingsEvent &) {
        if (shown())
            run(refreshData(true));
    }));
    m_subscriptions.push_back(bus.on<LiveRecordingStartEvent>(this, [this](const LiveRecordingStartEvent &) {
        if (shown())
            run(handleRecordingStarted());
    }));
    m_subscriptions.push_back(bus.on<LiveRecordingStopEvent>(this, [this](const LiveRecordingStopEvent &) {
        if (shown())
            handleRecordingEnded();
    }));
    m_subscriptions.push_back(bus.on<LiveRecordingCancelEvent>(this, [this](const LiveRecordingCancelEvent &) {
        if (shown())
            handleRecordingEnded();
    }));
    // A screen opened while a recording runs or is paused shows it at once: its start event
    // went by before the screen existed.
    if (RecorderControllerView *controller = m_deps.recordingSlots.currentRecorderController;
        controller && (controller->isRecording() || controller->isPaused()))
        adoptRecording(*controller);
}

// Ends whatever could still call into the model. Coroutines already waiting aren't cancelled; they
// find out at their next check.
void MoreMeetingsViewModel::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_searchTimer.reset();
    m_subscriptions.clear();
    removeRecorderListener();
    stopConnectivityMonitoring();
    // Makes a handleRecordingStarted that is still waiting see an outdated attempt number and
    // return.
    ++m_recordingTry;
}

QList<MoreMeetingsRow> MoreMeetingsViewModel::rows() const
{
    std::optional<MoreMeetingsRecorder> recorder;
    // The recorder is read afresh at each call, so the elapsed time is current without being kept
    // in m_state. A paused recorder is passed on as not recording.
    if (const RecorderControllerView *controller = m_deps.recordingSlots.currentRecorderController)
        recorder = MoreMeetingsRecorder{controller->sessionTitle(), controller->elapsedSeconds(),
                                        controller->isRecording() && !controller->isPaused()};
    return composeMoreMeetingsRows(m_state, recorder);
}

QVariantList MoreMeetingsViewModel::rowMaps() const
{
    // Read once for all rows, so that no two cards in one list are judged against different times.
    const QDateTime now = m_deps.clock.now();
    QVariantList out;
    for (const MoreMeetingsRow &row : rows())
        out << row.toVariantMap(now);
    return out;
}

QVariantList MoreMeetingsViewModel::meetingDateList() const
{
    // The set has no order, so the days are sorted for the view.
    QList<QDate> days = m_state.meetingDates.values();
    std::sort(days.begin(), days.end());
    QVariantList out;
    for (const QDate &day : days)
        out << QVariant(day.startOfDay());
    return out;
}

// Covers coroutines counted by Running, the sync service, an open search and a search still
// waiting for its pause. The search for a recorder and the connectivity check aren't counted.
bool MoreMeetingsViewModel::isBusy() const
{
    return *m_running > 0 || m_sync->isLoading() || m_state.searching || (m_searchTimer && m_searchTimer->isActive());
}

bool MoreMeetingsViewModel::isPollingConnectivity() const
{
    return m_connectivityTimer && m_connectivityTimer->isActive();
}

void MoreMeetingsViewModel::onPublished()
{
    m_state.data = m_sync->publishedData();
    const CalendarMeetingUIData &d = m_state.data;
    // Days are only ever added. Marks learnt from other months therefore stay when the lists
    // shrink to a single day.
    for (const MeetingSection *section : {&d.ongoingMeetings, &d.upcomingMeetings, &d.pastMeetings})
        m_state.meetingDates.unite(meetingDaysOf(CalendarMeetingUIData::extractTileMeetings(*section)));
    redraw();
}

// ---- loading ----

QCoro::Task<> MoreMeetingsViewModel::refreshData(bool silent)
{
    // Must be taken before the first wait. Afterwards it is the only way to tell whether the
    // members can still be touched.
    auto alive = lifeGuard(this);
    const Running running(m_running);
    if (!shown())
        co_return;
    // The new number makes loads begun earlier outdated. loadAllMeetings and
    // loadMoreRecentMeetings compare it with their own before they write.
    const quint64 load = ++m_load;
    m_state.error.reset();
    // Paging starts over only for the general lists. Clearing firstRecentPageShown tells the
    // paging check that there is no first page to continue yet.
    if (!m_state.selectedDay) {
        m_state.recentPage = 1;
        m_state.hasMoreRecent = true;
        m_state.loadingMoreRecent = false;
        m_state.firstRecentPageShown = false;
    }
    if (!silent) {
        // Counted because visible refreshes can overlap. With two running the count is 2; the
        // first to end leaves 1 and the flag stays up, and the second brings it to 0.
        ++m_visibleRefreshes;
        m_state.refreshing = true;
        redraw();
    }
    if (m_state.selectedDay) {
        // Noon lies well away from clock changes around midnight, so the value stays on the picked
        // day.
        m_sync->selectedDate = QDateTime(*m_state.selectedDay, QTime(12, 0));
        const QPointer<MoreMeetingsViewModel> self(this);
        ErrorCallback onError = [self](const QString &message) {
            if (!self || !self->shown())
                return;
            self->m_state.error = message;
            self->redraw();
        };
        co_await m_sync->syncMeetingsShowAll(std::move(onError));
    } else {
        co_await loadAllMeetings(load);
    }
    if (!alive)
        co_return;
    // A visible refresh also ends the loading phase the page starts in.
    if (!silent) {
        m_state.refreshing = --m_visibleRefreshes > 0;
        if (!m_state.refreshing)
            m_state.loading = false;
        redraw();
    }
}

// Requests ongoing, upcoming and the first recent page in turn and writes them together at the
// end, so the lists change as one. After each wait it gives up if the model is gone, a newer load
// has begun or the screen isn't shown. A reported error sets the message but doesn't end the
// sequence.
QCoro::Task<> MoreMeetingsViewModel::loadAllMeetings(quint64 load)
{
    auto alive = lifeGuard(this);
    const QPointer<MoreMeetingsViewModel> self(this);
    // Messages from an outdated load are dropped, so they can't cover the state of the newer one.
    const ErrorCallback onError = [self, load](const QString &message) {
        if (!self || self->m_load != load)
            return;
        self->m_state.error = message;
        self->redraw();
    };
    m_sync->cancelLoads(); // a day still loading would overwrite these lists
    try {
        const MeetingList ongoing = co_await requestOnGoingMeetings(m_deps.api, onError);
        if (!alive || load != m_load || !shown())
            co_return;
        const Meetings upcoming = co_await requestUpcomingMeetingsPage(m_deps.api, onError, kUpcomingLimit, 1);
        if (!alive || load != m_load || !shown())
            co_return;
        // Tracked apart from the message, because an error may also come from the two requests
        // before. The callback refers to this local, which lives on in the coroutine's frame
        // during the wait.
        bool recentFailed = false;
        const ErrorCallback onRecentError = [onError, &recentFailed](const QString &message) {
            recentFailed = true;
            onError(message);
        };
        const Meetings recent = co_await requestRecentMeetingsPage(m_deps.api, onRecentError, 1);
        if (!alive || load != m_load || !shown())
            co_return;
        const int page = int(recent.page.value_or(1));
        // A missing page counts as 1 and a missing total as the current page, which means no more
        // pages. Page 1 of 3 has more; page 3 of 3 hasn't.
        m_state.recentPage = page;
        m_state.hasMoreRecent = page < int(recent.totalPages.value_or(page));
        m_state.firstRecentPageShown = !recentFailed;
        CalendarMeetingUIData &ui = m_sync->uiData;
        ui.addOnGoingMeetings(ongoing);
        ui.addUpcomingMeetings(upcoming.meetings);
        ui.addPastMeetings(recent.meetings);
        // Comes after the paging fields and all three lists are set, because onPublished redraws
        // from them.
        m_sync->publish();
        saveToCache(ongoing, upcoming.meetings, recent.meetings);
    } catch (const std::exception &e) {
        if (!alive || load != m_load)
            co_return;
        m_state.error = QString::fromUtf8(e.what());
        redraw();
    }
}

// Holds only the result of a full load. Pages fetched later by scrolling aren't added, so a
// restore shows the first page again and paging goes on from there.
void MoreMeetingsViewModel::saveToCache(const MeetingList &ongoing, const MeetingList &upcoming,
                                        const MeetingList &recent)
{
    m_cache.ongoing = ongoing;
    m_cache.upcoming = upcoming;
    m_cache.recent = recent;
    m_cache.page = m_state.recentPage;
    m_cache.hasMore = m_state.hasMoreRecent;
    m_cache.time = m_deps.clock.now();
}

// Without a stored time there is no valid cache. An age of 29,999 ms still passes and 30,000 ms
// doesn't.
bool MoreMeetingsViewModel::isCacheValid() const
{
    return m_cache.time && m_cache.time->msecsTo(m_deps.clock.now()) < kCacheLifeMs;
}

// Expects the lists to have been cleared by the caller. The paging fields are restored along with
// them, so the next page asked for fits the list on screen.
void MoreMeetingsViewModel::restoreFromCache()
{
    CalendarMeetingUIData &ui = m_sync->uiData;
    if (m_cache.ongoing)
        ui.addOnGoingMeetings(*m_cache.ongoing);
    if (m_cache.upcoming)
        ui.addUpcomingMeetings(*m_cache.upcoming);
    if (m_cache.recent)
        ui.addPastMeetings(*m_cache.recent);
    m_state.recentPage = m_cache.page.value_or(1);
    m_state.hasMoreRecent = m_cache.hasMore.value_or(true);
    m_state.firstRecentPageShown = m_cache.recent.has_value();
    m_sync->publish();
}

namespace {
// A date from QML: a JS Date arrives as a QDateTime, read on its local day.
QDate localDateOf(const QVariant &value)
{
    // A plain date has no zone and is taken as it stands. An instant is moved to local time first:
    // 2024-03-31T23:00Z is 1 April in Berlin. An unreadable value gives an invalid date, which the
    // callers check for.
    if (value.metaType() == QMetaType::fromType<QDate>())
        return value.toDate();
    const QDateTime at = value.toDateTime();
    return at.isValid() ? at.toLocalTime().date() : QDate();
}
} // namespace

// A value that can't be read as a date clears the picked day.
void MoreMeetingsViewModel::dayChanged(const QVariant &day)
{
    const QDate date = localDateOf(day);
    changeDay(date.isValid() ? std::optional<QDate>(date) : std::nullopt);
}

void MoreMeetingsViewModel::monthFocused(const QVariant &month)
{
    run(ensureMonthMeetingDatesLoaded(localDateOf(month)));
}

// Given as the local start of the day, so passing it back to dayChanged yields the same day.
QVariant MoreMeetingsViewModel::selectedDayValue() const
{
    return m_state.selectedDay ? QVariant(m_state.selectedDay->startOfDay()) : QVariant();
}

// Clearing a day while the cache is valid puts the cached lists back without a request. All other
// changes empty the lists and start a visible refresh. A day cleared 10 seconds after the last
// general load returns at once; after 40 seconds the lists are loaded again.
void MoreMeetingsViewModel::changeDay(std::optional<QDate> day)
{
    const bool hadDay = m_state.selectedDay.has_value();
    m_state.selectedDay = day;
    m_state.loadingMoreRecent = false;
    const bool cached = m_cache.ongoing || m_cache.upcoming || m_cache.recent;
    if (!day && hadDay && isCacheValid() && cached) {
        ++m_load; // a load still running would overwrite what comes back
        m_sync->cancelLoads();
        // Cleared first, so that nothing from the picked day stays among the restored lists.
        m_sync->uiData.clearAllStates();
        restoreFromCache();
        redraw();
        return;
    }
    m_state.recentPage = 1;
    m_state.hasMoreRecent = true;
    m_sync->uiData.clearAllStates();
    if (day)
        m_sync->selectedDate = QDateTime(*day, QTime(12, 0));
    // Publishes the emptied lists, so the old cards leave the screen before the new ones arrive.
    m_sync->publish();
    run(refreshData(false));
}

// Fetches a month's past meetings only to learn which days to mark; the meetings themselves aren't
// added to the lists.
QCoro::Task<> MoreMeetingsViewModel::ensureMonthMeetingDatesLoaded(QDate month)
{
    auto alive = lifeGuard(this);
    const Running running(m_running);
    if (!month.isValid() || !shown())
        co_return;
    const QDate first(month.year(), month.month(), 1);
    const QDate today = m_deps.clock.now().toLocalTime().date();
    // A later month can't hold past meetings yet. The current month passes, because its first day
    // is compared with itself.
    if (first > QDate(today.year(), today.month(), 1))
        co_return;
    const QDateTime inMonth = first.startOfDay();
    const QString key = monthKey(inMonth);
    // Months under way are kept apart from those done: the first set stops a second fetch while
    // one runs, and the second stops a repeat after success.
    if (m_loadedMonths.contains(key) || m_loadingMonths.contains(key))
        co_return;
    m_loadingMonths.insert(key);
    const QString start = zonelessIsoText(localAsUtc(monthStartLocal(inMonth)));
    const QString end = zonelessIsoText(localAsUtc(monthEndLocal(inMonth)));

    bool failed = false;
    MeetingList collected;
    try {
        // Stops at the first page that isn't full. For 250 meetings the pages hold 100, 100 and
        // 50; for exactly 200, a third, empty page ends the loop.
        for (int page = 1; page <= kMonthMaxPages; ++page) {
            PastMeetingsOptions options;
            options.limit = kMonthPageSize;
            options.page = page;
            ErrorCallback onError = [&failed](const QString &) { failed = true; };
            // The end of the range is passed before its start.
            const MeetingList rows = co_await requestPastMeetingsPage(m_deps.api, onError, end, start, options);
            if (!alive)
                co_return;
            if (failed)
                break;
            collected << rows;
            if (rows.size() < kMonthPageSize)
                break;
        }
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        failed = true;
        qCDebug(lcMoreMeetings).noquote() << "Month meeting days failed:" << e.what();
    }
    // Pages collected before a failure still count, so their days are marked even though the month
    // isn't recorded as loaded.
    const QSet<QDate> days = meetingDaysOf(collected);
    if (!days.isEmpty() && shown()) {
        m_state.meetingDates.unite(days);
        redraw();
    }
    if (!failed)
        m_loadedMonths.insert(key);
    // Done after success and failure alike. A failed month is then in neither set, and the next
    // focus on it tries again.
    m_loadingMonths.remove(key);
}

// ---- paging ----

bool MoreMeetingsViewModel::maybeLoadMoreRecent()
{
    const MoreMeetingsState &s = m_state;
    // A picked day or a search narrows the list, and the next general page wouldn't belong to what
    // is shown.
    if (!shown()
        || !mayAskNextRecentPage({.firstPageArrived = s.firstRecentPageShown,
                                  .hasMore = s.hasMoreRecent,
                                  .loadingMore = s.loadingMoreRecent,
                                  .narrowed = s.selectedDay || !s.query.isEmpty() || s.searching}))
        return false;
    // A QCoro task runs at once up to its first wait, so loadingMoreRecent is already up when this
    // returns and a further scroll is turned away.
    run(loadMoreRecentMeetings());
    return true;
}

QCoro::Task<> MoreMeetingsViewModel::loadMoreRecentMeetings()
{
    auto alive = lifeGuard(this);
    const Running running(m_running);
    // Remembered but not raised: this page continues the current load and must not make it
    // outdated.
    const quint64 load = m_load;
    m_state.loadingMoreRecent = true;
    redraw();
    const int requested = m_state.recentPage + 1;
    bool failed = false;
    std::optional<Meetings> answer;
    try {
        ErrorCallback onError = [&failed](const QString &message) {
            failed = true;
            qCDebug(lcMoreMeetings).noquote() << "Failed to load more recent meetings: " + message;
        };
        answer = co_await requestRecentMeetingsPage(m_deps.api, onError, requested);
    } catch (const std::exception &e) {
        failed = true;
        qCDebug(lcMoreMeetings).noquote() << "Failed to load more recent meetings: " + QString::fromUtf8(e.what());
    }
    if (!alive || !shown())
        co_return;
    // A load begun meanwhile replaced the list this page would continue.
    if (load == m_load && !failed && answer) {
        // An empty page adds nothing, but the paging fields below still move on, so the end of the
        // list can be reached.
        if (!answer->meetings.isEmpty()) {
            m_sync->uiData.appendPastMeetings(answer->meetings);
            m_sync->publish();
        }
        const int page = int(answer->page.value_or(requested));
        m_state.recentPage = page;
        m_state.hasMoreRecent = page < int(answer->totalPages.value_or(page));
    }
    // Lowered after a failure too. recentPage hasn't moved in that case, so the next scroll asks
    // for the same page.
    m_state.loadingMoreRecent = false;
    redraw();
}

// ---- search ----

void MoreMeetingsViewModel::searchChanged(const QString &text)
{
    // Drops a search that is still waiting for its pause, before the new text is looked at.
    m_searchTimer.reset();
    if (!shown())
        return;
    const QString typed = text.trimmed();
    // Results of the old text go at once, and the answered query with them, so neither is taken
    // for an answer to the new text.
    m_state.results.clear();
    m_state.completedQuery.clear();
    if (typed.isEmpty()) {
        m_state.query.clear();
        // An answer still on its way will be ignored because the query has changed, so nothing
        // else would lower this flag.
        m_state.searching = false;
        redraw();
        return;
    }
    // The lower-cased form serves to compare queries; the request sends the text as typed.
    m_state.query = typed.toLower();
    // A single character is noted as the query but not searched: "a" sends nothing, while "ab"
    // goes out after the pause.
    if (typed.size() < 2) {
        m_state.searching = false;
        redraw();
        return;
    }
    redraw();
    // The callback captures the model directly, which holds because the model owns the timer and
    // stop() drops it.
    m_searchTimer = m_deps.clock.schedule(kSearchPause, false, [this, typed] { runSearch(typed); });
}

void MoreMeetingsViewModel::runSearch(QString typed)
{
    // Kept to recognise the answer: by the time it comes, the user may have typed on.
    const QString noted = m_state.query;
    m_state.searching = true;
    redraw();
    const QPointer<MoreMeetingsViewModel> self(this);
    searchMeetings(
        m_deps.api,
        [self, noted](RecordOrFailure<SearchMeetingResponse> answer) {
            // If "sta" has become "stand" in the meantime, the late answer for "sta" is dropped
            // and leaves the flags to the newer search.
            if (!self || !self->shown() || self->m_state.query != noted)
                return;
            MoreMeetingsState &s = self->m_state;
            // Merged with the lists held when the answer arrives, not with those at the time of
            // the request.
            if (const auto *response = std::get_if<SearchMeetingResponse>(&answer))
                s.results = mergeMoreMeetingsSearch(*response, s.data, self->m_deps.clock.now());
            else
                s.results.clear();
            s.searching = false;
            // Set after a failure as well, so a failed search ends in the "no results" row instead
            // of an endless shimmer.
            s.completedQuery = noted;
            self->redraw();
        },
        typed);
}

// ---- removal ----

void MoreMeetingsViewModel::removeMeetingLocallyById(const QString &meetingId)
{
    const QString id = meetingId.trimmed();
    if (id.isEmpty())
        return;
    // Publishing brings its own redraw. Search results aren't part of uiData, so they are filtered
    // separately below.
    if (m_sync->uiData.removeMeetingById(id))
        m_sync->publish();
    bool removed = false;
    m_state.results = withoutMeeting(m_state.results, id, &removed);
    if (removed)
        redraw();
    // The cached lists need the same removal, or clearing a picked day would bring the meeting
    // back.
    for (std::optional<MeetingList> *cached : {&m_cache.ongoing, &m_cache.upcoming, &m_cache.recent}) {
        if (*cached)
            **cached = withoutMeeting(**cached, id);
    }
}

// ---- selection and taps ----

void MoreMeetingsViewModel::setSelectionMode(bool on)
{
    m_state.selectionMode = on;
    // Leaving the mode drops the selection, so the next one starts empty.
    if (!on)
        m_state.selectedIds.clear();
    redraw();
}

// The id is stored untrimmed, just as card() looks it up; trimming it on one side only would break
// the match.
void MoreMeetingsViewModel::toggleSelection(const QString &meetingId)
{
    if (meetingId.trimmed().isEmpty())
        return;
    if (m_state.selectedIds.contains(meetingId))
        m_state.selectedIds.remove(meetingId);
    else
        m_state.selectedIds.insert(meetingId);
    redraw();
}

void MoreMeetingsViewModel::tapRow(int index)
{
    const QList<MoreMeetingsRow> all = rows();
    // The rows may have changed since the view drew them, so the index is checked against the list
    // as it is now.
    if (index < 0 || index >= all.size())
        return;
    const MoreMeetingsRow &row = all[index];
    if (row.kind == MoreMeetingsRowKind::recordingCard) {
        openRecorder();
        return;
    }
    if (row.kind != MoreMeetingsRowKind::card || !row.tappable)
        return;
    // Live cards and search results aren't selectable, so a tap opens them even in selection mode.
    if (m_state.selectionMode && row.selectable) {
        toggleSelection(row.meeting->id.value_or(QString()));
        return;
    }
    if (m_ports.openMeeting)
        m_ports.openMeeting(row.meeting, row.cardType == MeetingCardType::ONGOING);
}

void MoreMeetingsViewModel::cardButton(int index, const QString &button)
{
    const QList<MoreMeetingsRow> all = rows();
    if (index < 0 || index >= all.size() || all[index].kind != MoreMeetingsRowKind::card || !all[index].tappable)
        return;
    const MoreMeetingsRow &row = all[index];
    const MeetingTile tile = meetingTileFor(*row.meeting, row.cardType);
    // Handled apart from the other buttons because the sheet needs the variant and the whole set
    // of offered actions, not a single one.
    if (button == u"more") {
        if (m_ports.moreOptions)
            m_ports.moreOptions(row.meeting, tile.variant, tile.actions);
        return;
    }
    // Stays empty for an unknown button name, and nothing runs. Adding to a space and deleting
    // also need a tile that can be swiped.
    std::optional<MeetingCardAction> action;
    if (button == u"frame")
        action = MeetingCardAction::frame;
    else if (button == u"liveNotes")
        action = MeetingCardAction::viewLiveNotes;
    else if (button == u"attend")
        action = MeetingCardAction::attendWithMirel;
    else if (button == u"prep")
        action = MeetingCardAction::prep;
    else if (button == u"addToSpace" && tile.swipeable)
        action = MeetingCardAction::addToSpace;
    else if (button == u"delete" && tile.swipeable)
        action = MeetingCardAction::deleteMeeting;
    // Only what the list offers this card.
    if (action && tile.actions.testFlag(*action) && m_ports.cardAction)
        m_ports.cardAction(*action, row.meeting);
}

void MoreMeetingsViewModel::showAllUpcoming()
{
    if (m_ports.openAllUpcoming)
        m_ports.openAllUpcoming();
}

void MoreMeetingsViewModel::openRecorder()
{
    if (m_ports.openRecorder)
        m_ports.openRecorder();
}

void MoreMeetingsViewModel::goBack()
{
    if (m_ports.goBack)
        m_ports.goBack();
}

void MoreMeetingsViewModel::onAppResumedFromBackground()
{
    qDebug().noquote() << ">>sid :: onAppResumedFromBackground";
    refresh();
}

void MoreMeetingsViewModel::onScreenResumeFromOtherTab()
{
    // Puts the page back into its loading phase, which a return from the background doesn't do.
    m_state.loading = true;
    redraw();
    refresh();
}

// ---- recording ----

QCoro::Task<> MoreMeetingsViewModel::handleRecordingStarted()
{
    auto alive = lifeGuard(this);
    // A newer start, a stop or a cancel raises the number, and this search then gives up at its
    // next check.
    const quint64 attempt = ++m_recordingTry;
    for (int i = 0; i < kRecorderTries; ++i) {
        // Waits before the first look as well. The recorder may not be in its slot when the start
        // event arrives, or may have no session id yet; adoptRecording refuses it in the second
        // case and the loop goes on.
        co_await delay(m_deps.clock, kRecorderTryPause);
        if (!alive || !shown() || attempt != m_recordingTry)
            co_return;
        RecorderControllerView *controller = m_deps.recordingSlots.currentRecorderController;
        if (controller && adoptRecording(*controller))
            co_return;
    }
}

// Takes over a recorder's session for the Live section. Without a session id it returns false and
// changes nothing, which handleRecordingStarted takes as a reason to try again.
bool MoreMeetingsViewModel::adoptRecording(RecorderControllerView &controller)
{
    const std::optional<QString> session = controller.sessionId();
    if (!session)
        return false;
    m_state.activeSessionId = session;
    // A recorder that gives no start time is treated as starting now, because the recording card
    // is drawn only when a start is set.
    m_state.recordingStart = controller.startTime().value_or(m_deps.clock.now());
    // Assumed until the first connectivity check, which comes one period, 5 seconds, later.
    m_state.online = true;
    // Adopting again keeps the listener already there, so a change in the recorder doesn't redraw
    // twice.
    if (!m_recorderListener) {
        const QPointer<MoreMeetingsViewModel> self(this);
        m_recorderListener = controller.addListener([self] {
            if (self && self->shown())
                self->redraw();
        });
    }
    startConnectivityMonitoring();
    redraw();
    return true;
}

// Undoes what adoptRecording set up, for a stop and a cancel alike. With the session id gone, the
// recording card leaves at the redraw.
void MoreMeetingsViewModel::handleRecordingEnded()
{
    ++m_recordingTry; // a search for the recorder still running gives up
    removeRecorderListener();
    stopConnectivityMonitoring();
    m_state.activeSessionId.reset();
    m_state.recordingStart.reset();
    redraw();
}

// If the recorder has already left its slot there is nothing to detach from, and only the stored
// handle is dropped.
void MoreMeetingsViewModel::removeRecorderListener()
{
    if (m_recorderListener && m_deps.recordingSlots.currentRecorderController)
        m_deps.recordingSlots.currentRecorderController->removeListener(*m_recorderListener);
    m_recorderListener.reset();
}

void MoreMeetingsViewModel::startConnectivityMonitoring()
{
    // Assigning the new timer replaces an earlier one, so a second adoption doesn't poll twice.
    m_connectivityTimer = m_deps.clock.schedule(kConnectivityPeriod, true, [this] {
        if (!m_state.activeSessionId) {
            m_connectivityTimer->cancel(); // not destroyed from inside its own callback
            return;
        }
        run(checkConnectivity());
    });
}

void MoreMeetingsViewModel::stopConnectivityMonitoring() { m_connectivityTimer.reset(); }

QCoro::Task<> MoreMeetingsViewModel::checkConnectivity()
{
    auto alive = lifeGuard(this);
    const bool online = co_await m_deps.connectivity.checkOnline();
    if (!alive || !shown())
        co_return;
    // Redraws only on a change, so steady polling doesn't rebuild the rows every 5 seconds.
    if (online != m_state.online) {
        m_state.online = online;
        redraw();
    }
}

} // namespace mirel

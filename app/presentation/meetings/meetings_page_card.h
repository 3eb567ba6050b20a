#pragma once
// The meeting card of the meeting lists, as plain values: what a card shows for one meeting, in
// which layout, at a given moment, with which actions the list gives it. The view
// (qml/pages/meetings/MeetingsPageCard.qml) only draws the map of `toVariantMap()` and reports
// taps; the list that shows the card runs the actions.
//
//   const auto card = presentMeetingsPageCard(*meeting, MeetingsPageCardVariant::upNext,
//                                             clock.now(), MeetingCardAction::frame | ...);
//   view->setProperty("card", card.toVariantMap());
//
// The more button opens the options sheet; the chosen option names one of the list's actions:
//
//   const auto chosen = co_await showMeetingCardOptionsSheet(engine, card.options, card.disabledOptions);
//   if (chosen)
//       if (const auto action = actionForOption(*chosen, given))
//           run(*action);
//
// Times come from the record's "start_time" and "end_time" read as local time; a missing, empty
// or unreadable text counts as absent.

#include "ground/records/calendar_meeting_do.h"

#include <QDateTime>
#include <QFlags>
#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

enum class MeetingsPageCardVariant { live, upNext, recent };

// The options of the card's sheet, in the sheet's order.
enum class MeetingCardOption { editName, addToSpace, frame, joinMeeting, attachFile, deleteMeeting };
// Qt's own overloads stay visible next to this one (otherwise it hides them from every qHash call
// made inside the namespace after this header, e.g. value_class.h's).
using ::qHash;
inline size_t qHash(MeetingCardOption option, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(option), seed);
}
// "editName", "addToSpace", "frame", "joinMeeting", "attachFile", "delete".
QString meetingCardOptionName(MeetingCardOption option);
std::optional<MeetingCardOption> meetingCardOptionFromName(const QString &name);

// The actions a list gives a card; an action not given is never run.
enum class MeetingCardAction : unsigned {
    tap = 1u << 0,
    frame = 1u << 1,
    viewLiveNotes = 1u << 2,
    attendWithMirel = 1u << 3,
    deleteMeeting = 1u << 4,
    editMeetingName = 1u << 5,
    attachFile = 1u << 6,
    addToSpace = 1u << 7,
    prep = 1u << 8,
    joinMeeting = 1u << 9,
};
Q_DECLARE_FLAGS(MeetingCardActions, MeetingCardAction)
Q_DECLARE_OPERATORS_FOR_FLAGS(MeetingCardActions)

// A meeting's start and end as local times; absent when missing, empty or unreadable.
std::optional<QDateTime> meetingStartTime(const CalendarMeetingDo &meeting);
std::optional<QDateTime> meetingEndTime(const CalendarMeetingDo &meeting);

// Whether the meeting can be joined now: start and end present, a link that is not blank, and
// `now` from 15 minutes before the start to the end, both included.
bool isJoinWindowOpen(const CalendarMeetingDo &meeting, const QDateTime &now);

// The options a card of a variant offers and those of them shown disabled: up-next cards edit
// name, add to space, frame, join (disabled while the join window is closed) and delete; recent
// cards the same without join; live cards none.
struct MeetingCardMenu {
    QList<MeetingCardOption> shown;
    QSet<MeetingCardOption> disabled;
};
MeetingCardMenu meetingCardMenu(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant, const QDateTime &now);

// The list's action an option runs, when the list gave it; nothing otherwise.
std::optional<MeetingCardAction> actionForOption(MeetingCardOption option, MeetingCardActions given);

// A pill of the card: its text, whether it is filled (else bordered) and its dot's colour token
// (empty: no dot).
struct MeetingCardPill {
    QString text;
    bool filled = false;
    QString dot;
    bool operator==(const MeetingCardPill &) const = default;
};

// The live card's bot status pill, from `denied` and the trimmed, lower-cased `bot_status`.
MeetingCardPill liveBotPill(const CalendarMeetingDo &meeting);
// The up-next card's bot pill: "Attend with Mirel" until a bot is scheduled, then "Joining in N
// minutes" for 0..15 minutes before the start, else "Mirel scheduled".
MeetingCardPill upNextBotPill(const CalendarMeetingDo &meeting, std::optional<qint64> minutesUntilStart);

// One pill of the insight metric pills.
struct InsightMetricPill {
    QString kind; // "actionItems", "risks", "decisions"
    int count = 0;
    QString text; // what the pill says: "3 action items", "1 risks", "5 decision"
    QString icon;
    bool operator==(const InsightMetricPill &) const = default;
};
// One pill per count above 0, in the order action items, risks, decisions.
QList<InsightMetricPill> insightMetricPills(int actionItems, int risks, int decisions);

// Everything a card shows, worked out once.
struct MeetingsPageCard {
    MeetingsPageCardVariant variant = MeetingsPageCardVariant::recent;
    QString title;                             // trimmed summary
    QString timeLabel;                         // "h:mm a" of the start, "–" without one
    std::optional<QString> durationLabel;      // "45 minutes"
    std::optional<qint64> minutesUntilStart;   // negative once started
    QString timeRange;                         // "Today · 9:00 AM - 9:30 AM", "–"
    bool joinWindowOpen = false;
    QString platformIcon;                      // kit icon name
    double platformIconWidth = 0, platformIconHeight = 0;

    bool denied = false;                       // drawn at half opacity, taps and menu inert
    qreal opacity = 1;
    bool tappable = false;                     // a tap runs the list's tap action

    // Live cards.
    MeetingCardPill botPill;
    bool showViewLiveNotes = false;            // else the time range

    // Up-next cards.
    QString frameLabel;                        // "Frame" or "Reframe"
    MeetingCardPill attendPill;
    bool showPrep = false;

    // Recent cards.
    std::optional<QString> attendeesLine;      // "You", "You + 3 more"
    bool botNotAdmitted = false;
    std::optional<QString> sharedBy;           // "Shared by: Dana"
    bool generatingInsights = false;
    bool showMetrics = false;
    int actionItems = 0, risks = 0, decisions = 0;

    // The more button and its sheet.
    bool showMoreButton = false;
    bool moreEnabled = false;
    QList<MeetingCardOption> options;
    QSet<MeetingCardOption> disabledOptions;

    // The view's map: the fields above under their names, the variant as "live", "upNext" or
    // "recent", options as their names, pills as {text, filled, dot}.
    QVariantMap toVariantMap() const;
};

MeetingsPageCard presentMeetingsPageCard(const CalendarMeetingDo &meeting, MeetingsPageCardVariant variant,
                                         const QDateTime &now, MeetingCardActions actions);

// The card's options sheet: a handle, then one row per visible option in the fixed order
// (editName, frame, joinMeeting, attachFile, delete; addToSpace has no row), disabled rows at
// 40 % and inert. Answers the chosen option, nothing when closed without a choice.
struct MeetingCardOptionRow {
    MeetingCardOption option;
    QString label;
    QString icon;
    bool disabled = false;
    bool operator==(const MeetingCardOptionRow &) const = default;
};
QList<MeetingCardOptionRow> meetingCardOptionRows(const QList<MeetingCardOption> &visible,
                                                  const QSet<MeetingCardOption> &disabled);
QCoro::Task<std::optional<MeetingCardOption>> showMeetingCardOptionsSheet(engine::Engine &engine,
                                                                          QList<MeetingCardOption> visible,
                                                                          QSet<MeetingCardOption> disabled);

// The rules above for the views (stateless).
class MeetingCardRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // [{kind, count, word, icon}] for InsightMetricPills.
    Q_INVOKABLE QVariantList metricPills(int actionItems, int risks, int decisions) const;
};

} // namespace mirel

#pragma once
// What the two meeting-list screens share when they draw the sections of a CalendarMeetingUIData:
// the rows a section becomes (spacers, section headers, cards, "Show all"), which card a meeting
// gets, and the card actions behind them (MeetingListActions, shared-state flavour).
//
//   MeetingSharedState shared(engine, repository, ports);
//   QVariantList rows = shared.compose({{ui.ongoingMeetings, MeetingCardType::ONGOING},
//                                       {ui.pastMeetings, MeetingCardType::PAST}}, clock.now());
//   // the view draws rows by "kind"; a card's taps come back as
//   shared.tapCard(row["meetingKey"]); shared.cardAction(key, "delete"); shared.swipeEnded(key, dx);
//
// The pure pieces (cardVariantFor, meetingTileFor, createCards, buildSectionHeader,
// swipeOutcome) are free functions, so tests and other lists use them without a screen.

#include "presentation/meetings/calendar_meeting_ui_data.h"
#include "presentation/meetings/meeting_list_actions.h"
#include "presentation/meetings/meetings_page_card.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace mirel {

// The card variant of a section's card type: UPCOMING upNext, ONGOING live, RECENT and PAST
// recent.
MeetingsPageCardVariant cardVariantFor(MeetingCardType type);

// Which card a meeting of a section gets. PAST rows and meetings without a link (blank counts
// as none) get the swipeable card with fewer actions, drawn at half opacity and inert while the
// meeting is denied; every other row the full card.
struct MeetingTile {
    MeetingsPageCardVariant variant = MeetingsPageCardVariant::recent;
    bool swipeable = false;
    bool inert = false;   // ignores every input
    qreal opacity = 1;
    MeetingCardActions actions;
};
MeetingTile meetingTileFor(const CalendarMeetingDo &meeting, MeetingCardType type);

// A section header: the label upper-cased, 12 above only with top spacing, 12 below, and the
// green live dot when the upper-cased label is "LIVE".
struct MeetingSectionHeader {
    QString label;
    bool liveDot = false;
    int topPadding = 0;
    int bottomPadding = 12;
};
MeetingSectionHeader buildSectionHeader(const QString &label, bool addTopSpacing = false);

enum class MeetingSharedRowKind { spacer, header, card, showAll };

struct MeetingSharedRow {
    MeetingSharedRowKind kind = MeetingSharedRowKind::spacer;
    int height = 0;                 // spacers: 16
    MeetingSectionHeader header;    // headers
    CalendarMeetingPtr meeting;     // cards
    MeetingTile tile;               // cards
    int bottomGap = 0;              // cards: 12
};

// The rows of one section drawn with `type`: a spacer is 16 high; COMING_UP_HEADER is headed
// "Upcoming", RECENT_HEADER by its text (or "Recent"), with top spacing when a row precedes it
// that is not a header; each card keeps 12 below; SHOW_ALL is the "Show all" pill.
QList<MeetingSharedRow> createCards(const MeetingSection &section, MeetingCardType type);

// What a drag that ended at `offset` does: beyond 150 to the right adds to a space, beyond 150 to
// the left deletes, anything else nothing. The offset then springs back to 0.
enum class SwipeOutcome { none, right, left };
inline constexpr double kSwipeThreshold = 150;
SwipeOutcome swipeOutcome(double offset);

// The swipe rule for SwipeContainer.qml (stateless): "none", "right" or "left".
class SwipeRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString outcome(double offset) const;
};

// What only the screen knows.
struct MeetingSharedStatePorts {
    MeetingListPorts list;                               // the list's reload, removal, redraw, shown
    std::function<bool(const QString &meetingId)> isOngoing; // the screen's ongoing section holds it
    std::function<void()> showAll;                        // the "Show all" pill's tap
};

class MeetingSharedState : public QObject {
    Q_OBJECT
public:
    MeetingSharedState(engine::Engine &engine, MeetingsRepository &repository, MeetingSharedStatePorts ports,
                       QObject *parent = nullptr);
    ~MeetingSharedState() override;

    MeetingListActions &actions() { return *m_actions; }

    // The rows of the given sections, one after the other, as maps for a view:
    //   {kind: "spacer", height}
    //   {kind: "header", label, liveDot, topPadding, bottomPadding}
    //   {kind: "card", meetingKey, swipeable, inert, opacity, bottomGap, card: {the card's map}}
    //   {kind: "showAll", text: "Show all"}
    // Keys refer to the meetings of the last composition.
    QVariantList compose(const QList<std::pair<MeetingSection, MeetingCardType>> &sections, const QDateTime &now);

    CalendarMeetingPtr meetingFor(int meetingKey) const;

    // The tap rule of a tile (ongoing as the screen's port tells).
    Q_INVOKABLE void tapCard(int meetingKey);
    // A card's action by name: "frame", "viewLiveNotes", "attendWithMirel", "delete",
    // "editMeetingName", "attachFile", "addToSpace", "prep"; unknown names do nothing.
    Q_INVOKABLE void cardAction(int meetingKey, const QString &action);
    // The card's more button: the options sheet of its variant, then the chosen option's action.
    Q_INVOKABLE void openOptions(int meetingKey);
    // A swipe of a swipeable card ended at `offset`: right adds to a space, left deletes.
    Q_INVOKABLE void swipeEnded(int meetingKey, double offset);
    Q_INVOKABLE void showAll();

private:
    struct Composed {
        CalendarMeetingPtr meeting;
        MeetingTile tile;
    };
    QCoro::Task<> runOptions(Composed composed);
    void runAction(const CalendarMeetingPtr &meeting, MeetingCardAction action);

    engine::Engine &m_engine;
    MeetingSharedStatePorts m_ports;
    std::unique_ptr<MeetingListActions> m_actions;
    QList<Composed> m_composed;
};

} // namespace mirel

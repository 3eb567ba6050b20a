// The gallery's overlay examples of the shared cards: the participants sheet of the demo current
// meeting, and the owner sheet, whose answer is the chosen name.
#include "overlay_demos.h"

#include "data/services/meetings_manager.h"
#include "presentation/meetings/meetings_page_card.h"
#include "presentation/ui_kit/shared_cards.h"

namespace mirel::kit {

namespace {

// Texts are made outside the coroutines: GCC cannot compile QStringLiteral inside one.
QString noneText()
{
    return QStringLiteral("none");
}

QStringList ownerNames(engine::Engine &engine)
{
    if (const auto &meeting = MeetingsManager::of(engine).currentMeeting; meeting && meeting->attendees)
        return *meeting->attendees;
    return {QStringLiteral("Dana Demo"), QStringLiteral("Lee Park"), QStringLiteral("Sam Ortiz")};
}

// The options of an up-next card whose join window is closed: join is shown disabled, and add
// to space is asked for but has no row.
QList<MeetingCardOption> upNextOptions()
{
    return {MeetingCardOption::editName, MeetingCardOption::addToSpace, MeetingCardOption::frame,
            MeetingCardOption::joinMeeting, MeetingCardOption::attachFile, MeetingCardOption::deleteMeeting};
}

QSet<MeetingCardOption> closedJoinWindow()
{
    return {MeetingCardOption::joinMeeting};
}

} // namespace

QList<OverlayDemo> cardDemos()
{
    return {
        {QStringLiteral("participants"), QStringLiteral("the participants sheet of the current meeting"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             co_await showParticipantsBottomSheet(engine);
             co_return noneText();
         }},
        {QStringLiteral("owner"), QStringLiteral("the owner sheet: prints the chosen name"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             const std::optional<QString> chosen = co_await showOwnerSectionSheet(engine, ownerNames(engine));
             co_return chosen.value_or(noneText());
         }},
        {QStringLiteral("optionsSheet"),
         QStringLiteral("the meeting card's options sheet (join disabled): prints the chosen option"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             const std::optional<MeetingCardOption> chosen =
                 co_await showMeetingCardOptionsSheet(engine, upNextOptions(), closedJoinWindow());
             if (!chosen)
                 co_return noneText();
             co_return meetingCardOptionName(*chosen);
         }},
    };
}

} // namespace mirel::kit

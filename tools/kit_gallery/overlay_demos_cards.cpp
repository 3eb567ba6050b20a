// The gallery's overlay examples of the shared cards: the participants sheet of the demo current
// meeting, and the owner sheet, whose answer is the chosen name.
#include "overlay_demos.h"

#include "core/meetings_manager.h"
#include "presentation/ui_kit/shared_cards.h"

namespace mirel::kit {

QList<OverlayDemo> cardDemos()
{
    return {
        {QStringLiteral("participants"), QStringLiteral("the participants sheet of the current meeting"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             co_await showParticipantsBottomSheet(engine);
             co_return QStringLiteral("none");
         }},
        {QStringLiteral("owner"), QStringLiteral("the owner sheet: prints the chosen name"),
         [](engine::Engine &engine, QQuickItem *) -> QCoro::Task<QString> {
             QStringList names{QStringLiteral("Dana Demo"), QStringLiteral("Lee Park"), QStringLiteral("Sam Ortiz")};
             if (const auto &meeting = MeetingsManager::of(engine).currentMeeting; meeting && meeting->attendees)
                 names = *meeting->attendees;
             const std::optional<QString> chosen = co_await showOwnerSectionSheet(engine, names);
             co_return chosen.value_or(QStringLiteral("none"));
         }},
    };
}

} // namespace mirel::kit

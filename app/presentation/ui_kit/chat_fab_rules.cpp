/*
 * Hands the position computed by `chatFabLocation` to QML as a map, since views read the distances
 * by key.
 */
#include "presentation/ui_kit/chat_fab_rules.h"

#include "presentation/chat/animated_chat_fab.h"

namespace mirel {

QVariantMap ChatFabRules::location(qreal visualRightMargin, qreal buttonWidth) const
{
    const ChatFabLocation at = chatFabLocation(visualRightMargin, buttonWidth);
    return {{QStringLiteral("right"), at.right}, {QStringLiteral("bottom"), at.bottom}};
}

} // namespace mirel

#include "presentation/ui_kit/shared_cards.h"

namespace mirel {
void KitCards::showParticipants(QObject *) const {}
} // namespace mirel

// Temporary: lets the library link until the kit's overlay functions are in. Opens nothing.
#include "presentation/ui_kit/overlays/overlays.h"

namespace mirel {

QCoro::Task<std::optional<QVariant>> showBottomSheetOverlay(engine::Engine &, OverlayContent)
{
    co_return std::nullopt;
}

} // namespace mirel

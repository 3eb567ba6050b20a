// The gallery's feedback examples: toasts, snack bars, the loading layer, the alert dialogs.
#include "overlay_demos.h"

namespace mirel::kit {

QList<OverlayDemo> feedbackDemos()
{
    return {};
}

} // namespace mirel::kit

// The gallery's overlay examples: sheets, modals, dialogs, the confirmation sheet, menus.
#include "overlay_demos.h"

namespace mirel::kit {

QList<OverlayDemo> sheetDemos()
{
    return {};
}

} // namespace mirel::kit

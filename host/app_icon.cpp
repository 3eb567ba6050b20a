/*
 * Loads the program's icon from an SVG in its Qt resources.
 */
#include "host/app_icon.h"

namespace mirel::host {

QIcon applicationIcon()
{
    return QIcon(QStringLiteral(":/mirel/icons/mirel.svg"));
}

} // namespace mirel::host

#pragma once
// Mirel's own icon (host/icons/mirel.svg, built into the program): the window icon and the tray's
// icon until the logic sets another.

#include <QIcon>

namespace mirel::host {

QIcon applicationIcon();

} // namespace mirel::host

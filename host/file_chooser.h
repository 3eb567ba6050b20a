#pragma once
// The host's file chooser facility, over QFileDialog: the desktop's own dialog where its
// platform theme offers one (GTK's, KDE's, or the XDG desktop portal's with
// QT_QPA_PLATFORMTHEME=xdgdesktopportal), else Qt's widget dialog in its detail view, whose rows
// show a file's name, size, type and date in columns.

#include "engine/facilities/file_chooser_facility.h"

#include <memory>

namespace mirel::host {

std::unique_ptr<engine::FileChooserFacility> makeFileChooser();

} // namespace mirel::host

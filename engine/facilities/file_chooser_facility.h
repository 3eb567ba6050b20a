#pragma once
// The file chooser facility: the desktop's open-file dialog for one existing file. The host
// puts one in the engines' objects (host/file_chooser.h); an engine without one (tests, tools)
// leaves the choice to whoever asks, which then draws its own dialog.

#include <QString>

#include <functional>

class QWindow;

namespace mirel::engine {

class FileChooserFacility {
public:
    virtual ~FileChooserFacility() = default;
    // Shows the dialog over `parent` (may be null) for one existing file that `nameFilter`
    // ("PDFs (*.pdf *.PDF)") lets through, starting in the local folder `folder`. Calls `done`
    // once, with the chosen file's local path or, when the dialog was cancelled, empty text.
    virtual void openOne(const QString &title, const QString &nameFilter, const QString &folder, QWindow *parent,
                         std::function<void(const QString &path)> done) = 0;
};

} // namespace mirel::engine

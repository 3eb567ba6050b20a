#pragma once
// The app's own optional libraries (the captions client's gRPC stream, the AAC writer): built
// beside libApp (the build tree's app folder, or the installed library folder) and loaded on first
// use, so that the program starts without what they link.

#include <QString>
#include <QtGlobal>

namespace mirel {

// The entry point `symbol` of the library `fileName` beside libApp, or of `path` when one is
// given. Loading it again only finds it loaded; it is never unloaded. Throws std::runtime_error
// ("cannot load <what>: ...") when it cannot be found or loaded.
QFunctionPointer resolveOwnLibrary(const char *fileName, const char *symbol, const char *what,
                                   const QString &path = {});

} // namespace mirel

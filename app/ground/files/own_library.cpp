/*
 * Finds an optional library beside the binary that contains this code, or at a given path, and
 * returns one entry point from it.
 */
#include "ground/files/own_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace mirel {

QFunctionPointer resolveOwnLibrary(const char *fileName, const char *symbol, const char *what, const QString &path)
{
    QString file = path;
    if (file.isEmpty()) {
        // Asking dladdr about this function's own address names the binary that holds it, not the
        // executable that loaded it.
        Dl_info self{};
        if (dladdr(reinterpret_cast<const void *>(&resolveOwnLibrary), &self) == 0 || !self.dli_fname)
            throw std::runtime_error(std::string("cannot locate the app library to find ") + what);
        file = QFileInfo(QFile::decodeName(self.dli_fname)).absoluteDir().filePath(QLatin1String(fileName));
    }
    QLibrary library(file);
    const QFunctionPointer entry = library.resolve(symbol);
    if (!entry)
        throw std::runtime_error("cannot load " + std::string(what) + ": " + library.errorString().toStdString());
    return entry;
}

} // namespace mirel

#pragma once
// Appending lines to a file that only its owner may read: the file is created with mode 0600, so
// it is never readable by others, not even for a moment.

#include <QByteArray>
#include <QString>

namespace mirel {

// Appends `line` and a newline; creates the file (and its folder) owner-only when missing.
// Answers false when the file could not be written.
bool appendPrivateLine(const QString &path, const QByteArray &line);

} // namespace mirel

#pragma once
// Files and folders that only their owner may read: what the app keeps about a user's meetings
// (audio, recordings, session logs, the stores, analytics, crash reports). Files are created with
// mode 0600 and folders with 0700, so they are never readable by others, not even for a moment,
// whatever the umask; one written with looser rights by an older version is tightened when it
// is opened again.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace mirel {

// Appends `line` and a newline; creates the file (and its folder) owner-only when missing.
// Answers false when the file could not be written.
bool appendPrivateLine(const QString &path, const QByteArray &line);

// Makes `path` a folder with its missing parents; each folder it makes, and `path` itself, is
// set to 0700. False when `path` is no folder afterwards.
bool makePrivateFolder(const QString &path);

// Opens `file` with `mode`, creating it with 0600 when missing, and sets an existing one to 0600.
// False (the file's error set) when it cannot be opened.
bool openPrivate(QFile &file, QIODevice::OpenMode mode);

// Sets an existing file to 0600; true when it is missing or now owner-only.
bool makePrivate(const QString &path);

// Why a write on `file` came up short: the file's error, else the system's text for
// `savedErrno` (errno read right after the write, cleared before it). A write cut short by a
// full disk leaves no error on the QFile (one write(2) took part, the next failed), so without
// errno all it would say is "Unknown error".
QString writeFailure(const QFile &file, int savedErrno);

} // namespace mirel

/*
 * Creates, opens and tightens files and folders so that their rights are owner-only, with POSIX
 * calls beside QFile. appendPrivateLine makes the folder first and then opens through openPrivate;
 * makePrivate works by path on a file that is not open.
 */
#include "ground/utils/private_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

namespace mirel {

namespace {
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;
} // namespace

bool appendPrivateLine(const QString &path, const QByteArray &line)
{
    // The result is not checked: a folder that is still missing makes the open below fail.
    makePrivateFolder(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!openPrivate(file, QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(line + '\n') == line.size() + 1;
}

bool makePrivateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    // Climbs to the nearest existing ancestor, outermost missing folder first in the list: with
    // only /a present, /a/b/c gives /a/b, /a/b/c. exists() follows links, so the isSymLink test
    // stops the climb at a dangling one.
    for (QString at = target; !QFileInfo::exists(at) && !QFileInfo(at).isSymLink();) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString &folder : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(folder);
        // EEXIST is accepted because another process may have made the folder since the check.
        if (::mkdir(name.constData(), kFolderMode) != 0 && errno != EEXIST)
            return false;
        ::chmod(name.constData(), kFolderMode);   // the umask may have taken the owner's bits
    }
    if (!QFileInfo(target).isDir())
        return false;
    ::chmod(QFile::encodeName(target).constData(), kFolderMode);
    return true;
}

bool openPrivate(QFile &file, QIODevice::OpenMode mode)
{
    // The permissions given here apply to a file being created; an existing one is changed by
    // fchmod, through the open handle rather than the path.
    if (!file.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    ::fchmod(file.handle(), kFileMode);
    return true;
}

bool makePrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link fails the regular-file test instead of
    // having its target changed by chmod.
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISREG(info.st_mode))
        return false;
    return (info.st_mode & 0777) == kFileMode || ::chmod(name.constData(), kFileMode) == 0;
}

QString writeFailure(const QFile &file, int savedErrno)
{
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    if (savedErrno != 0)
        return QString::fromLocal8Bit(std::strerror(savedErrno));
    return QStringLiteral("the disk took only part of the write");
}

} // namespace mirel

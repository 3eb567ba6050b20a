#pragma once
// A small tmpfs of a test's own, for faults of a full disk: mounted on a temporary folder (the
// tests run as root; `mounted` is false where mounting is not allowed, and the test skips),
// filled to a given free space with one file, freed by deleting it, unmounted at the end.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/mount.h>

namespace mirel::test {

struct SmallDisk {
    QTemporaryDir dir;
    bool mounted = false;

    explicit SmallDisk(qint64 bytes, const QString &at = QString())
        : mountPoint(at)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (mountPoint.isEmpty())
            mountPoint = dir.path();
        mounted = dir.isValid() && QDir().mkpath(mountPoint)
                  && ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    const QString &path() const { return mountPoint; }
    QString fillerPath() const { return QDir(mountPoint).filePath(QStringLiteral(".filler")); }

    // Writes a file until no more than `leftFree` bytes are free.
    bool fillUpTo(qint64 leftFree)
    {
        QStorageInfo disk(mountPoint);
        disk.refresh();
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray block(64 * 1024, 'f');
        for (qint64 left = disk.bytesAvailable() - leftFree; left > 0; left -= block.size()) {
            if (filler.write(block.constData(), std::min<qint64>(left, block.size())) <= 0)
                break;
        }
        filler.flush();
        return true;
    }
    void freeSpace() { QFile::remove(fillerPath()); }

private:
    QString mountPoint;
};

} // namespace mirel::test

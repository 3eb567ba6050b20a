#include "ground/utils/private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mirel {

bool appendPrivateLine(const QString &path, const QByteArray &line)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return file.write(line + '\n') == line.size() + 1;
}

} // namespace mirel

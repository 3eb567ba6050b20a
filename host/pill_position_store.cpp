/*
 * Loads and saves one screen point as two numbers in an INI file. Reading yields a point only when
 * both values parse as finite numbers, otherwise nothing, so callers need a fallback position.
 * Writing creates the folder first.
 */
#include "host/pill_position_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace mirel::host {

namespace {

std::optional<double> number(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

PillPositionStore::PillPositionStore(QString filePath) : m_path(std::move(filePath)) {}

QString PillPositionStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Mirel/host.ini");
}

std::optional<QPointF> PillPositionStore::read() const
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    QSettings settings(m_path, QSettings::IniFormat);
    const auto x = number(settings.value(QLatin1String(kOriginX)));
    const auto y = number(settings.value(QLatin1String(kOriginY)));
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

void PillPositionStore::write(QPointF topLeft) const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    {
        QSettings settings(m_path, QSettings::IniFormat);
        settings.setValue(QLatin1String(kOriginX), topLeft.x());
        settings.setValue(QLatin1String(kOriginY), topLeft.y());
        settings.sync();
    }
    // Comes after the block has synced and destroyed the settings object, so no pending values are
    // left to flush once the permissions are set.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace mirel::host

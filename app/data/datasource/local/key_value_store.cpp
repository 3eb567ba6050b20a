#include "data/datasource/local/key_value_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace mirel {

void MemoryKeyValueStore::setValue(const QString &key, const QVariant &value)
{
    if (failWrites)
        throw StoreError("preferences write failed");
    (*m_data)[key] = value;
}

void MemoryKeyValueStore::remove(const QString &key)
{
    if (failWrites)
        throw StoreError("preferences write failed");
    m_data->erase(key);
}

void MemoryKeyValueStore::clear()
{
    if (failWrites)
        throw StoreError("preferences write failed");
    m_data->clear();
}

namespace {
// QSettings keys are case-insensitive on some platforms and treat '/' as a group separator; the
// preference keys are plain identifiers, so they are used as they are. Values keep their kind:
// a list is stored as a list even when it has one element or none.
constexpr auto kListMarker = "list:";

QVariant normalise(const QVariant &v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v;
    if (v.typeId() == QMetaType::QVariantList)
        return v.toStringList();
    return v.toString();
}
} // namespace

SettingsKeyValueStore::SettingsKeyValueStore(QString filePath) : m_filePath(std::move(filePath))
{
    const QFileInfo info(m_filePath);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        dir.mkpath(QStringLiteral("."));
        QFile::setPermissions(dir.absolutePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

QString SettingsKeyValueStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Mirel/preferences.ini");
}

std::map<QString, QVariant> SettingsKeyValueStore::loadAll()
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    std::map<QString, QVariant> out;
    for (const QString &key : settings.allKeys()) {
        if (key.startsWith(QLatin1String(kListMarker)))
            out[key.mid(int(strlen(kListMarker)))] = settings.value(key).toStringList();
        else
            out[key] = normalise(settings.value(key));
    }
    return out;
}

void SettingsKeyValueStore::setValue(const QString &key, const QVariant &value)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    const QVariant v = normalise(value);
    // A list and a text live under different names so that an empty or one-element list reads
    // back as a list.
    if (v.typeId() == QMetaType::QStringList) {
        settings.remove(key);
        settings.setValue(QLatin1String(kListMarker) + key, v);
    } else {
        settings.remove(QLatin1String(kListMarker) + key);
        settings.setValue(key, v);
    }
    commit(settings);
}

void SettingsKeyValueStore::remove(const QString &key)
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.remove(key);
    settings.remove(QLatin1String(kListMarker) + key);
    commit(settings);
}

void SettingsKeyValueStore::clear()
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    settings.clear();
    commit(settings);
}

void SettingsKeyValueStore::commit(QSettings &settings)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw StoreError("could not write the preferences file");
    // The file is rewritten on every sync; keep it private to its owner.
    if (QFile::exists(m_filePath))
        QFile::setPermissions(m_filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace mirel

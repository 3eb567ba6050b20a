/*
 * Keeps byte answers as one file per key, found through an index that lives in memory and is
 * mirrored to index.json. The constructor reads the index back; get, contains and put first drop
 * stale entries, and changes to the index are then written out whole. Lookups go by the index
 * alone, so a file without an entry is not found. The clock is held by reference and must outlive
 * the manager.
 */
#include "ground/cache/app_cache_manager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace mirel {

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// On a folder the execute bit is the right to enter it; without it the owner could not open the
// files inside.
constexpr auto kOwnerOnlyDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// QSaveFile writes to a temporary file and renames it on commit, so returning before the commit
// leaves any earlier file at `path` as it was.
bool writeOwnerOnly(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Narrowed before the bytes are written, so the content is not first stored under wider
    // permissions.
    file.setPermissions(kOwnerOnly);
    if (file.write(bytes) != bytes.size())
        return false;
    if (!file.commit())
        return false;
    return QFile::setPermissions(path, kOwnerOnly);
}
} // namespace

AppCacheManager::AppCacheManager(QString directory, const Clock &clock)
    : m_dir(std::move(directory)), m_clock(clock)
{
    load();
}

// The permissions are set on each call, so a folder that already existed is narrowed too.
bool AppCacheManager::ensureDir() const
{
    QDir dir(m_dir);
    if (!dir.exists() && !QDir().mkpath(m_dir))
        return false;
    return QFile::setPermissions(m_dir, kOwnerOnlyDir);
}

// The SHA-256 hex text is 64 characters whatever the key holds, so keys with slashes or great
// length still give valid file names. load() relies on the same key giving the same name.
QString AppCacheManager::fileFor(const QString &key) const
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A missing or malformed index yields an empty cache. Whether the files still exist is not checked
// here; get() finds that out when it opens one.
void AppCacheManager::load()
{
    QFile file(QDir(m_dir).filePath(QStringLiteral("index.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto entries = QJsonDocument::fromJson(file.readAll()).array();
    for (const auto &value : entries) {
        const auto o = value.toObject();
        const QString key = o.value(QLatin1String("key")).toString();
        const QString name = o.value(QLatin1String("file")).toString();
        const auto used = QDateTime::fromString(o.value(QLatin1String("lastUsed")).toString(), Qt::ISODateWithMs);
        // Only names this store makes are trusted; anything else in the index is ignored.
        if (key.isEmpty() || name != fileFor(key) || !used.isValid())
            continue;
        m_index.insert(key, Entry{name, used});
    }
}

// Failure is not reported: the index in memory stays in use and the next change tries again. Times
// are stored in UTC with milliseconds, the form load() parses.
void AppCacheManager::saveIndex() const
{
    if (!ensureDir())
        return;
    QJsonArray entries;
    for (auto it = m_index.cbegin(); it != m_index.cend(); ++it)
        entries.append(QJsonObject{{QStringLiteral("key"), it.key()},
                                   {QStringLiteral("file"), it->file},
                                   {QStringLiteral("lastUsed"), it->lastUsed.toUTC().toString(Qt::ISODateWithMs)}});
    writeOwnerOnly(QDir(m_dir).filePath(QStringLiteral("index.json")), QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

void AppCacheManager::dropStale()
{
    const QDateTime now = m_clock.now();
    bool changed = false;
    for (auto it = m_index.begin(); it != m_index.end();) {
        // Strictly greater: an entry unused for exactly 86,400,000 ms stays, one millisecond more
        // drops it. A last use later than now gives a negative span and stays.
        if (it->lastUsed.msecsTo(now) > std::chrono::duration_cast<std::chrono::milliseconds>(kStalePeriod).count()) {
            QFile::remove(QDir(m_dir).filePath(it->file));
            // erase() returns the next entry, so the iterator is advanced only in the other
            // branch.
            it = m_index.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed)
        saveIndex();
}

// Scans for the oldest entry once per removal. From a full cache, put() makes 101 entries and one
// pass suffices. The caller must save the index afterwards.
void AppCacheManager::enforceLimit()
{
    while (m_index.size() > kMaxEntries) {
        auto oldest = m_index.begin();
        for (auto it = m_index.begin(); it != m_index.end(); ++it)
            if (it->lastUsed < oldest->lastUsed)
                oldest = it;
        QFile::remove(QDir(m_dir).filePath(oldest->file));
        m_index.erase(oldest);
    }
}

std::optional<QByteArray> AppCacheManager::get(const QString &key)
{
    dropStale();
    auto it = m_index.find(key);
    if (it == m_index.end())
        return std::nullopt;
    QFile file(QDir(m_dir).filePath(it->file));
    // An entry whose file cannot be opened is forgotten, so later calls miss at once and the key
    // can be stored anew.
    if (!file.open(QIODevice::ReadOnly)) {
        m_index.erase(it);
        saveIndex();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Each hit renews the 24 hours and the entry's place in the eviction order, which is why even
    // a read rewrites the index.
    it->lastUsed = m_clock.now();
    saveIndex();
    return bytes;
}

bool AppCacheManager::contains(const QString &key)
{
    dropStale();
    return m_index.contains(key);
}

bool AppCacheManager::put(const QString &key, const QByteArray &bytes)
{
    dropStale();
    if (!ensureDir())
        return false;
    const QString name = fileFor(key);
    // The file comes before the entry, so a failed write does not add a key with nothing behind
    // it.
    if (!writeOwnerOnly(QDir(m_dir).filePath(name), bytes))
        return false;
    m_index.insert(key, Entry{name, m_clock.now()});
    // Runs before the save so that the index on disk does not list the evicted entry.
    enforceLimit();
    saveIndex();
    return true;
}

void AppCacheManager::remove(const QString &key)
{
    auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    QFile::remove(QDir(m_dir).filePath(it->file));
    m_index.erase(it);
    saveIndex();
}

// Deletes only files the index knows; others in the folder stay. The index file itself is
// rewritten as an empty array.
void AppCacheManager::emptyCache()
{
    for (const auto &entry : std::as_const(m_index))
        QFile::remove(QDir(m_dir).filePath(entry.file));
    m_index.clear();
    saveIndex();
}

} // namespace mirel

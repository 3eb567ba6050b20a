#pragma once
// The file cache of API answers ("ApiResponsesCache"), shared by both REST clients. An entry not
// used for a day is dropped; at most 100 entries are kept (the least recently used goes first).
// Files and the folder are readable by the owner only.

#include "engine/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <chrono>
#include <optional>

namespace mirel {

class AppCacheManager {
public:
    static constexpr const char *kName = "ApiResponsesCache";
    static constexpr int kMaxEntries = 100;
    static constexpr std::chrono::hours kStalePeriod{24};

    // `directory` is the folder of this store (for example <cache dir>/ApiResponsesCache).
    AppCacheManager(QString directory, const Clock &clock);

    // The entry's bytes; marks it used. Nothing for a missing, stale or unreadable entry.
    std::optional<QByteArray> get(const QString &key);
    bool contains(const QString &key);
    // Stores `bytes` under `key`, replacing an existing entry. False when the write failed.
    bool put(const QString &key, const QByteArray &bytes);
    void remove(const QString &key);
    void emptyCache();
    int size() const { return static_cast<int>(m_index.size()); }
    QString directory() const { return m_dir; }

private:
    struct Entry {
        QString file;
        QDateTime lastUsed;
    };
    void load();
    void saveIndex() const;
    void dropStale();
    void enforceLimit();
    QString fileFor(const QString &key) const;
    bool ensureDir() const;

    QString m_dir;
    const Clock &m_clock;
    QHash<QString, Entry> m_index;
};

} // namespace mirel

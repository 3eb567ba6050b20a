#pragma once
// Plain (non-secret) preferences: text and text-list values by key, read into memory at open.
// Write failures throw StoreError.

#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

#include <map>
#include <memory>
#include <stdexcept>

namespace mirel {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    // Every stored key and its value (a QString or a QStringList).
    virtual std::map<QString, QVariant> loadAll() = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual void clear() = 0;
};

// In memory; shared state lets a test open a "second process" on the same data.
class MemoryKeyValueStore final : public KeyValueStore {
public:
    using Data = std::map<QString, QVariant>;
    explicit MemoryKeyValueStore(std::shared_ptr<Data> data = std::make_shared<Data>())
        : m_data(std::move(data)) {}

    std::map<QString, QVariant> loadAll() override { return *m_data; }
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    void clear() override;

    const std::shared_ptr<Data> &data() const { return m_data; }
    // Makes every later write throw (to exercise failure paths).
    bool failWrites = false;

private:
    std::shared_ptr<Data> m_data;
};

// A QSettings INI file, readable and writable by its owner only.
class SettingsKeyValueStore final : public KeyValueStore {
public:
    explicit SettingsKeyValueStore(QString filePath);
    // The default file: "<user config directory>/Mirel/preferences.ini".
    static QString defaultFilePath();

    std::map<QString, QVariant> loadAll() override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    void clear() override;

    const QString &filePath() const { return m_filePath; }

private:
    void commit(QSettings &settings);
    QString m_filePath;
};

} // namespace mirel

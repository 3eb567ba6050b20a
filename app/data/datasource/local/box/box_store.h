#pragma once
// The box store: named boxes of (key -> value) kept in one SQLite file.
//
//   auto store = box::BoxStore::open(dir);             // <dir>/boxes.sqlite, created on demand
//   box::Box raw = store->box("session_metadata");
//   box::TypedBox<SessionMetadata> sessions(raw);       // values are adapter bytes (record_adapter.h)
//   box::ValueBox durations(store->box("session_durations"));   // values are CBOR
//
// One table (box, key, value) in WAL mode with synchronous=FULL; every write is one transaction
// and is committed to disk before the call returns, so what a caller has written survives a
// crash of the process right after. Keys come back in sorted order (by code point). The file
// carries a schema version; a file written by a newer schema is refused.
//
// Failures of the database throw BoxError. TypedBox skips records that do not decode (with a
// logged error naming box and key) when reading.

#include "data/datasource/local/box/box_value.h"
#include "data/datasource/local/box/record_adapter.h"

#include <QByteArray>
#include <QCborValue>
#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace mirel::box {

class Box;

class BoxStore : public std::enable_shared_from_this<BoxStore> {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr const char* kFileName = "boxes.sqlite";

    // Opens (creating when needed) the store in `directory`; throws BoxError.
    static std::shared_ptr<BoxStore> open(const QString& directory);

    // The application's store. initializeShared opens it once (later calls with the same
    // directory do nothing; another directory reopens there). shared() is null before.
    static std::shared_ptr<BoxStore> initializeShared(const QString& directory);
    static std::shared_ptr<BoxStore> shared();
    static void closeShared();
    // Where the application keeps its boxes: the application data location.
    static QString defaultDirectory();

    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    const QString& directory() const { return directory_; }
    const QString& filePath() const { return filePath_; }

    Box box(const QString& name);

    // Closes the database connection; later operations throw BoxError. The destructor closes
    // too; the shared store is also closed when the QCoreApplication ends, before static
    // destruction takes the SQL driver away.
    void close();
    bool isClosed() const;

    std::optional<QByteArray> get(const QString& box, const QString& key) const;
    void put(const QString& box, const QString& key, const QByteArray& value);
    void remove(const QString& box, const QString& key);
    void removeMany(const QString& box, const QStringList& keys);  // one transaction
    void clear(const QString& box);
    QStringList keys(const QString& box) const;
    QList<std::pair<QString, QByteArray>> entries(const QString& box) const;
    qsizetype count(const QString& box) const;

private:
    struct Private;
    explicit BoxStore(QString directory);
    void openDatabase();
    std::unique_ptr<Private> d;
    QString directory_;
    QString filePath_;
};

// A handle on one box of a store.
class Box {
public:
    Box(std::shared_ptr<BoxStore> store, QString name) : store_(std::move(store)), name_(std::move(name)) {}

    const QString& name() const { return name_; }
    BoxStore& store() const { return *store_; }

    std::optional<QByteArray> get(const QString& key) const { return store_->get(name_, key); }
    void put(const QString& key, const QByteArray& value) { store_->put(name_, key, value); }
    void remove(const QString& key) { store_->remove(name_, key); }
    void removeMany(const QStringList& keys) { store_->removeMany(name_, keys); }
    void clear() { store_->clear(name_); }
    QStringList keys() const { return store_->keys(name_); }
    QList<std::pair<QString, QByteArray>> entries() const { return store_->entries(name_); }
    qsizetype count() const { return store_->count(name_); }
    bool containsKey(const QString& key) const { return get(key).has_value(); }

private:
    std::shared_ptr<BoxStore> store_;
    QString name_;
};

// Logs a record that cannot be read (box and key only; never the bytes).
void logUndecodable(const QString& box, const QString& key, const BoxError& error);

// A box of typed records stored through their registered adapter.
template <class T>
class TypedBox {
public:
    explicit TypedBox(Box box, const AdapterRegistry& registry = AdapterRegistry::shared())
        : box_(std::move(box)), registry_(&registry) {}

    Box& raw() { return box_; }
    const Box& raw() const { return box_; }

    void put(const QString& key, const T& record) { box_.put(key, registry_->encode(record)); }

    // The record, or nullopt when there is none or it does not decode (logged).
    std::optional<T> get(const QString& key) const {
        const auto bytes = box_.get(key);
        if (!bytes) return std::nullopt;
        try {
            return registry_->decode<T>(*bytes);
        } catch (const BoxError& e) {
            logUndecodable(box_.name(), key, e);
            return std::nullopt;
        }
    }

    // Every record that decodes, in key order, with its key.
    QList<std::pair<QString, T>> entries() const {
        QList<std::pair<QString, T>> out;
        for (const auto& [key, bytes] : box_.entries()) {
            try {
                out.append({key, registry_->decode<T>(bytes)});
            } catch (const BoxError& e) {
                logUndecodable(box_.name(), key, e);
            }
        }
        return out;
    }

    QList<T> values() const {
        QList<T> out;
        for (auto& [key, v] : entries()) out.append(std::move(v));
        return out;
    }

private:
    Box box_;
    const AdapterRegistry* registry_;
};

// A box of plain values stored as CBOR.
class ValueBox {
public:
    explicit ValueBox(Box box) : box_(std::move(box)) {}

    Box& raw() { return box_; }
    const Box& raw() const { return box_; }

    void put(const QString& key, const QCborValue& value) { box_.put(key, value.toCbor()); }
    // nullopt when there is no entry; BoxError when the stored bytes are not one CBOR value.
    std::optional<QCborValue> get(const QString& key) const;
    // The entry as text; nullopt when absent; BoxError when it is not CBOR text.
    std::optional<QString> getText(const QString& key) const;

private:
    Box box_;
};

}  // namespace mirel::box

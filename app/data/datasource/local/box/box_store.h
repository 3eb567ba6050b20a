#pragma once
// The box store: named boxes of (key -> value) kept in one SQLite file.
//
//   auto store = box::BoxStore::open(dir);             // <dir>/boxes.sqlite, created on demand
//   box::Box raw = store->box("session_metadata");
//   box::TypedBox<SessionMetadata> sessions(raw, store->adapters());   // adapter bytes (record_adapter.h)
//   box::ValueBox durations(store->box("session_durations"));          // values are CBOR
//
// A store is an object of its owner (each engine has one, see recording_stores.h), with its own
// adapter registry; nothing about it is process-wide. A store made with the default constructor
// is closed until initialize(directory) opens it.
//
// One table (box, key, value) in WAL mode with synchronous=FULL; every write is one transaction
// and is committed to disk before the call returns, so what a caller has written survives a
// crash of the process right after. Keys come back in sorted order (by code point). The file
// carries a schema version; a file written by a newer schema is refused.
//
// Failures of the database throw BoxError; a store that cannot be opened throws BoxOpenError,
// which says whether the file is damaged or the disk is full. TypedBox skips records that do
// not decode (with a logged error naming box and key) when reading.
//
// The folder is owner-only (0700) and the file with its -wal and -shm owner-only (0600).

#include "data/datasource/local/box/box_value.h"
#include "data/datasource/local/box/record_adapter.h"

#include <QByteArray>
#include <QCborValue>
#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace mirel::box {

class Box;

// Why a store could not be opened: its file is no database or a damaged one, the disk (or its
// quota) has no room for it, or anything else (rights, a newer schema, ...).
enum class OpenFailure { damaged, diskFull, other };

class BoxOpenError : public BoxError {
public:
    BoxOpenError(const QString& message, OpenFailure failure) : BoxError(message), failure_(failure) {}
    OpenFailure failure() const { return failure_; }

private:
    OpenFailure failure_;
};

class BoxStore {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr const char* kFileName = "boxes.sqlite";

    // A closed store; initialize() opens it.
    BoxStore();
    // Opens (creating when needed) a store in `directory`; throws BoxError.
    static std::unique_ptr<BoxStore> open(const QString& directory);
    // Where the application keeps its boxes: the application data location.
    static QString defaultDirectory();

    // Opens the store in `directory` (created when needed). When it is open there already nothing
    // happens; when it is open elsewhere it reopens there. Throws BoxOpenError (the store is left
    // as it was).
    void initialize(const QString& directory);
    // Opens an empty store that lives in memory for this run only (nothing is written to disk);
    // directory() is empty then. Throws BoxError.
    void openInMemory();
    bool isInMemory() const { return inMemory_; }

    // Moves a store's file in `directory`, with its -wal and -shm, aside to
    // "boxes-damaged-<yyyyMMdd-HHmmss>.sqlite" (and its -wal, -shm) beside it, so a fresh one can
    // be made while the old one is kept. Answers the new path of the main file, or empty when it
    // could not be moved (nothing was moved then). The store must not be open on it.
    static QString moveAside(const QString& directory, const QDateTime& now);

    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    // Empty until the store is first opened.
    const QString& directory() const { return directory_; }
    const QString& filePath() const { return filePath_; }

    // The adapters of the typed records kept in this store.
    AdapterRegistry& adapters() { return adapters_; }
    const AdapterRegistry& adapters() const { return adapters_; }

    // A handle on one box; valid while the store object lives.
    Box box(const QString& name);

    // Closes the database connection; later operations throw BoxError. The destructor closes
    // too, so whoever owns the store (normally an engine's registry) must end it while the
    // application object, and with it Qt's SQL driver, is still there.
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
    std::unique_ptr<Private> d;
    QString directory_;
    QString filePath_;
    quint64 opened_ = 0;  // connections made so far, for unique connection names
    bool inMemory_ = false;
    AdapterRegistry adapters_;
};

// A handle on one box of a store; valid while the store object lives.
class Box {
public:
    Box(BoxStore& store, QString name) : store_(&store), name_(std::move(name)) {}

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
    BoxStore* store_;
    QString name_;
};

// Logs a record that cannot be read (box and key only; never the bytes).
void logUndecodable(const QString& box, const QString& key, const BoxError& error);

// A box of typed records stored through their registered adapter.
template <class T>
class TypedBox {
public:
    // `registry` must outlive the box; normally it is the store's own (BoxStore::adapters()).
    TypedBox(Box box, const AdapterRegistry& registry) : box_(std::move(box)), registry_(&registry) {}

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

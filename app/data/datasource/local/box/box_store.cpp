#include "data/datasource/local/box/box_store.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QCborStreamReader>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <mutex>

namespace mirel::box {

namespace {

QAtomicInteger<quint64> connectionCounter;

std::mutex sharedMutex;
std::shared_ptr<BoxStore> sharedStore;

[[noreturn]] void sqlFailure(const char* what, const QSqlError& error) {
    throw BoxError(QStringLiteral("box store: %1 failed: %2").arg(QLatin1String(what), error.text()));
}

}  // namespace

struct BoxStore::Private {
    QString connectionName;
    bool closed = false;
    QSqlDatabase db() const {
        if (closed) throw BoxError("box store: the store is closed");
        return QSqlDatabase::database(connectionName, false);
    }

    QSqlQuery prepare(const char* sql) const {
        QSqlQuery q(db());
        if (!q.prepare(QString::fromLatin1(sql))) sqlFailure("prepare", q.lastError());
        return q;
    }
    static void exec(QSqlQuery& q, const char* what) {
        if (!q.exec()) sqlFailure(what, q.lastError());
    }

    // Runs `body` in one transaction, committed before returning; rolled back on failure.
    template <class F>
    void write(const char* what, F&& body) {
        QSqlDatabase database = db();
        if (!database.transaction()) sqlFailure(what, database.lastError());
        try {
            body();
        } catch (...) {
            database.rollback();
            throw;
        }
        if (!database.commit()) {
            const QSqlError err = database.lastError();
            database.rollback();
            sqlFailure(what, err);
        }
    }
};

BoxStore::BoxStore(QString directory) : d(std::make_unique<Private>()), directory_(std::move(directory)) {
    filePath_ = QDir(directory_).filePath(QString::fromLatin1(kFileName));
    d->connectionName = QStringLiteral("mirel-box-%1").arg(++connectionCounter);
}

BoxStore::~BoxStore() { close(); }

void BoxStore::close() {
    if (d->closed) return;
    {
        QSqlDatabase database = d->db();
        if (database.isOpen()) database.close();
    }
    QSqlDatabase::removeDatabase(d->connectionName);
    d->closed = true;
}

bool BoxStore::isClosed() const { return d->closed; }

namespace {
void closeSharedAtExit() {
    std::shared_ptr<BoxStore> store;
    {
        std::lock_guard lock(sharedMutex);
        store = std::move(sharedStore);
    }
    if (store) store->close();
}
}  // namespace

std::shared_ptr<BoxStore> BoxStore::open(const QString& directory) {
    if (directory.isEmpty()) throw BoxError("box store: no directory given");
    if (!QDir().mkpath(directory)) throw BoxError(QStringLiteral("box store: cannot create %1").arg(directory));
    std::shared_ptr<BoxStore> store(new BoxStore(QDir(directory).absolutePath()));
    store->openDatabase();
    return store;
}

void BoxStore::openDatabase() {
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connectionName);
    database.setDatabaseName(filePath_);
    if (!database.open()) sqlFailure("open", database.lastError());

    auto run = [&](const char* sql) {
        QSqlQuery q(database);
        if (!q.exec(QString::fromLatin1(sql))) sqlFailure(sql, q.lastError());
        return q;
    };
    run("PRAGMA busy_timeout = 5000");
    {
        QSqlQuery q = run("PRAGMA journal_mode = WAL");
        if (!q.next() || q.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0)
            throw BoxError("box store: the database refused WAL mode");
    }
    // FULL: in WAL mode every commit is synced to disk before it returns.
    run("PRAGMA synchronous = FULL");

    QSqlQuery v = run("PRAGMA user_version");
    const int version = v.next() ? v.value(0).toInt() : 0;
    v.finish();
    if (version > kSchemaVersion)
        throw BoxError(QStringLiteral("box store: %1 has schema version %2; this build reads up to %3")
                           .arg(filePath_).arg(version).arg(kSchemaVersion));
    if (version < kSchemaVersion) {
        d->write("create schema", [&] {
            run("CREATE TABLE IF NOT EXISTS box_entries ("
                " box TEXT NOT NULL,"
                " key TEXT NOT NULL,"
                " value BLOB NOT NULL,"
                " PRIMARY KEY (box, key)) WITHOUT ROWID");
            run("PRAGMA user_version = 1");
        });
    }
}

std::shared_ptr<BoxStore> BoxStore::initializeShared(const QString& directory) {
    std::lock_guard lock(sharedMutex);
    if (sharedStore && !sharedStore->isClosed() && sharedStore->directory() == QDir(directory).absolutePath())
        return sharedStore;
    static bool exitHookInstalled = false;
    if (!exitHookInstalled) {
        qAddPostRoutine(closeSharedAtExit);
        exitHookInstalled = true;
    }
    sharedStore = open(directory);
    return sharedStore;
}

std::shared_ptr<BoxStore> BoxStore::shared() {
    std::lock_guard lock(sharedMutex);
    return sharedStore;
}

void BoxStore::closeShared() { closeSharedAtExit(); }

QString BoxStore::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Box BoxStore::box(const QString& name) { return Box(shared_from_this(), name); }

std::optional<QByteArray> BoxStore::get(const QString& box, const QString& key) const {
    QSqlQuery q = d->prepare("SELECT value FROM box_entries WHERE box = ? AND key = ?");
    q.addBindValue(box);
    q.addBindValue(key);
    Private::exec(q, "read");
    if (!q.next()) return std::nullopt;
    return q.value(0).toByteArray();
}

void BoxStore::put(const QString& box, const QString& key, const QByteArray& value) {
    d->write("write", [&] {
        QSqlQuery q = d->prepare("INSERT OR REPLACE INTO box_entries (box, key, value) VALUES (?, ?, ?)");
        q.addBindValue(box);
        q.addBindValue(key);
        // A null QByteArray would bind as SQL NULL; store the empty blob instead.
        q.addBindValue(value.isNull() ? QByteArray("") : value);
        Private::exec(q, "write");
    });
}

void BoxStore::remove(const QString& box, const QString& key) {
    removeMany(box, {key});
}

void BoxStore::removeMany(const QString& box, const QStringList& keys) {
    if (keys.isEmpty()) return;
    d->write("delete", [&] {
        QSqlQuery q = d->prepare("DELETE FROM box_entries WHERE box = ? AND key = ?");
        for (const QString& key : keys) {
            q.bindValue(0, box);
            q.bindValue(1, key);
            Private::exec(q, "delete");
        }
    });
}

void BoxStore::clear(const QString& box) {
    d->write("clear", [&] {
        QSqlQuery q = d->prepare("DELETE FROM box_entries WHERE box = ?");
        q.addBindValue(box);
        Private::exec(q, "clear");
    });
}

QStringList BoxStore::keys(const QString& box) const {
    QSqlQuery q = d->prepare("SELECT key FROM box_entries WHERE box = ? ORDER BY key");
    q.addBindValue(box);
    Private::exec(q, "list keys");
    QStringList out;
    while (q.next()) out.append(q.value(0).toString());
    return out;
}

QList<std::pair<QString, QByteArray>> BoxStore::entries(const QString& box) const {
    QSqlQuery q = d->prepare("SELECT key, value FROM box_entries WHERE box = ? ORDER BY key");
    q.addBindValue(box);
    Private::exec(q, "read entries");
    QList<std::pair<QString, QByteArray>> out;
    while (q.next()) out.append({q.value(0).toString(), q.value(1).toByteArray()});
    return out;
}

qsizetype BoxStore::count(const QString& box) const {
    QSqlQuery q = d->prepare("SELECT COUNT(*) FROM box_entries WHERE box = ?");
    q.addBindValue(box);
    Private::exec(q, "count");
    return q.next() ? q.value(0).toLongLong() : 0;
}

void logUndecodable(const QString& box, const QString& key, const BoxError& error) {
    qWarning().noquote() << QStringLiteral("❌ Skipping unreadable record \"%1\" in box \"%2\": %3")
                                .arg(key, box, error.text());
}

std::optional<QCborValue> ValueBox::get(const QString& key) const {
    const auto bytes = box_.get(key);
    if (!bytes) return std::nullopt;
    QCborParserError err;
    const QCborValue v = QCborValue::fromCbor(*bytes, &err);
    if (err.error != QCborError::NoError)
        throw BoxError(QStringLiteral("value \"%1\" in box \"%2\" is not CBOR: %3").arg(key, box_.name(), err.errorString()));
    return v;
}

std::optional<QString> ValueBox::getText(const QString& key) const {
    const auto v = get(key);
    if (!v) return std::nullopt;
    if (!v->isString()) throw BoxError(QStringLiteral("value \"%1\" in box \"%2\" is not text").arg(key, box_.name()));
    return v->toString();
}

}  // namespace mirel::box

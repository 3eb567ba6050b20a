/*
 * Keeps named groups of keys and byte values in one SQLite table and turns database failures into
 * BoxError. initialize() and openInMemory() build a second Private beside the current one and swap
 * it in only when connection and schema are ready, so a failed open leaves the old one in place.
 * Changes run in Private::write(), which commits or rolls back as a unit; reads go through
 * Private::prepare(). SQLite's result code travels in SqlFailure to initialize(), which derives
 * the cause in BoxOpenError from it.
 */
#include "data/datasource/local/box/box_store.h"

#include "ground/utils/private_file.h"

#include <QCborStreamReader>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace mirel::box {

namespace {

// A database failure with SQLite's own result code (-1 when there is none).
class SqlFailure : public BoxError {
public:
    SqlFailure(const QString& message, int code) : BoxError(message), code(code) {}
    int code;
};

// Qt hands the native code over as text; when that is no number, known stays false and the failure
// carries -1.
[[noreturn]] void sqlFailure(const char* what, const QSqlError& error) {
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known);
    throw SqlFailure(QStringLiteral("box store: %1 failed: %2").arg(QLatin1String(what), error.text()),
                     known ? code : -1);
}

// SQLite's primary result codes that say why a file could not be opened.
constexpr int kSqliteIoError = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADatabase = 26;
// Below this a disk counts as full: an existing store reports a failed write of its shared
// memory file as an I/O error, not as a full disk.
constexpr qint64 kFullBelowBytes = 1024 * 1024;

// A volume that cannot be measured counts as not full. With 1048575 bytes free the answer is true,
// with 1048576 false.
bool looksFull(const QString& directory) {
    QStorageInfo disk(directory);
    return disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < kFullBelowBytes;
}

OpenFailure classify(int code, const QString& directory) {
    // Extended codes keep the primary code in the low byte: 4874 is 19 * 256 + 10, so the mask
    // gives 10, an I/O error.
    switch (code < 0 ? code : code & 0xff) {
    case kSqliteCorrupt:
    case kSqliteNotADatabase: return OpenFailure::damaged;
    case kSqliteFull: return OpenFailure::diskFull;
    case kSqliteIoError:
    case kSqliteCantOpen: return looksFull(directory) ? OpenFailure::diskFull : OpenFailure::other;
    default: return OpenFailure::other;
    }
}

// The first 16 bytes of every SQLite database file.
constexpr char kSqliteMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// The empty suffix is the main file itself, so loops over this list take it first.
const QStringList kCompanions{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

}  // namespace

// Holds the connection's name and no handle, because Qt wants all handles gone before
// removeDatabase(). end() must run before a Private is dropped, or its connection stays in Qt's
// list.
struct BoxStore::Private {
    QString connectionName;
    bool closed = true;
    // prepare() and write() both come through here, so work on a closed store ends in a BoxError.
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

    // Opens the connection on the file (":memory:" for a store in memory) and prepares the
    // schema; throws BoxError, leaving the connection for end().
    void open(const QString& filePath, bool inMemory);

    // Closes the connection and removes it from Qt's connection list.
    void end() {
        if (closed) return;
        {
            // The block destroys this handle before removeDatabase(), which would otherwise warn
            // that the connection is still in use.
            QSqlDatabase database = db();
            if (database.isOpen()) database.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
        closed = true;
    }

    // Runs `body` in one transaction, committed before returning; rolled back on failure.
    template <class F>
    void write(const char* what, F&& body) {
        // The body must not call write() again, since SQLite does not nest BEGIN.
        QSqlDatabase database = db();
        if (!database.transaction()) sqlFailure(what, database.lastError());
        try {
            body();
        } catch (...) {
            database.rollback();
            throw;
        }
        if (!database.commit()) {
            // Copied first, as the rollback can replace the last error.
            const QSqlError err = database.lastError();
            database.rollback();
            sqlFailure(what, err);
        }
    }
};

BoxStore::BoxStore() : d(std::make_unique<Private>()) {}

BoxStore::~BoxStore() { close(); }

void BoxStore::close() { d->end(); }

bool BoxStore::isClosed() const { return d->closed; }

std::unique_ptr<BoxStore> BoxStore::open(const QString& directory) {
    auto store = std::make_unique<BoxStore>();
    store->initialize(directory);
    return store;
}

void BoxStore::initialize(const QString& directory) {
    if (directory.isEmpty()) throw BoxOpenError("box store: no directory given", OpenFailure::other);
    if (!makePrivateFolder(directory)) {
        throw BoxOpenError(QStringLiteral("box store: cannot create %1").arg(directory),
                           looksFull(QFileInfo(directory).absolutePath()) ? OpenFailure::diskFull : OpenFailure::other);
    }
    const QString absolute = QDir(directory).absolutePath();
    // close() leaves directory_ set, so a closed store must fail this test to be opened again.
    if (!isClosed() && !inMemory_ && absolute == directory_) return;

    // Qt names connections process-wide: this store's address and its own count keep them apart.
    auto fresh = std::make_unique<Private>();
    fresh->connectionName = QStringLiteral("mirel-box-%1-%2").arg(quintptr(this), 0, 16).arg(++opened_);
    const QString filePath = QDir(absolute).filePath(QString::fromLatin1(kFileName));
    bool created = false;
    try {
        // SQLite makes the -wal and -shm with the rights of the main file: make that one
        // owner-only first (an empty file is an empty database), and tighten older companions.
        QFile file(filePath);
        // Asked before openPrivate() makes the file, or a new store would look like an old one and
        // a failed start would leave its files behind.
        created = !file.exists();
        if (!openPrivate(file, QIODevice::ReadWrite))
            throw BoxOpenError(QStringLiteral("box store: cannot open %1: %2").arg(filePath, file.errorString()),
                               looksFull(absolute) ? OpenFailure::diskFull : OpenFailure::other);
        // Seen before SQLite opens it, which could drop the -wal of a file it cannot read.
        if (file.size() > 0 && !file.read(sizeof kSqliteMagic).startsWith(QByteArrayView(kSqliteMagic, sizeof kSqliteMagic)))
            throw BoxOpenError(QStringLiteral("box store: %1: file is not a database").arg(filePath), OpenFailure::damaged);
        // On POSIX systems closing any descriptor of a file drops the process's locks on it, so
        // this close comes before SQLite takes its own.
        file.close();
        for (const QString& suffix : kCompanions) makePrivate(filePath + suffix);
        fresh->open(filePath, false);
    } catch (const BoxError& e) {
        fresh->end();
        // A store this call began and could not finish leaves nothing behind.
        if (created) {
            for (const QString& suffix : kCompanions) QFile::remove(filePath + suffix);
        }
        // A BoxOpenError already knows its cause and goes on unchanged, a SqlFailure gets one from
        // its code, and a plain BoxError, such as the refused WAL mode, becomes other.
        if (const auto* open = dynamic_cast<const BoxOpenError*>(&e)) throw *open;
        if (const auto* sql = dynamic_cast<const SqlFailure*>(&e)) throw BoxOpenError(e.text(), classify(sql->code, absolute));
        throw BoxOpenError(e.text(), OpenFailure::other);
    }
    // Must precede the assignment, which would destroy the old Private and leave its connection in
    // Qt's list.
    close();
    d = std::move(fresh);
    directory_ = absolute;
    filePath_ = filePath;
    inMemory_ = false;
}

void BoxStore::openInMemory() {
    auto fresh = std::make_unique<Private>();
    fresh->connectionName = QStringLiteral("mirel-box-%1-%2").arg(quintptr(this), 0, 16).arg(++opened_);
    try {
        fresh->open(QStringLiteral(":memory:"), true);
    } catch (...) {
        fresh->end();
        throw;
    }
    close();
    d = std::move(fresh);
    directory_.clear();
    filePath_.clear();
    inMemory_ = true;
}

QString BoxStore::moveAside(const QString& directory, const QDateTime& now) {
    const QDir dir(QDir(directory).absolutePath());
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target;
    // Tries the plain name, then -2, -3 and so on when the same second was used before; after 1000
    // taken names it gives up before anything is renamed.
    for (int n = 1; target.isEmpty() || QFileInfo::exists(target); ++n) {
        target = dir.filePath(QStringLiteral("boxes-damaged-%1%2.sqlite")
                                  .arg(stamp, n == 1 ? QString() : QStringLiteral("-%1").arg(n)));
        if (n > 1000) return {};
    }
    const QString source = dir.filePath(QString::fromLatin1(kFileName));
    QStringList moved;
    for (const QString& suffix : kCompanions) {
        if (!QFileInfo::exists(source + suffix)) continue;
        if (!QFile::rename(source + suffix, target + suffix)) {
            // When the -wal cannot be renamed, the main file goes back to its old name, so the two
            // stay together.
            for (const QString& back : std::as_const(moved)) QFile::rename(target + back, source + back);
            return {};
        }
        moved << suffix;
    }
    return moved.contains(QString()) ? target : QString();
}

void BoxStore::Private::open(const QString& filePath, bool inMemory) {
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // Set as soon as Qt knows the connection, so that end() removes it even when a later step
    // throws.
    closed = false;
    database.setDatabaseName(filePath);
    if (!database.open()) sqlFailure("open", database.lastError());

    auto run = [&](const char* sql) {
        QSqlQuery q(database);
        if (!q.exec(QString::fromLatin1(sql))) sqlFailure(sql, q.lastError());
        return q;
    };
    run("PRAGMA busy_timeout = 5000");
    if (!inMemory) {
        // SQLite answers with the mode now in force, and with no error when it keeps the old one,
        // so the row is compared.
        QSqlQuery q = run("PRAGMA journal_mode = WAL");
        if (!q.next() || q.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0)
            throw BoxError("box store: the database refused WAL mode");
    }
    // FULL: in WAL mode every commit is synced to disk before it returns.
    run("PRAGMA synchronous = FULL");

    // A new database reports 0 and gets the schema, one at 1 goes straight through, and one at 2
    // is refused.
    QSqlQuery v = run("PRAGMA user_version");
    const int version = v.next() ? v.value(0).toInt() : 0;
    v.finish();
    if (version > kSchemaVersion)
        throw BoxOpenError(QStringLiteral("box store: %1 has schema version %2; this build reads up to %3")
                           .arg(filePath).arg(version).arg(kSchemaVersion), OpenFailure::other);
    if (version < kSchemaVersion) {
        write("create schema", [&] {
            run("CREATE TABLE IF NOT EXISTS box_entries ("
                " box TEXT NOT NULL,"
                " key TEXT NOT NULL,"
                " value BLOB NOT NULL,"
                " PRIMARY KEY (box, key)) WITHOUT ROWID");
            // Commits together with the table. The literal has to stay equal to kSchemaVersion, or
            // later opens would run this block again.
            run("PRAGMA user_version = 1");
        });
    }
}

QString BoxStore::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

Box BoxStore::box(const QString& name) { return Box(*this, name); }

// No row gives nullopt, a stored empty value an empty array; Box::containsKey() relies on that
// difference.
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
        // A second put under the same box and key replaces the row, so count() stays the same.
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
    // Returns before any database work, so an empty list raises no error even on a closed store.
    if (keys.isEmpty()) return;
    d->write("delete", [&] {
        QSqlQuery q = d->prepare("DELETE FROM box_entries WHERE box = ? AND key = ?");
        // A key without a row is no error. A failure at the third key undoes the first two deletes
        // as well.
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
    // All rows are copied out first, so a caller may write to the box while it walks the result.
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
    // Without this test a stored number would come back as an empty string, because toString()
    // does not convert.
    if (!v->isString()) throw BoxError(QStringLiteral("value \"%1\" in box \"%2\" is not text").arg(key, box_.name()));
    return v->toString();
}

}  // namespace mirel::box

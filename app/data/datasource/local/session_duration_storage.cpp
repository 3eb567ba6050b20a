/*
 * Keeps running totals of recorded seconds and translation characters per session, each kind as
 * one JSON object stored as text under its own key of a shared box. A save reads the whole object,
 * adds the amount to the session's entry and writes the object back, dropping the previous
 * session's entries when a new session starts. initialize() must succeed first, on a box store
 * that is already open, because reads and writes go through box(). Saves report an error and throw
 * it on, while the getters report it and answer 0.
 */
#include "data/datasource/local/session_duration_storage.h"

#include "data/datasource/local/storage_support.h"
#include "ground/wire/json.h"

#include <cmath>

namespace mirel {

namespace {

QString keyText(const char* key) { return QString::fromLatin1(key); }

// The map under `key`; absent gives an empty map, one that does not decode throws.
Json readMap(box::ValueBox& durations, const char* key) {
    // A missing entry is the normal state before the first save and becomes an empty object. Text
    // that parses to something else, such as an array, throws, so each caller decides whether
    // damage counts as empty or as an error.
    const auto text = durations.getText(keyText(key));  // not initialised: throws
    if (!text) return Json::object();
    Json j = wire::parseJson(text->toUtf8());
    if (!j.is_object()) throw box::BoxError(QStringLiteral("\"%1\" is not a JSON object").arg(keyText(key)));
    return j;
}

// Used by the save paths: a damaged map is reported and counted as empty, so the save that follows
// replaces it and counting goes on. The StorageNotInitialized handler has to stand before the
// std::exception one, which would otherwise catch it too and hide the missing initialize().
Json readMapOrEmpty(SessionDurationStorage& storage, const char* key) {
    try {
        return readMap(storage.box(), key);
    } catch (const StorageNotInitialized&) {
        throw;
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error decoding session %1: ").arg(keyText(key)), e);
        return Json::object();
    }
}

qint64 totalIn(const Json& map, const QString& sessionId) {
    const auto it = map.find(sessionId.toStdString());
    if (it == map.end() || !it->is_number()) return 0;
    if (it->is_number_integer()) return it->get<qint64>();
    // The limit lies just below the largest qint64, about 9.22e18, so the cast stays defined. 12.9
    // gives 12, and 1e19 gives 0.
    const double d = it->get<double>();
    // A total from an older writer may be a double; anything not finite or out of range counts 0.
    return std::isfinite(d) && std::abs(d) < 9.0e18 ? qint64(d) : 0;
}

// The amount is added to the stored total rather than replacing it: with 40 stored, an amount of 5
// writes 45. An id without an entry starts from 0. The map is taken by value, so callers can move
// theirs in.
void addTo(box::ValueBox& durations, const char* key, Json map, const QString& sessionId, qint64 amount) {
    const std::string id = sessionId.toStdString();
    map[id] = totalIn(map, sessionId) + amount;
    durations.put(keyText(key), QCborValue(QString::fromStdString(map.dump())));
}

}  // namespace

void SessionDurationStorage::initialize() {
    try {
        if (store_.isClosed()) throw box::BoxError("the box store is not initialized (initialize the upload queue storage first)");
        box_.emplace(store_.box(QString::fromLatin1(kBoxName)));
        qDebug().noquote() << QStringLiteral("✅ Session duration storage initialized");
    } catch (const std::exception& e) {
        // Dropping the box makes isInitialized-style checks and box() see a failed start, even if
        // an earlier initialize() had succeeded.
        box_.reset();
        reportStorageError(QStringLiteral("❌ Error initializing session duration storage: "), e);
        throw;
    }
}

box::ValueBox& SessionDurationStorage::box() {
    if (!box_) throw StorageNotInitialized("Session duration storage not initialized. Call initialize() first.");
    return *box_;
}

void SessionDurationStorage::saveDuration(const QString& sessionId, qint64 seconds) {
    try {
        Json map = readMapOrEmpty(*this, kDurationsKey);
        // A non-empty map without this id belongs to an earlier session and is discarded. With
        // {"a": 40} stored, saving 5 for "b" writes {"b": 5}, while saving 5 for "a" writes {"a":
        // 45}.
        if (!map.empty() && !map.contains(sessionId.toStdString())) map = Json::object();
        addTo(box(), kDurationsKey, std::move(map), sessionId, seconds);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error saving duration of session %1: ").arg(sessionId), e);
        throw;
    }
}

void SessionDurationStorage::saveTranslationCharacters(const QString& sessionId, qint64 characters) {
    try {
        Json map = readMapOrEmpty(*this, kTranslationCharactersKey);
        try {
            // Whether a new session has begun is judged by the durations map, not by the character
            // map itself. With durations {"a": 40}, characters saved for "b" start from an empty
            // map; with no durations stored, the character map is kept as read.
            const Json durations = readMap(box(), kDurationsKey);
            if (!durations.empty() && !durations.contains(sessionId.toStdString())) map = Json::object();
        } catch (const StorageNotInitialized&) {
            throw;
        } catch (const std::exception& e) {
            // Unreadable durations do not stop the save: the error is reported and the characters
            // are added to the map as it was read.
            reportStorageError(QStringLiteral("❌ Error reading session durations: "), e);
        }
        addTo(box(), kTranslationCharactersKey, std::move(map), sessionId, characters);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error saving translation characters of session %1: ").arg(sessionId), e);
        throw;
    }
}

qint64 SessionDurationStorage::getSessionDuration(const QString& sessionId) {
    try {
        // Reads through readMap, not readMapOrEmpty, so a damaged map lands in the handler below
        // and is reported with the session id.
        return totalIn(readMap(box(), kDurationsKey), sessionId);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error reading duration of session %1: ").arg(sessionId), e);
        return 0;
    }
}

qint64 SessionDurationStorage::getSessionTranslationCharacters(const QString& sessionId) {
    try {
        return totalIn(readMap(box(), kTranslationCharactersKey), sessionId);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error reading translation characters of session %1: ").arg(sessionId), e);
        return 0;
    }
}

void SessionDurationStorage::clearAll() {
    try {
        // Both maps live in this one box, so durations and character counts go together.
        box().raw().clear();
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error clearing session durations: "), e);
    }
}

}  // namespace mirel

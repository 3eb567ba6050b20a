/*
 * Keeps the live captions and the notes of each recording session together in one JSON object,
 * stored as text under the session id. Saving either part reads the object, replaces that part and
 * writes the object back, so the other part survives. The box is opened by initialize(), which
 * needs the shared box store to exist, and is released by close(). Saves throw their errors on;
 * getters report them and answer with an empty value.
 */
#include "data/datasource/local/voice_note_data_storage.h"

#include "data/datasource/local/storage_support.h"

#include <optional>

namespace mirel {

namespace {

// Shared by all the methods below: filled by initialize(), emptied by close() or by a failed
// initialize().
std::optional<box::ValueBox> voiceNoteBox;

// The session's stored object; no entry or one that does not decode gives an empty object.
Json readSessionObject(const QString& sessionId) {
    const auto text = VoiceNoteDataStorage::box().getText(sessionId);  // not initialised: throws
    if (!text) return Json::object();
    // Only the decoding is guarded. An error from the box itself, or a missing initialize(),
    // passes on to the caller, while damaged text is reported and treated as empty. The next save
    // for that session then replaces the damaged text.
    try {
        Json j = wire::parseJson(text->toUtf8());
        if (j.is_object()) return j;
        qWarning().noquote() << QStringLiteral("❌ Voice note data of session %1 is not an object").arg(sessionId);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error decoding voice note data of session %1: ").arg(sessionId), e);
    }
    return Json::object();
}

// Overwrites the session's whole entry, so callers must start from readSessionObject or they would
// lose the part they do not change.
void writeSessionObject(const QString& sessionId, const Json& object) {
    VoiceNoteDataStorage::box().put(sessionId, QCborValue(QString::fromStdString(object.dump())));
}

}  // namespace

void VoiceNoteDataStorage::initialize() {
    try {
        auto store = box::BoxStore::shared();
        // A null pointer means that no shared store is there yet, which is why the upload queue
        // storage has to be initialised before this one.
        if (!store) throw box::BoxError("the box store is not initialized (initialize the upload queue storage first)");
        voiceNoteBox.emplace(store->box(QString::fromLatin1(kBoxName)));
        qDebug().noquote() << QStringLiteral("✅ Voice note data storage initialized (%1 sessions)").arg(voiceNoteBox->raw().count());
    } catch (const std::exception& e) {
        // Without this, a failed second initialize() could leave the earlier box in use.
        voiceNoteBox.reset();
        reportStorageError(QStringLiteral("❌ Error initializing voice note data storage: "), e);
        throw;
    }
}

bool VoiceNoteDataStorage::isInitialized() { return voiceNoteBox.has_value(); }

box::ValueBox& VoiceNoteDataStorage::box() {
    if (!voiceNoteBox) throw StorageNotInitialized("Voice note data storage not initialized. Call initialize() first.");
    return *voiceNoteBox;
}

void VoiceNoteDataStorage::close() { voiceNoteBox.reset(); }

QList<OpenAiTextModel> VoiceNoteDataStorage::getTranscripts(const QString& sessionId) {
    try {
        const Json object = readSessionObject(sessionId);
        const wire::JsonReader r(object);
        // An object holding only notes is an ordinary case here, since saveNotes can be the first
        // to create the entry.
        return r.objects("transcripts", &OpenAiTextModel::read);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error reading transcripts of session %1: ").arg(sessionId), e);
        return {};
    }
}

void VoiceNoteDataStorage::saveTranscripts(const QString& sessionId, const QList<OpenAiTextModel>& items) {
    try {
        Json object = readSessionObject(sessionId);
        // The list is rebuilt from `items`, not appended to, so callers pass the full set of
        // captions. An empty list stores an empty array and thereby clears the earlier captions.
        Json list = Json::array();
        for (const auto& item : items) list.push_back(item.toJson());
        object["transcripts"] = std::move(list);
        writeSessionObject(sessionId, object);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error saving transcripts of session %1: ").arg(sessionId), e);
        throw;
    }
}

QString VoiceNoteDataStorage::getNotes(const QString& sessionId) {
    try {
        const Json object = readSessionObject(sessionId);
        // The fallback is an empty but not null QString, the same value the error path returns, so
        // callers cannot tell missing notes from a failed read.
        return wire::JsonReader(object).text("notes", QString(""));
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error reading notes of session %1: ").arg(sessionId), e);
        return QString("");
    }
}

void VoiceNoteDataStorage::saveNotes(const QString& sessionId, const QString& notes) {
    try {
        Json object = readSessionObject(sessionId);
        // Sets this one key in the object just read, which leaves "transcripts" as stored. An
        // empty text is saved as such and does not remove the key.
        object["notes"] = notes.toStdString();
        writeSessionObject(sessionId, object);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error saving notes of session %1: ").arg(sessionId), e);
        throw;
    }
}

void VoiceNoteDataStorage::deleteSessionData(const QString& sessionId) {
    try {
        // Captions and notes share the entry, so both disappear with this one removal.
        box().raw().remove(sessionId);
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error deleting voice note data of session %1: ").arg(sessionId), e);
    }
}

void VoiceNoteDataStorage::clearAll() {
    try {
        box().raw().clear();
    } catch (const std::exception& e) {
        reportStorageError(QStringLiteral("❌ Error clearing voice note data: "), e);
    }
}

}  // namespace mirel

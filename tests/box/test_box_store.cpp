// The SQLite box store and the four recording store facades.

#include "core/utils/iso_date_time.h"
#include "data/datasource/local/box/box_store.h"
#include "data/datasource/local/recording_record_adapters.h"
#include "data/datasource/local/session_duration_storage.h"
#include "data/datasource/local/session_metadata_storage.h"
#include "data/datasource/local/storage_support.h"
#include "data/datasource/local/upload_queue_storage.h"
#include "data/datasource/local/voice_note_data_storage.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace mirel;

namespace {

QDateTime at(const char* iso) { return *parseIsoDateTime(QString::fromLatin1(iso)); }

SessionMetadata session(const char* id, const char* createdAt, bool ended = false) {
    return SessionMetadata(QString::fromLatin1(id), QStringLiteral("Voice note"), at(createdAt), 0, ended, false);
}

ChunkMetadata chunk(const char* id, const char* sessionId) {
    return ChunkMetadata(QString::fromLatin1(id), QString::fromLatin1(sessionId), QStringLiteral("/c.pcm"), 10,
                         at("2025-03-05T14:30:00Z"));
}

void closeStores() {
    UploadQueueStorage::close();
    SessionMetadataStorage::close();
    VoiceNoteDataStorage::close();
    SessionDurationStorage::close();
    box::BoxStore::closeShared();
}

void openStores(const QString& dir) {
    UploadQueueStorage::initialize(dir);
    SessionMetadataStorage::initialize();
    VoiceNoteDataStorage::initialize();
    SessionDurationStorage::initialize();
}

}  // namespace

class TestBoxStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup() { closeStores(); }

    // ---- the store

    void keysSortedAndBoxesSeparate() {
        auto store = box::BoxStore::open(dir->path());
        box::Box a = store->box("a");
        box::Box b = store->box("b");
        const QStringList keys{"b", "ä", "A", "10", "9", "x'); DROP TABLE box_entries;--"};
        for (const QString& k : keys) a.put(k, k.toUtf8());
        b.put("A", "other box");
        a.put("A", "replaced");
        QCOMPARE(a.keys(), (QStringList{"10", "9", "A", "b", "x'); DROP TABLE box_entries;--", "ä"}));
        QCOMPARE(*a.get("A"), QByteArray("replaced"));
        QCOMPARE(*b.get("A"), QByteArray("other box"));
        QCOMPARE(*a.get(keys.last()), keys.last().toUtf8());

        a.put("empty", QByteArray());
        QCOMPARE(a.get("empty"), std::optional<QByteArray>(QByteArray("")));
        a.removeMany({"10", "9", "missing"});
        a.remove("empty");
        QCOMPARE(a.count(), 4);
        a.clear();
        QCOMPARE(a.count(), 0);
        QCOMPARE(b.count(), 1);
        QVERIFY(QFile::exists(store->filePath() + "-wal"));  // write-ahead log in use
    }

    void newerSchemaIsRefused() {
        box::BoxStore::open(dir->path())->box("a").put("k", "v");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "schema-bump");
            db.setDatabaseName(QDir(dir->path()).filePath(box::BoxStore::kFileName));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("PRAGMA user_version = 2"));
            db.close();
        }
        QSqlDatabase::removeDatabase("schema-bump");
        try {
            box::BoxStore::open(dir->path());
            QFAIL("a store of a newer schema was opened");
        } catch (const box::BoxError& e) {
            QVERIFY2(e.text().contains("schema version 2"), qPrintable(e.text()));
        }
    }

    void valueBoxRejectsNonCbor() {
        auto store = box::BoxStore::open(dir->path());
        box::ValueBox values(store->box("v"));
        values.put("t", QCborValue(QStringLiteral("text")));
        QCOMPARE(*values.getText("t"), u"text"_qs);
        store->box("v").put("bad", QByteArray("\xff", 1));
        QVERIFY_THROWS_EXCEPTION(box::BoxError, values.get("bad"));
        values.put("n", QCborValue(5));
        QVERIFY_THROWS_EXCEPTION(box::BoxError, values.getText("n"));
    }

    // ---- facades

    void useBeforeInitializeNamesTheStore_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("message");
        QTest::newRow("session metadata") << 0 << "Session metadata storage not initialized. Call initialize() first.";
        QTest::newRow("upload queue") << 1 << "Upload queue storage not initialized. Call initialize() first.";
        QTest::newRow("voice note data") << 2 << "Voice note data storage not initialized. Call initialize() first.";
        QTest::newRow("session durations") << 3 << "Session duration storage not initialized. Call initialize() first.";
    }
    void useBeforeInitializeNamesTheStore() {
        QFETCH(int, op);
        QFETCH(QString, message);
        const std::function<void()> writes[] = {
            [] { SessionMetadataStorage::saveSession(session("s", "2025-03-05T14:30:00Z")); },
            [] { UploadQueueStorage::box(); },
            [] { VoiceNoteDataStorage::saveNotes("s", "n"); },
            [] { SessionDurationStorage::saveDuration("s", 1); },
        };
        if (op != 1) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("❌"));  // writes report, then throw
        try {
            writes[op]();
            QFAIL("no error");
        } catch (const StorageNotInitialized& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    void readsBeforeInitializeGiveNothing() {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not initialized"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not initialized"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not initialized"));
        QVERIFY(!SessionMetadataStorage::getActiveSession());
        QVERIFY(UploadQueueStorage::getChunksForSession("s").isEmpty());
        QCOMPARE(SessionDurationStorage::getSessionDuration("s"), 0);
    }

    void otherStoresNeedTheBoxStore() {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error initializing session metadata storage: the box store is not initialized"));
        QVERIFY_THROWS_EXCEPTION(box::BoxError, SessionMetadataStorage::initialize());
        QVERIFY(!SessionMetadataStorage::isInitialized());
    }

    void activeSessionIsTheNewestUnfinished() {
        openStores(dir->path());
        SessionMetadata acked = session("c-newest-acked", "2025-03-05T16:00:00Z");
        acked.endEventAckReceived = true;  // plays no part
        SessionMetadataStorage::saveSession(session("a-older", "2025-03-05T14:00:00Z"));
        SessionMetadataStorage::saveSession(session("b-ended", "2025-03-05T17:00:00Z", true));
        SessionMetadataStorage::saveSession(acked);
        QCOMPARE(SessionMetadataStorage::getActiveSession()->sessionId, u"c-newest-acked"_qs);

        SessionMetadataStorage::markEndEventSent("c-newest-acked");
        QCOMPARE(SessionMetadataStorage::getActiveSession()->sessionId, u"a-older"_qs);
        SessionMetadataStorage::removeSession("a-older");
        QVERIFY(!SessionMetadataStorage::getActiveSession());
    }

    void updatesAreStoredAndSurviveReopening() {
        openStores(dir->path());
        SessionMetadataStorage::saveSession(session("s1", "2025-03-05T14:00:00Z"));
        SessionMetadataStorage::updateElapsedSeconds("s1", 95);
        SessionMetadataStorage::updateEndTime("s1", at("2025-03-05T14:01:35.250"));
        SessionMetadataStorage::updateElapsedSeconds("unknown", 5);  // nothing happens
        SessionMetadataStorage::markEndEventSent("unknown");

        closeStores();
        openStores(dir->path());
        QCOMPARE(SessionMetadataStorage::box().raw().keys(), QStringList{"s1"});
        const SessionMetadata s = *SessionMetadataStorage::getSession("s1");
        QCOMPARE(s.elapsedSeconds, 95);
        QCOMPARE(*s.endTime, at("2025-03-05T14:01:35.250"));
        QCOMPARE(s.endTime->timeSpec(), Qt::LocalTime);
        QVERIFY(!s.endEventSent);
        SessionMetadataStorage::clearAll();
        QVERIFY(!SessionMetadataStorage::getSession("s1"));
    }

    void unreadableRecordsAreSkippedWithAnError() {
        openStores(dir->path());
        auto& queue = UploadQueueStorage::box();
        queue.put("c1", chunk("c1", "s1"));
        ChunkMetadata bad = chunk("c2", "s1");
        QByteArray badBytes = box::AdapterRegistry::shared().encode(bad);
        badBytes.replace(badBytes.size() - 8, 8, QByteArray::fromHex("0000000000002240"));  // status 9.0
        queue.raw().put("c2", badBytes);
        queue.raw().put("c3", QByteArray::fromHex("2007"));  // truncated

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"c2\" in box \"upload_queue\": .*index 9"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"c3\" in box \"upload_queue\""));
        const auto chunks = UploadQueueStorage::getChunksForSession("s1");
        QCOMPARE(chunks.size(), 1);
        QCOMPARE(chunks[0].chunkId, u"c1"_qs);

        SessionMetadataStorage::saveSession(session("good", "2025-03-05T14:00:00Z"));
        SessionMetadataStorage::box().raw().put("broken", QByteArray::fromHex("2109"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"broken\" in box \"session_metadata\""));
        QCOMPARE(SessionMetadataStorage::getActiveSession()->sessionId, u"good"_qs);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"broken\" in box \"session_metadata\""));
        QVERIFY(!SessionMetadataStorage::getSession("broken"));
    }

    void uploadQueueRemovesOneSession() {
        openStores(dir->path());
        auto& queue = UploadQueueStorage::box();
        queue.put("c1", chunk("c1", "s1"));
        queue.put("c2", chunk("c2", "s2"));
        queue.put("c3", chunk("c3", "s1"));
        QCOMPARE(UploadQueueStorage::getChunksForSession("s1").size(), 2);
        UploadQueueStorage::removeChunksForSession("s1");
        QCOMPARE(queue.raw().keys(), QStringList{"c2"});
        UploadQueueStorage::clearAll();
        QCOMPARE(queue.raw().count(), 0);
    }

    void voiceNoteDataKeepsTranscriptsAndNotes() {
        openStores(dir->path());
        QCOMPARE(VoiceNoteDataStorage::getNotes("s1"), u""_qs);
        VoiceNoteDataStorage::saveNotes("s1", "first notes");
        QCOMPARE(*VoiceNoteDataStorage::box().getText("s1"), uR"({"notes":"first notes"})"_qs);

        OpenAiTextModel item{"i1", "hello", "hallo", "00:05", std::nullopt};
        VoiceNoteDataStorage::saveTranscripts("s1", {item, item.copyWith("bye", "tschüss", "00:09", "t9")});
        QCOMPARE(VoiceNoteDataStorage::getNotes("s1"), u"first notes"_qs);
        const auto items = VoiceNoteDataStorage::getTranscripts("s1");
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0], item);
        QCOMPARE(items[1].timestamp, u"t9"_qs);

        // Items written by an older build without some keys read with "".
        VoiceNoteDataStorage::box().put("s2", QCborValue(QStringLiteral(R"({"transcripts":[{"itemId":"x"}]})")));
        QCOMPARE(VoiceNoteDataStorage::getTranscripts("s2").value(0).actualText, u""_qs);

        VoiceNoteDataStorage::box().put("s3", QCborValue(QStringLiteral("not json")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error decoding voice note data of session s3"));
        QVERIFY(VoiceNoteDataStorage::getTranscripts("s3").isEmpty());

        VoiceNoteDataStorage::deleteSessionData("s1");
        QVERIFY(VoiceNoteDataStorage::getTranscripts("s1").isEmpty());
        VoiceNoteDataStorage::clearAll();
        QCOMPARE(VoiceNoteDataStorage::box().raw().count(), 0);
    }

    void durationMapsKeepOnlyTheCurrentSession() {
        openStores(dir->path());
        SessionDurationStorage::saveDuration("A", 30);
        SessionDurationStorage::saveDuration("A", 12);
        SessionDurationStorage::saveTranslationCharacters("A", 100);
        QCOMPARE(SessionDurationStorage::getSessionDuration("A"), 42);
        QCOMPARE(SessionDurationStorage::getSessionTranslationCharacters("A"), 100);

        // Counting B's translation while "durations" still holds only A starts a fresh map.
        SessionDurationStorage::saveTranslationCharacters("B", 7);
        QCOMPARE(*SessionDurationStorage::box().getText("translation_characters"), uR"({"B":7})"_qs);
        SessionDurationStorage::saveDuration("B", 5);
        QCOMPARE(*SessionDurationStorage::box().getText("durations"), uR"({"B":5})"_qs);
        QCOMPARE(SessionDurationStorage::getSessionDuration("A"), 0);

        SessionDurationStorage::box().put("durations", QCborValue(QStringLiteral("{broken")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error decoding session durations"));
        SessionDurationStorage::saveDuration("B", 1);
        QCOMPARE(SessionDurationStorage::getSessionDuration("B"), 1);
        SessionDurationStorage::clearAll();
        QCOMPARE(SessionDurationStorage::box().raw().count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBoxStore)
#include "test_box_store.moc"

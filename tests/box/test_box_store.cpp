// The SQLite box store and the four recording store facades.

#include "data/datasource/local/box/box_store.h"
#include "data/datasource/local/recording_record_adapters.h"
#include "data/datasource/local/recording_stores.h"
#include "data/datasource/local/storage_support.h"
#include "ground/utils/iso_date_time.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace mirel;

namespace {

// Exercises the box store directly first, covering keys, schema version and change of directory,
// and then the four facades on top of it. Most facade tests call openStores(), write through a
// facade or its raw box, and read back through the facade's getters. Damage is planted through the
// raw boxes, and expected warnings are announced to QTest before the call that logs them. Each
// test has its own temporary directory and its own RecordingStores, so nothing carries over
// between tests.
QDateTime at(const char* iso) { return *parseIsoDateTime(QString::fromLatin1(iso)); }

// The last parameter sets the flag for a sent end event; it does not set an end time. The
// acknowledgement flag starts as false.
SessionMetadata session(const char* id, const char* createdAt, bool ended = false) {
    return SessionMetadata(QString::fromLatin1(id), QStringLiteral("Voice note"), at(createdAt), 0, ended, false);
}

// The path, size and time are the same for all chunks, as these tests tell them apart by chunk id
// and session id alone.
ChunkMetadata chunk(const char* id, const char* sessionId) {
    return ChunkMetadata(QString::fromLatin1(id), QString::fromLatin1(sessionId), QStringLiteral("/c.pcm"), 10,
                         at("2025-03-05T14:30:00Z"));
}

}  // namespace

class TestBoxStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingStores> stores;  // fresh for each test, as an engine would have them

    // Goes through the stores pointer on each call, so the accessors must not be used before
    // init() has created it.
    UploadQueueStorage& queue() { return stores->uploadQueue(); }
    SessionMetadataStorage& sessions() { return stores->sessionMetadata(); }
    VoiceNoteDataStorage& voiceNotes() { return stores->voiceNoteData(); }
    SessionDurationStorage& durations() { return stores->sessionDurations(); }

    // The queue comes first because it opens the box store in the given directory. The other three
    // take no path and fail while that store is not initialized.
    void openStores(const QString& path) {
        queue().initialize(path);
        sessions().initialize();
        voiceNotes().initialize();
        durations().initialize();
    }

private slots:
    // QTest calls this before each test function and each data row. Assigning a new directory
    // object also deletes the previous directory.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        stores = std::make_unique<RecordingStores>();
    }
    // Runs after each test, also a failed one. The stores are destroyed while their directory
    // still exists, because the directory is only replaced in the next init().
    void cleanup() { stores.reset(); }

    // ---- the store

    void keysSortedAndBoxesSeparate() {
        auto store = box::BoxStore::open(dir->path());
        box::Box a = store->box("a");
        box::Box b = store->box("b");
        // The keys mix digits, letter case, a non-ASCII letter and SQL text. The last must be
        // stored as plain data and not take effect as a statement.
        const QStringList keys{"b", "ä", "A", "10", "9", "x'); DROP TABLE box_entries;--"};
        for (const QString& k : keys) a.put(k, k.toUtf8());
        b.put("A", "other box");
        a.put("A", "replaced");
        // The order is by UTF-8 bytes, not by language or number: "10" comes before "9", upper
        // case before lower case, and "ä" last as it starts with byte c3.
        QCOMPARE(a.keys(), (QStringList{"10", "9", "A", "b", "x'); DROP TABLE box_entries;--", "ä"}));
        QCOMPARE(*a.get("A"), QByteArray("replaced"));
        QCOMPARE(*b.get("A"), QByteArray("other box"));
        QCOMPARE(*a.get(keys.last()), keys.last().toUtf8());

        a.put("empty", QByteArray());
        // An empty value is still an entry: the result is a set optional holding no bytes, not an
        // absent one.
        QCOMPARE(a.get("empty"), std::optional<QByteArray>(QByteArray("")));
        a.removeMany({"10", "9", "missing"});
        a.remove("empty");
        // Six keys plus "empty" make seven; removing "10", "9" and "empty" leaves four. The
        // unknown key in the list is ignored.
        QCOMPARE(a.count(), 4);
        a.clear();
        QCOMPARE(a.count(), 0);
        QCOMPARE(b.count(), 1);
        QVERIFY(QFile::exists(store->filePath() + "-wal"));  // write-ahead log in use
    }

    void newerSchemaIsRefused() {
        box::BoxStore::open(dir->path())->box("a").put("k", "v");
        {
            // The inner block makes sure that the query and the database handle are gone before
            // removeDatabase(), which must not be called while the connection is in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "schema-bump");
            db.setDatabaseName(QDir(dir->path()).filePath(box::BoxStore::kFileName));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Raises the version number in the file by one statement, with the tables left as they
            // are, so the number alone must cause the refusal.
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
        // The byte ff is the CBOR stop code, which is not a value on its own. It is written
        // through the plain box because ValueBox would encode what it is given.
        store->box("v").put("bad", QByteArray("\xff", 1));
        QVERIFY_THROWS_EXCEPTION(box::BoxError, values.get("bad"));
        // The integer is valid CBOR, so it is getText() that must refuse it for being the wrong
        // kind.
        values.put("n", QCborValue(5));
        QVERIFY_THROWS_EXCEPTION(box::BoxError, values.getText("n"));
    }

    void initializeReopensOnlyInAnotherDirectory() {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        box::BoxStore store;
        QVERIFY(store.isClosed());
        // A box can be obtained from a closed store; the error comes when it is used.
        QVERIFY_THROWS_EXCEPTION(box::BoxError, store.box("a").get("k"));  // not opened yet

        store.initialize(dir->path());
        store.box("a").put("k", "first");
        store.initialize(dir->path() + "/.");  // the same directory: the connection stays
        QCOMPARE(*store.box("a").get("k"), QByteArray("first"));

        store.initialize(other.path());
        QCOMPARE(store.directory(), QDir(other.path()).absolutePath());
        // The key was written to the first directory, so its absence shows that the store now
        // reads from the other one.
        QVERIFY(!store.box("a").get("k"));

        // A directory that cannot be opened leaves the store where it was.
        box::BoxStore::open(dir->path());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "schema-bump-2");
            // The store now works in the other directory, so the version can be raised in the
            // first one from a separate connection.
            db.setDatabaseName(QDir(dir->path()).filePath(box::BoxStore::kFileName));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("PRAGMA user_version = 2"));
            db.close();
        }
        QSqlDatabase::removeDatabase("schema-bump-2");
        store.box("a").put("k", "second");
        QVERIFY_THROWS_EXCEPTION(box::BoxError, store.initialize(dir->path()));
        QCOMPARE(store.directory(), QDir(other.path()).absolutePath());
        // The path alone could be kept while the connection is lost, so a value written before the
        // failed call is read back as well.
        QCOMPARE(*store.box("a").get("k"), QByteArray("second"));
    }

    // ---- facades

    void useBeforeInitializeNamesTheStore_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("message");
        // The number is the index into the array of calls in the test below, so both lists must
        // stay in the same order.
        QTest::newRow("session metadata") << 0 << "Session metadata storage not initialized. Call initialize() first.";
        QTest::newRow("upload queue") << 1 << "Upload queue storage not initialized. Call initialize() first.";
        QTest::newRow("voice note data") << 2 << "Voice note data storage not initialized. Call initialize() first.";
        QTest::newRow("session durations") << 3 << "Session duration storage not initialized. Call initialize() first.";
    }
    void useBeforeInitializeNamesTheStore() {
        QFETCH(int, op);
        QFETCH(QString, message);
        const std::function<void()> writes[] = {
            [this] { sessions().saveSession(session("s", "2025-03-05T14:30:00Z")); },
            [this] { queue().box(); },
            [this] { voiceNotes().saveNotes("s", "n"); },
            [this] { durations().saveDuration("s", 1); },
        };
        // Asking the queue for its box throws without a log entry, so no message is expected for
        // index 1. An announced message that never arrives would fail the test.
        if (op != 1) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("❌"));  // writes report, then throw
        try {
            writes[op]();
            QFAIL("no error");
        } catch (const StorageNotInitialized& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    void readsBeforeInitializeGiveNothing() {
        // One announcement absorbs one message, and each of the three reads below logs once.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not initialized"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not initialized"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not initialized"));
        QVERIFY(!sessions().getActiveSession());
        QVERIFY(queue().getChunksForSession("s").isEmpty());
        QCOMPARE(durations().getSessionDuration("s"), 0);
    }

    void otherStoresNeedTheBoxStore() {
        // The failure is both logged and thrown, and the facade must not count as initialized
        // afterwards.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error initializing session metadata storage: the box store is not initialized"));
        QVERIFY_THROWS_EXCEPTION(box::BoxError, sessions().initialize());
        QVERIFY(!sessions().isInitialized());
    }

    void activeSessionIsTheNewestUnfinished() {
        openStores(dir->path());
        // The session from 17:00 is the newest but has its end event sent, so the one from 16:00
        // is the active one. It carries an acknowledgement to show that this flag is not looked
        // at.
        SessionMetadata acked = session("c-newest-acked", "2025-03-05T16:00:00Z");
        acked.endEventAckReceived = true;  // plays no part
        sessions().saveSession(session("a-older", "2025-03-05T14:00:00Z"));
        sessions().saveSession(session("b-ended", "2025-03-05T17:00:00Z", true));
        sessions().saveSession(acked);
        QCOMPARE(sessions().getActiveSession()->sessionId, u"c-newest-acked"_qs);

        sessions().markEndEventSent("c-newest-acked");
        // Marking the end event sent takes the newest session out of the choice, and the one from
        // 14:00 follows. Once that is removed, there is none left.
        QCOMPARE(sessions().getActiveSession()->sessionId, u"a-older"_qs);
        sessions().removeSession("a-older");
        QVERIFY(!sessions().getActiveSession());
    }

    void updatesAreStoredAndSurviveReopening() {
        openStores(dir->path());
        sessions().saveSession(session("s1", "2025-03-05T14:00:00Z"));
        sessions().updateElapsedSeconds("s1", 95);
        sessions().updateEndTime("s1", at("2025-03-05T14:01:35.250"));
        // An update for an id that is not stored must not create a record; the key list checked
        // after reopening holds just "s1".
        sessions().updateElapsedSeconds("unknown", 5);  // nothing happens
        sessions().markEndEventSent("unknown");
        sessions().markEndEventAckReceived("s1");
        sessions().markEndEventAckReceived("unknown");

        // Closing and opening again makes the following checks read from the file, not from
        // objects in memory.
        stores->close();
        openStores(dir->path());
        QCOMPARE(sessions().box().raw().keys(), QStringList{"s1"});
        const SessionMetadata s = *sessions().getSession("s1");
        QCOMPARE(s.elapsedSeconds, 95);
        QCOMPARE(*s.endTime, at("2025-03-05T14:01:35.250"));
        QCOMPARE(s.endTime->timeSpec(), Qt::LocalTime);
        // Storing an end time and an acknowledgement leaves this flag alone; it is set by its own
        // call.
        QVERIFY(!s.endEventSent);
        QVERIFY(s.endEventAckReceived);
        sessions().clearAll();
        QVERIFY(!sessions().getSession("s1"));
    }

    void unreadableRecordsAreSkippedWithAnError() {
        openStores(dir->path());
        auto& queueBox = queue().box();
        queueBox.put("c1", chunk("c1", "s1"));
        ChunkMetadata bad = chunk("c2", "s1");
        QByteArray badBytes = stores->boxStore().adapters().encode(bad);
        // Status is the last field of a chunk, so its double fills the final eight bytes.
        // Everything before it stays valid.
        badBytes.replace(badBytes.size() - 8, 8, QByteArray::fromHex("0000000000002240"));  // status 9.0
        queueBox.raw().put("c2", badBytes);
        // Just the record tag and a count of seven fields, with no field after them.
        queueBox.raw().put("c3", QByteArray::fromHex("2007"));  // truncated

        // The warning names the key and the box, so a damaged record can be found. Both bad
        // entries are reported, and the readable chunk is still returned.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"c2\" in box \"upload_queue\": .*index 9"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"c3\" in box \"upload_queue\""));
        const auto chunks = queue().getChunksForSession("s1");
        QCOMPARE(chunks.size(), 1);
        QCOMPARE(chunks[0].chunkId, u"c1"_qs);

        sessions().saveSession(session("good", "2025-03-05T14:00:00Z"));
        sessions().box().raw().put("broken", QByteArray::fromHex("2109"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"broken\" in box \"session_metadata\""));
        QCOMPARE(sessions().getActiveSession()->sessionId, u"good"_qs);
        // The same message is expected a second time because reading the record directly reports
        // it again. The caller then gets no session instead of an exception.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"broken\" in box \"session_metadata\""));
        QVERIFY(!sessions().getSession("broken"));
    }

    void uploadQueueRemovesOneSession() {
        openStores(dir->path());
        auto& queueBox = queue().box();
        queueBox.put("c1", chunk("c1", "s1"));
        queueBox.put("c2", chunk("c2", "s2"));
        queueBox.put("c3", chunk("c3", "s1"));
        QCOMPARE(queue().getChunksForSession("s1").size(), 2);
        // Removes c1 and c3 by the session id inside the records; the key of a chunk does not
        // contain its session.
        queue().removeChunksForSession("s1");
        QCOMPARE(queueBox.raw().keys(), QStringList{"c2"});
        queue().clearAll();
        QCOMPARE(queueBox.raw().count(), 0);
    }

    void voiceNoteDataKeepsTranscriptsAndNotes() {
        openStores(dir->path());
        QCOMPARE(voiceNotes().getNotes("s1"), u""_qs);
        voiceNotes().saveNotes("s1", "first notes");
        // Each session has one entry with a JSON text in it. Before any transcripts are saved, the
        // object has no key for them.
        QCOMPARE(*voiceNotes().box().getText("s1"), uR"({"notes":"first notes"})"_qs);

        OpenAiTextModel item{"i1", "hello", "hallo", "00:05", std::nullopt};
        // Notes and transcripts share that entry, so saving one must read the old object and keep
        // the other part. The next check makes sure of this for the notes.
        voiceNotes().saveTranscripts("s1", {item, item.copyWith("bye", "tschüss", "00:09", "t9")});
        QCOMPARE(voiceNotes().getNotes("s1"), u"first notes"_qs);
        const auto items = voiceNotes().getTranscripts("s1");
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0], item);
        QCOMPARE(items[1].timestamp, u"t9"_qs);

        // Items written by an older build without some keys read with "".
        voiceNotes().box().put("s2", QCborValue(QStringLiteral(R"({"transcripts":[{"itemId":"x"}]})")));
        QCOMPARE(voiceNotes().getTranscripts("s2").value(0).actualText, u""_qs);

        voiceNotes().box().put("s3", QCborValue(QStringLiteral("not json")));
        // A text that is not JSON is logged with its session id and read as an empty list, so one
        // damaged entry does not stop the caller.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error decoding voice note data of session s3"));
        QVERIFY(voiceNotes().getTranscripts("s3").isEmpty());

        voiceNotes().deleteSessionData("s1");
        QVERIFY(voiceNotes().getTranscripts("s1").isEmpty());
        voiceNotes().clearAll();
        QCOMPARE(voiceNotes().box().raw().count(), 0);
    }

    void durationMapsKeepOnlyTheCurrentSession() {
        openStores(dir->path());
        durations().saveDuration("A", 30);
        durations().saveDuration("A", 12);
        durations().saveTranslationCharacters("A", 100);
        // Durations are added up, not replaced: 30 + 12 = 42.
        QCOMPARE(durations().getSessionDuration("A"), 42);
        QCOMPARE(durations().getSessionTranslationCharacters("A"), 100);

        // Counting B's translation while "durations" still holds only A starts a fresh map.
        durations().saveTranslationCharacters("B", 7);
        QCOMPARE(*durations().box().getText("translation_characters"), uR"({"B":7})"_qs);
        durations().saveDuration("B", 5);
        // The durations map still held A with 42 until now. Saving for another session drops it
        // and starts again with 5, so A reads as 0 afterwards.
        QCOMPARE(*durations().box().getText("durations"), uR"({"B":5})"_qs);
        QCOMPARE(durations().getSessionDuration("A"), 0);

        durations().box().put("durations", QCborValue(QStringLiteral("{broken")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error decoding session durations"));
        durations().saveDuration("B", 1);
        // The damaged map is reported and replaced, so counting starts again at 1 instead of going
        // on from the earlier 5.
        QCOMPARE(durations().getSessionDuration("B"), 1);
        durations().clearAll();
        QCOMPARE(durations().box().raw().count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBoxStore)
#include "test_box_store.moc"

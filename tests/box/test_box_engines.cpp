// Each engine has its own box store: two engines on two directories never see each other's
// records, and an engine's store is closed when the engine goes.

#include "data/datasource/local/recording_stores.h"
#include "engine/engine.h"
#include "ground/utils/iso_date_time.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mirel;
using engine::Engine;
using engine::EntryTable;

namespace {

// The parsed time is dereferenced unchecked, so the literal has to stay a valid ISO date.
SessionMetadata session(const QString& id) {
    return SessionMetadata(id, QStringLiteral("Voice note"), *parseIsoDateTime(u"2025-03-05T14:30:00Z"), 0, false, false);
}

ChunkMetadata chunk(const QString& id, const QString& sessionId) {
    return ChunkMetadata(id, sessionId, QStringLiteral("/c.pcm"), 10, *parseIsoDateTime(u"2025-03-05T14:30:00Z"));
}

// The upload queue is initialized first because it alone is given the directory; the other three
// take none. The returned set belongs to the engine and must not be used after the engine is gone.
RecordingStores& openIn(Engine& engine, const QString& directory) {
    RecordingStores& stores = RecordingStores::of(engine);
    stores.uploadQueue().initialize(directory);
    stores.sessionMetadata().initialize();
    stores.voiceNoteData().initialize();
    stores.sessionDurations().initialize();
    return stores;
}

// Connection names are shared by the whole process, so this lists the box connections of all
// engines at once, not of one.
QStringList boxConnections() {
    return QSqlDatabase::connectionNames().filter(QStringLiteral("mirel-box"));
}

}  // namespace

// Each test makes its own temporary directories and engines, so no test depends on records left by
// another.
class TestBoxEngines : public QObject {
    Q_OBJECT

    EntryTable entries;  // the engines are never run: only their registries matter here

private slots:
    void twoEnginesDoNotSeeEachOthersRecords() {
        // Declared before the engines and so destroyed after them: the stores close before their
        // folders are removed.
        QTemporaryDir dirA, dirB;
        QVERIFY(dirA.isValid() && dirB.isValid());
        Engine a("a", "main", entries), b("b", "main", entries);

        RecordingStores& storesA = openIn(a, dirA.path());
        RecordingStores& storesB = openIn(b, dirB.path());
        QCOMPARE(&RecordingStores::of(a), &storesA);  // one set per engine
        QVERIFY(&storesA != &storesB);
        QVERIFY(&storesA.boxStore().adapters() != &storesB.boxStore().adapters());

        // The first engine gets a record in all four stores, the second only a session, so
        // whatever else the second returns below would have leaked across.
        storesA.sessionMetadata().saveSession(session("only-a"));
        storesA.uploadQueue().box().put("c1", chunk("c1", "only-a"));
        storesA.voiceNoteData().saveNotes("only-a", "notes of a");
        storesA.sessionDurations().saveDuration("only-a", 30);
        storesB.sessionMetadata().saveSession(session("only-b"));

        // Comparing the whole key list, not just looking up one key, makes a stray record from the
        // other engine fail the test.
        QCOMPARE(storesA.sessionMetadata().box().raw().keys(), QStringList{"only-a"});
        QCOMPARE(storesB.sessionMetadata().box().raw().keys(), QStringList{"only-b"});
        QCOMPARE(storesB.sessionMetadata().getActiveSession()->sessionId, u"only-b"_qs);
        QVERIFY(storesB.uploadQueue().getChunksForSession("only-a").isEmpty());
        // A session without notes reads as an empty string and one without a duration as 0.
        QCOMPARE(storesB.voiceNoteData().getNotes("only-a"), u""_qs);
        QCOMPARE(storesB.sessionDurations().getSessionDuration("only-a"), 0);

        // Clearing one engine's boxes leaves the other's alone.
        storesB.sessionMetadata().clearAll();
        QCOMPARE(storesA.sessionMetadata().getSession("only-a")->sessionId, u"only-a"_qs);
        QCOMPARE(storesA.uploadQueue().getChunksForSession("only-a").size(), 1);
    }

    void engineClosesItsStoreWhenItGoes() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The baseline is what the process already holds, so the checks below measure only this
        // engine's effect.
        const QStringList before = boxConnections();
        {
            auto engine = std::make_unique<Engine>("a", "main", entries);
            openIn(*engine, dir.path()).sessionMetadata().saveSession(session("kept"));
            // Four stores were opened but only one connection is added: they share the engine's
            // single box store.
            QCOMPARE(boxConnections().size(), before.size() + 1);
            engine.reset();
            // The names must match the baseline again, so the connection has to be removed from
            // the registry, not merely closed.
            QCOMPARE(boxConnections(), before);
        }
        // What the engine wrote is on disk for the next one.
        Engine next("next", "main", entries);
        // The second engine has another name but the same directory, which shows that the record
        // is found by directory and not by engine name.
        QCOMPARE(openIn(next, dir.path()).sessionMetadata().getSession("kept")->sessionId, u"kept"_qs);
    }
};

QTEST_GUILESS_MAIN(TestBoxEngines)
#include "test_box_engines.moc"

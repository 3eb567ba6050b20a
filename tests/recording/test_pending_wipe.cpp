// The wipe of pending recording data: kept for the account that recorded it, otherwise every
// leftover partial becomes a WAV with its stored title first, then chunk files, session records
// and the upload queue go, monitoring stops, the pause flag clears and the owner is forgotten;
// the first failing step ends it. Also whose recording it is, and the pause switch.
#include "data/datasource/local/app_model.h"
#include "data/datasource/local/key_value_store.h"
#include "data/datasource/local/recording_stores.h"
#include "data/datasource/local/secret_store.h"
#include "data/services/local_recording_archiver.h"
#include "data/services/pending_upload_session_manager.h"
#include "data/services/recording/recording_owner.h"
#include "engine/engine.h"
#include "ground/analytics/app_analytics.h"
#include "ground/cache/app_cache_manager.h"
#include "presentation/auth/sign_in_completion.h"
#include "recording/recording_rig.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "wiring/startup/bootstrap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;
using Reason = PendingUploadSessionManager::WipeReason;
using WipeOutcome = PendingUploadSessionManager::WipeResult;

// Drives the wipe against box stores and files on disk, with a clock that moves only when told to,
// and judges it by what remains: files, record counts, owner, pause flag and log lines. The wipe
// cases build a fresh machine fixture, set its owner or pause state, await clearAllPendingData and
// compare the leftovers. Account matching is tested first on its own, because the choice between
// keeping and wiping after a sign-in rests on it. One case skips the fixture and reaches the wipe
// through an engine's sign-in duties. The metatype declarations let the data tables carry these
// types as columns.
Q_DECLARE_METATYPE(mirel::AccountIdentity)
Q_DECLARE_METATYPE(std::optional<mirel::AccountIdentity>)
Q_DECLARE_METATYPE(mirel::PendingUploadSessionManager::WipeReason)
Q_DECLARE_METATYPE(mirel::PendingUploadSessionManager::WipeResult)

namespace {

// Ties the fixture together: it names the chunk folder, begins the chunk file name and the queue
// key, and identifies the session record and the partial.
const QString kSid = QStringLiteral("sess-0001-abcdef");
const QString kTitle = QStringLiteral("Team sync");

// A null argument leaves its field as default-constructed, so rows can tell an absent value from a
// blank one such as " ".
AccountIdentity account(const char *id, const char *email)
{
    AccountIdentity a;
    if (id)
        a.userId = QString::fromUtf8(id);
    if (email)
        a.email = QString::fromUtf8(email);
    return a;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile::open does not create missing folders, so the parent has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open skips the write, and a short or failed write (-1) differs from the size, so
    // true means every byte was accepted. The file closes on return.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A machine with one unfinished recording: a chunk file, its session record, a queue record, a
// partial archive of one second, a finished WAV from earlier, and the monitor subscribed.
struct PendingMachine {
    // Members are built in declaration order: the archiver needs the rig's context and the manager
    // needs both. Reordering them would hand out references to objects not yet constructed.
    test::RecordingRig rig{false};
    LocalRecordingArchiver archiver{rig.context};
    PendingUploadSessionManager pending{rig.context, archiver};
    int subscriptionsEnded = 0;

    PendingMachine()
    {
        writeFile(chunkPath(), QByteArray(1000, '\1'));
        rig.stores.sessionMetadata().saveSession(SessionMetadata(kSid, kTitle, rig.clock.now(), 0, false, false));
        // The key and the record's chunk id are the same text, kSid followed by "_1", which also
        // matches the chunk file's name.
        rig.stores.uploadQueue().box().put(kSid + QStringLiteral("_1"),
                                           ChunkMetadata(kSid + QStringLiteral("_1"), kSid, chunkPath(), 1000, rig.clock.now()));
        writeFile(archiver.partialPath(kSid), QByteArray(48000, '\2'));
        writeFile(earlierWav(), QByteArray(44, '\3'));
        // The callback runs when the subscription is ended, so the counter shows whether and how
        // often that happened. It captures this, so the fixture must stay where it was built.
        rig.monitor->setSubscription([this] { ++subscriptionsEnded; });
    }
    QString audioRaw() const { return rig.context.documentsPath(QStringLiteral("audio_raw")); }
    QString chunkPath() const { return audioRaw() + QLatin1Char('/') + kSid + QLatin1Char('/') + kSid + QStringLiteral("_1.raw"); }
    QString earlierWav() const { return archiver.recordingsFolder() + QStringLiteral("/Earlier - 2026-01-01 09-00.wav"); }
    // Reads the title from the session record, so it must be called before a wipe removes that
    // record; afterwards the name could not be built from it.
    QString expectedWav()
    {
        return archiver.recordingsFolder() + QLatin1Char('/')
               + LocalRecordingArchiver::baseName(rig.stores.sessionMetadata().getSession(kSid), {})
               + QStringLiteral(".wav");
    }
    // Pauses, moving the clock past the pause's wait.
    void pause()
    {
        // The task starts at once and stops at its wait, so the clock can be advanced under it.
        // Awaiting it before the advance would wait on a clock that nobody moves.
        auto task = pending.pause();
        rig.clock.advance(100ms);
        test::await(std::move(task));
    }
    qsizetype sessions() { return rig.stores.sessionMetadata().box().raw().count(); }
    qsizetype queued() { return rig.stores.uploadQueue().box().raw().count(); }
};

} // namespace

class TestPendingWipe : public QObject {
    Q_OBJECT
private slots:
    void sameAccountRule_data()
    {
        QTest::addColumn<AccountIdentity>("owner");
        QTest::addColumn<AccountIdentity>("other");
        QTest::addColumn<bool>("same");
        // Equal ids settle it, whatever the e-mails say; the next row shows that differing ids
        // settle it too.
        QTest::newRow("same id") << account("u1", "a@x.example") << account("u1", "b@x.example") << true;
        QTest::newRow("ids differ, e-mails match") << account("u1", "a@x.example") << account("u2", "a@x.example") << false;
        // With an id on one side only, ids cannot be compared and the e-mails decide, ignoring
        // case.
        QTest::newRow("one id missing, e-mails differ in case") << account("u1", "Ann@X.example") << account(nullptr, "ann@x.EXAMPLE") << true;
        QTest::newRow("one id missing, other e-mail") << account("u1", "a@x.example") << account(nullptr, "b@x.example") << false;
        // Each side has a field the other lacks, so nothing can be compared and the answer is no.
        QTest::newRow("id against e-mail only") << account("u1", nullptr) << account(nullptr, "a@x.example") << false;
        // The texts are equal here, yet blanks must not match, or two unidentified accounts would
        // count as one.
        QTest::newRow("blank texts are unknown") << account(" ", " ") << account(" ", " ") << false;
        QTest::newRow("nothing known") << account(nullptr, nullptr) << account(nullptr, nullptr) << false;
    }
    void sameAccountRule()
    {
        QFETCH(AccountIdentity, owner);
        QFETCH(AccountIdentity, other);
        QFETCH(bool, same);
        QCOMPARE(sameAccount(owner, other), same);
        // The rule must be symmetric: swapping owner and newcomer may not change the answer.
        QCOMPARE(sameAccount(other, owner), same);
    }

    // The user's id, else the token's; the e-mail from the stored user.
    void currentAccountFromTheAppModel()
    {
        test::RecordingRig rig{false};
        QCOMPARE(currentAccount(*rig.model), account(test::RecordingRig::kUserId, test::RecordingRig::kUserEmail));

        UserDo user;
        user.email = QStringLiteral("new@x.example");
        // A blank uid counts as missing, so the expected id is still the token's while the e-mail
        // already comes from the new user.
        user.uid = QStringLiteral("  ");
        test::await(rig.model->saveUser(user));
        QCOMPARE(currentAccount(*rig.model), account(test::RecordingRig::kUserId, "new@x.example"));   // token's id

        AppToken token = *rig.model->getAppToken();
        // With the user's uid still blank and the token's id gone, no source is left, and the id
        // must come back unset rather than blank.
        token.userId.reset();
        test::await(rig.model->saveAppToken(token));
        QCOMPARE(currentAccount(*rig.model), account(nullptr, "new@x.example"));
    }

    // The owner survives a restart; an unknown identity counts as no owner.
    void ownerIsRemembered()
    {
        PendingMachine m;
        QVERIFY(!m.pending.owner());
        m.pending.rememberOwner(account("u1", "a@x.example"));
        // Reopening the stores between write and read stands in for the restart; the manager
        // object stays the same.
        m.rig.reopenStores();
        QCOMPARE(m.pending.owner(), std::optional(account("u1", "a@x.example")));
        // An identity with neither id nor e-mail replaces the remembered u1 with no owner at all,
        // instead of storing an empty one.
        m.pending.rememberOwner(account(nullptr, nullptr));
        QVERIFY(!m.pending.owner());
    }

    void wipe_data()
    {
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<std::optional<AccountIdentity>>("owner");
        QTest::addColumn<std::optional<AccountIdentity>>("signedIn");
        QTest::addColumn<WipeOutcome>("result");
        const auto me = std::optional(account("u1", "rita@x.example"));
        QTest::newRow("sign-in, same account") << Reason::afterSignIn << me << std::optional(account(nullptr, "Rita@X.example")) << WipeOutcome::kept;
        // The ids u1 and u2 differ, so the matching e-mail does not save the data.
        QTest::newRow("sign-in, other account") << Reason::afterSignIn << me << std::optional(account("u2", "rita@x.example")) << WipeOutcome::wiped;
        // With no owner on record there is nothing to match, so the data goes even though the
        // newcomer is fully known.
        QTest::newRow("sign-in, owner unknown") << Reason::afterSignIn << std::optional<AccountIdentity>() << me << WipeOutcome::wiped;
        QTest::newRow("logout of the owner") << Reason::logout << me << std::optional<AccountIdentity>() << WipeOutcome::wiped;
    }
    void wipe()
    {
        QFETCH(Reason, reason);
        QFETCH(std::optional<AccountIdentity>, owner);
        QFETCH(std::optional<AccountIdentity>, signedIn);
        QFETCH(WipeOutcome, result);
        PendingMachine m;
        if (owner)
            m.pending.rememberOwner(*owner);
        // Taken before the wipe, while the session record that supplies the title still exists.
        const QString wav = m.expectedWav();
        m.pause();   // a wipe clears it
        QVERIFY(m.pending.isPaused());

        // Capturing starts after the pause, so the log checks below see only lines from the wipe
        // onwards.
        test::LogCapture log;
        QCOMPARE(test::await(m.pending.clearAllPendingData(reason, signedIn)), result);
        QVERIFY(QFile::exists(m.earlierWav()));   // finished recordings are never touched
        if (result == WipeOutcome::kept) {
            QVERIFY(QFile::exists(m.chunkPath()));
            QCOMPARE(m.sessions(), 1);
            QCOMPARE(m.queued(), 1);
            QVERIFY(QFile::exists(m.archiver.partialPath(kSid)));   // still being recorded
            QVERIFY(!QFile::exists(wav));
            QCOMPARE(m.pending.owner(), owner);
            QVERIFY(m.pending.isPaused());
            QCOMPARE(m.subscriptionsEnded, 0);
            QVERIFY(log.all().contains(QStringLiteral("kept")));
            // The checks below describe a completed wipe and would all contradict a kept one.
            return;
        }
        QVERIFY(!QFileInfo::exists(m.audioRaw()));
        QCOMPARE(m.sessions(), 0);
        QCOMPARE(m.queued(), 0);
        // The leftover partial became a WAV named after the stored title, before the records went.
        QVERIFY2(wav.contains(kTitle), qPrintable(wav));
        // A 44-byte WAV header plus the partial's 48000 bytes: the whole second of audio was
        // carried over.
        QCOMPARE(QFileInfo(wav).size(), 44 + 48000);
        QVERIFY(!QFile::exists(m.archiver.partialPath(kSid)));
        QVERIFY(!m.pending.owner());
        QVERIFY(!m.pending.isPaused());
        QCOMPARE(m.subscriptionsEnded, 1);
        QVERIFY(log.all().contains(QStringLiteral("🌐 Connectivity monitoring stopped")));
    }

    // Without any chunk folder (or partial) the records are still cleared.
    void wipeWithoutChunkFolder()
    {
        PendingMachine m;
        QVERIFY(QDir(m.audioRaw()).removeRecursively());
        // With the partial gone too, there is nothing to turn into a WAV, and the wipe must still
        // count as wiped rather than failed.
        QVERIFY(QFile::remove(m.archiver.partialPath(kSid)));
        QCOMPARE(test::await(m.pending.clearAllPendingData(Reason::logout)), WipeOutcome::wiped);
        QCOMPARE(m.sessions(), 0);
        QCOMPARE(m.queued(), 0);
        QCOMPARE(m.archiver.leftoverPartials(), QStringList{});
    }

    // A chunk folder that is a link to somewhere else: the link goes, what it points at stays.
    void linkedChunkFolderIsNotFollowed()
    {
        PendingMachine m;
        // The real folder has to go first, because QFile::link does not replace an existing name.
        QVERIFY(QDir(m.audioRaw()).removeRecursively());
        QTemporaryDir elsewhere;
        QVERIFY(writeFile(elsewhere.filePath(QStringLiteral("keep.raw")), "kept"));
        QVERIFY(QFile::link(elsewhere.path(), m.audioRaw()));
        QCOMPARE(test::await(m.pending.clearAllPendingData(Reason::logout)), WipeOutcome::wiped);
        // isSymLink looks at the link itself, whereas an exists check would follow it and report
        // on the target.
        QVERIFY(!QFileInfo(m.audioRaw()).isSymLink());
        QVERIFY(QFile::exists(elsewhere.filePath(QStringLiteral("keep.raw"))));
    }

    // A failing step ends the wipe there: the later steps do not run and the owner is kept.
    void failingStepStopsTheWipe()
    {
        PendingMachine m;
        m.pending.rememberOwner(account("u1", nullptr));
        m.pause();
        // Closes only the session records, so clearing them is the step that fails. The upload
        // queue stays open, which lets its count be read afterwards.
        m.rig.stores.sessionMetadata().close();

        test::LogCapture log;
        QCOMPARE(test::await(m.pending.clearAllPendingData(Reason::logout)), WipeOutcome::failed);
        QVERIFY(!QFileInfo::exists(m.audioRaw()));          // the step before it ran
        QCOMPARE(m.queued(), 1);                             // the steps after it did not
        QVERIFY(m.pending.isPaused());
        // Keeping the owner matters because the queue record is still there, and a later sign-in
        // can still be compared with u1.
        QCOMPARE(m.pending.owner(), std::optional(account("u1", nullptr)));
        QVERIFY2(log.all().contains(QStringLiteral("Session metadata storage not initialized. Call initialize() first.")),
                 qPrintable(log.all()));
    }

    // A sign-in through the main engine's pieces, with the wipe start-up installs: the login
    // answer carries only the e-mail, which is enough to keep the account's own recording.
    void signInThroughTheEngine_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the owner again") << "Rita@Rec.example" << true;
        QTest::newRow("another account") << "other@rec.example" << false;
    }
    void signInThroughTheEngine()
    {
        QFETCH(QString, email);
        QFETCH(bool, kept);
        // Declared before the engine, so it is destroyed after it and the folder outlasts the
        // stores that keep files in it.
        QTemporaryDir dir;
        engine::EntryTable entries;
        engine::Engine engine{"main", "main", entries};
        auto &objects = engine.objects();
        auto *clock = objects.put<Clock>(std::make_unique<test::ManualClock>());
        auto *model = objects.put(std::make_unique<AppModel>(std::make_unique<MemoryKeyValueStore>(),
                                                             std::make_unique<MemorySecretStore>()));
        test::await(model->init());
        objects.put(std::make_unique<AppAnalytics>(std::make_unique<LocalAnalyticsSink>()));
        objects.put(std::make_unique<AppCacheManager>(dir.filePath(QStringLiteral("cache")), *clock));
        RecordingStores::of(engine).uploadQueue().initialize(dir.filePath(QStringLiteral("data")));
        RecordingStores::of(engine).sessionMetadata().initialize();
        // Set before any path is asked for, so the chunk folder made below and the wipe resolve to
        // the same temporary place.
        RecordingContext::of(engine).documentsRoot = dir.filePath(QStringLiteral("documents"));
        // Has to precede the sign-in duties, which reach the wipe through this engine.
        installPendingDataWipe(engine);

        PendingUploadSessionManager::of(engine).rememberOwner(account("user-9", "rita@rec.example"));
        RecordingStores::of(engine).sessionMetadata().saveSession(SessionMetadata(kSid, kTitle, clock->now(), 0, false, false));
        const QString chunks = RecordingContext::of(engine).documentsPath(QStringLiteral("audio_raw/") + kSid);
        // An empty folder is enough, since only its existence is checked at the end.
        QVERIFY(QDir().mkpath(chunks));

        LoginResponse answer;
        answer.accessToken = QStringLiteral("new-token");
        answer.email = email;
        // Stored before the duties run, so the model already describes the new account by then.
        // The answer has no user id, so the owner's "user-9" has no counterpart and the e-mail
        // decides.
        test::await(persistLoginResponse(*model, answer));
        SignInServices services = SignInServices::of(engine);
        // Without a profile fetch, nothing can add an id to what the login answer gave.
        services.fetchProfile = {};
        test::await(runAfterSignInDuties(services, email));

        QCOMPARE(QFileInfo::exists(chunks), kept);
        QCOMPARE(RecordingStores::of(engine).sessionMetadata().getSession(kSid).has_value(), kept);
    }

    // Pausing waits 100 ms; a second pause only notes that it is paused already.
    void pauseTwice()
    {
        test::RecordingRig rig{false};
        LocalRecordingArchiver archiver(rig.context);
        PendingUploadSessionManager pending(rig.context, archiver);
        bool first = false;
        // The lambda takes its objects as parameters instead of capturing them: the closure is a
        // temporary that dies at the end of this statement, while the coroutine lives on and would
        // be left with dangling captures.
        auto waitFirst = [](PendingUploadSessionManager &p, bool &done) -> QCoro::Task<> {
            co_await p.pause();
            done = true;
        }(pending, first);
        // The flag is set before the wait, so it already reads true while the first pause is still
        // pending.
        QVERIFY(pending.isPaused());
        rig.clock.advance(99ms);
        QVERIFY(!first);
        // Completes 99 + 1 = 100 ms, the exact edge of the wait. The retrying check that follows
        // lets the event loop run in case the coroutine resumes through it.
        rig.clock.advance(1ms);
        QTRY_VERIFY(first);

        // Starts after the first pause has finished, so the "already paused" line can only come
        // from the second.
        test::LogCapture log;
        bool second = false;
        auto waitSecond = [](PendingUploadSessionManager &p, bool &done) -> QCoro::Task<> {
            co_await p.pause();
            done = true;
        }(pending, second);
        QVERIFY(second);   // at once, no wait
        QVERIFY(log.all().contains(QStringLiteral("already paused")));
    }
};

// Runs with a QCoreApplication, so no display is needed while the event loop is still available to
// the awaited tasks.
QTEST_GUILESS_MAIN(TestPendingWipe)
#include "test_pending_wipe.moc"

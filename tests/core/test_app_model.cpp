// The preferences store: round trips across a restart, the list rules, clearing, where secrets
// live (keyring only, never a file), running without a keyring service, and a keyring that does not
// answer within its time limit.
#include "data/datasource/local/app_model.h"
#include "support/hanging_secret_store.h"
#include "support/manual_clock.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "engine/async.h"

using namespace mirel;

namespace {

// Exercises the preferences store by writing through one AppModel and reading through another
// built on the same file and keyring, which acts as a restart. Device holds what outlives a model,
// and its start() builds a model and runs init before handing it out. Small helpers make sample
// values and reduce lists to strings that compare easily. The fixed secrets are searched for in
// raw file bytes to show that tokens stay off the disk. Most tests block on a task with run(); the
// time limit test spawns its tasks and moves a manual clock instead.
const QString kAccess = "access-6f1c2d-secret";
const QString kRefresh = "refresh-93ab77-secret";
const QString kIdToken = "idtoken-5520ee-secret";

// Holds the access and refresh secrets but not the id token, which is in sampleUser(). A test that
// looks for all three must save both.
AppToken sampleToken()
{
    AppToken t;
    t.accessToken = kAccess;
    t.refreshToken = kRefresh;
    t.tokenType = "bearer";
    t.accessTokenExpiresAt = "2026-01-05T10:00:00";
    t.userId = "u-1";
    return t;
}

UserDo sampleUser()
{
    UserDo u;
    u.name = "Ada";
    u.email = "ada@example.com";
    u.accessToken = kAccess;
    u.idToken = kIdToken;
    u.onboardingCompleted = true;
    return u;
}

VoiceNoteData voiceNote(const char *id, const char *title)
{
    VoiceNoteData n;
    // The null check keeps "no id" apart from "empty id": a QString built from a null pointer
    // would still count as a value inside the optional.
    n.id = id ? std::optional<QString>(id) : std::nullopt;
    n.title = QString(title);
    n.localTime = "10:00 AM";
    // A fixed UTC time keeps the comparison after a restart independent of the machine's time
    // zone.
    n.createdAt = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    return n;
}

// A missing id becomes "?" so that such a note shows up in a comparison instead of vanishing from
// the list.
QStringList ids(const QList<VoiceNoteData> &notes)
{
    QStringList out;
    for (const auto &n : notes)
        out << n.id.value_or("?");
    return out;
}

QStringList titles(const QList<VoiceNoteData> &notes)
{
    QStringList out;
    for (const auto &n : notes)
        out << n.title.value_or("?");
    return out;
}

CalendarMeetingPtr meeting(const char *id, const char *summary)
{
    auto m = std::make_shared<CalendarMeetingDo>();
    m->id = QString(id);
    m->summary = QString(summary);
    // The agenda is an empty list rather than unset, which lets meetingListUpdates() check that an
    // untouched meeting still has exactly that.
    m->agenda = QList<Agenda>();
    return m;
}

QStringList summaries(const QList<CalendarMeetingPtr> &meetings)
{
    QStringList out;
    for (const auto &m : meetings)
        out << m->summary.value_or("?");
    return out;
}

// Blocks in an event loop until the task ends. It does not fit a task that waits for the manual
// clock, because the test could not advance the clock meanwhile.
template <typename T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
// Both overloads accept a Task<>; the one that is not a template wins, so calls without a result
// need no special form.
void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

// A preferences file and a keyring that outlive each AppModel, so a second AppModel on the same
// data acts as the next start of the application.
struct Device {
    QTemporaryDir dir;
    // Shared with the store of each start, so what one model writes to the keyring is there for
    // the next.
    std::shared_ptr<MemorySecretStore::Data> keyring = std::make_shared<MemorySecretStore::Data>();
    // This flag and the next are copied into the store by start(). Changing them affects the next
    // start, not a model that is already running.
    bool keyringAvailable = true;
    bool keyringRefusesWrites = false;

    // The prefs folder is not created here, so the first write has to cope with a missing
    // directory.
    QString file() const { return dir.filePath("prefs/preferences.ini"); }

    std::unique_ptr<AppModel> start()
    {
        auto secrets = std::make_unique<MemorySecretStore>(keyring);
        // The flags must be set before the store is moved into the model, as Device keeps no
        // pointer to it.
        secrets->available = keyringAvailable;
        secrets->failWrites = keyringRefusesWrites;
        auto model = std::make_unique<AppModel>(std::make_unique<SettingsKeyValueStore>(file()),
                                                std::move(secrets));
        // QVERIFY leaves its function with a plain return, which does not compile in one that
        // returns a pointer; the lambda gives it a void function. If init fails, the test is
        // marked failed but the model is still returned.
        [&] { QVERIFY(run(model->init())); }();
        return model;
    }
    // A file that does not exist reads as empty bytes, so a check that a secret is absent also
    // holds when nothing was written.
    QByteArray fileBytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

class AppModelTest : public QObject {
    Q_OBJECT
private slots:
    // Pins the result for a missing key: no value for the user, the tokens and the code, "en" for
    // the language, empty lists, and v2 for the insights version.
    void firstStartGivesMissingKeyResults()
    {
        Device device;
        auto model = device.start();
        QVERIFY(!model->getUser());
        QVERIFY(!model->getAppToken());
        QVERIFY(!model->getFCMToken());
        QVERIFY(!model->getServerAuthCode());
        QVERIFY(!model->isLoggedIn());
        QCOMPARE(model->getTranscriptionLanguageCode(), QString("en"));
        QVERIFY(run(model->getVoiceNotes()).isEmpty());
        QVERIFY(run(model->getCalendarEventList()).isEmpty());
        QCOMPARE(model->getInsightsVersion(), AppModel::InsightsVersion::v2);
    }

    // Rows are named after the storage keys. The secret column says which of the two places must
    // hold the key, and the other must not.
    void eachKeyRoundTripsAcrossRestart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("secret");
        for (const QString &key : {AppModel::kAppToken, AppModel::kUserData, AppModel::kFcmToken,
                                   AppModel::kServerAuthCode})
            QTest::newRow(qPrintable(key)) << key << true;
        for (const QString &key : {AppModel::kVoiceNotes, AppModel::kCalendarEvents,
                                   AppModel::kTranscriptionLanguageCode})
            QTest::newRow(qPrintable(key)) << key << false;
    }
    void eachKeyRoundTripsAcrossRestart()
    {
        QFETCH(QString, key);
        QFETCH(bool, secret);
        Device device;
        {
            // This model is destroyed at the end of the block, so the second one can get the value
            // only from the file or the keyring.
            auto first = device.start();
            if (key == AppModel::kAppToken)
                run(first->saveAppToken(sampleToken()));
            else if (key == AppModel::kUserData)
                run(first->saveUser(sampleUser()));
            else if (key == AppModel::kFcmToken)
                run(first->saveFCMToken("fcm-1"));
            else if (key == AppModel::kServerAuthCode)
                run(first->saveServerAuthCode("code-1"));
            else if (key == AppModel::kVoiceNotes)
                run(first->saveUpdateVoiceNote(voiceNote("v1", "Standup")));
            else if (key == AppModel::kCalendarEvents)
            {
                const QList<CalendarMeetingPtr> list{meeting("m1", "Sync"), meeting("m2", "Review")};
                run(first->saveCalendarEventList(list));
            }
            else
                run(first->saveTranscriptionLanguageCode("de"));
        }
        auto second = device.start();
        if (key == AppModel::kAppToken)
            QCOMPARE(second->getAppToken(), std::optional<AppToken>(sampleToken()));
        else if (key == AppModel::kUserData) {
            QCOMPARE(second->getUser(), std::optional<UserDo>(sampleUser()));
            // A stored user is enough to count as signed in: this row saves no token.
            QVERIFY(second->isLoggedIn());
        } else if (key == AppModel::kFcmToken)
            QCOMPARE(second->getFCMToken(), std::optional<QString>("fcm-1"));
        else if (key == AppModel::kServerAuthCode)
            QCOMPARE(second->getServerAuthCode(), std::optional<QString>("code-1"));
        else if (key == AppModel::kVoiceNotes)
            QCOMPARE(run(second->getVoiceNotes()), QList<VoiceNoteData>{voiceNote("v1", "Standup")});
        else if (key == AppModel::kCalendarEvents)
            QCOMPARE(summaries(run(second->getCalendarEventList())), (QStringList{"Sync", "Review"}));
        else
            QCOMPARE(second->getTranscriptionLanguageCode(), QString("de"));

        // Secrets live in the keyring under their key name and never in the file.
        QCOMPARE(device.keyring->contains(key), secret);
        // The search is for the key's name, not its value. For the FCM key the keyring has it and
        // the file does not; for the voice notes it is the other way round.
        QCOMPARE(device.fileBytes().contains(key.toUtf8()), !secret);
    }

    void startDropsLegacyKeyAndInsightsVersionIsNotKept()
    {
        Device device;
        // The temporary store is gone at the end of this statement, before the model opens the
        // same file.
        SettingsKeyValueStore(device.file()).setValue("insightsVersion", "v3");
        {
            auto model = device.start();
            // Nothing has been saved through the model yet, so it must be the start itself that
            // removed the old key.
            QVERIFY(!device.fileBytes().contains("insightsVersion"));
            QSignalSpy changed(model.get(), &AppModel::insightsVersionChanged);
            run(model->setInsightsVersion(AppModel::InsightsVersion::v3));
            QCOMPARE(model->getInsightsVersion(), AppModel::InsightsVersion::v3);
            QCOMPARE(changed.count(), 1);
        }
        // Neither the v3 from the old file nor the v3 set at run time survives; a new start is
        // back at v2.
        QCOMPARE(device.start()->getInsightsVersion(), AppModel::InsightsVersion::v2);
    }

    // Expected lists describe the state after one action on a list of a and b, titled A and B.
    void voiceNoteListRules_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expectedIds");
        QTest::addColumn<QStringList>("expectedTitles");
        QTest::newRow("note without id is ignored") << "save-noid" << QStringList{"a", "b"} << QStringList{"A", "B"};
        QTest::newRow("known id updates in place") << "save-a" << QStringList{"a", "b"} << QStringList{"A2", "B"};
        QTest::newRow("new id is appended") << "save-c" << QStringList{"a", "b", "c"} << QStringList{"A", "B", "C"};
        QTest::newRow("delete removes that id") << "delete-a" << QStringList{"b"} << QStringList{"B"};
        QTest::newRow("delete of no id does nothing") << "delete-none" << QStringList{"a", "b"} << QStringList{"A", "B"};
        QTest::newRow("delete of unknown id keeps the rest") << "delete-x" << QStringList{"a", "b"} << QStringList{"A", "B"};
    }
    void voiceNoteListRules()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, expectedIds);
        QFETCH(QStringList, expectedTitles);
        Device device;
        auto model = device.start();
        run(model->saveUpdateVoiceNote(voiceNote("a", "A")));
        run(model->saveUpdateVoiceNote(voiceNote("b", "B")));
        if (action == "save-noid")
            run(model->saveUpdateVoiceNote(voiceNote(nullptr, "N")));
        else if (action == "save-a")
            run(model->saveUpdateVoiceNote(voiceNote("a", "A2")));
        else if (action == "save-c")
            run(model->saveUpdateVoiceNote(voiceNote("c", "C")));
        else if (action == "delete-a")
            run(model->deleteVoiceNote(QString("a")));
        else if (action == "delete-none")
            run(model->deleteVoiceNote(std::nullopt));
        else
            run(model->deleteVoiceNote(QString("x")));
        // The first model is still alive here, so a change must have reached the file by the time
        // its task finished, not when the model is destroyed.
        const auto stored = run(device.start()->getVoiceNotes());
        QCOMPARE(ids(stored), expectedIds);
        QCOMPARE(titles(stored), expectedTitles);
    }

    void deletingTheLastVoiceNoteLeavesAnEmptyList()
    {
        Device device;
        auto model = device.start();
        run(model->saveUpdateVoiceNote(voiceNote("a", "A")));
        run(model->deleteVoiceNote(QString("a")));
        // The file is read directly because getVoiceNotes() gives an empty list for a missing key
        // too. Deleting the last note must leave the key in place with an empty list.
        const auto stored = SettingsKeyValueStore(device.file()).loadAll();
        QVERIFY(stored.count(AppModel::kVoiceNotes));
        QCOMPARE(stored.at(AppModel::kVoiceNotes), QVariant(QStringList()));
        QVERIFY(run(device.start()->getVoiceNotes()).isEmpty());
    }

    void meetingListUpdates()
    {
        Device device;
        auto model = device.start();
        // The id m1 stands at positions 0 and 2 on purpose, to show how the two kinds of update
        // treat duplicates.
        const QList<CalendarMeetingPtr> list{meeting("m1", "First"), meeting("m2", "Second"),
                                             meeting("m1", "Third")};
        run(model->saveCalendarEventList(list));

        // Not in the list: written back unchanged.
        run(model->updateCalendarEventMeeting(meeting("zz", "Other")));
        QCOMPARE(summaries(run(model->getCalendarEventList())), (QStringList{"First", "Second", "Third"}));

        // Two entries with that id: only the later one is replaced, in place.
        run(model->updateCalendarEventMeeting(meeting("m1", "Renamed")));
        QCOMPARE(summaries(run(model->getCalendarEventList())), (QStringList{"First", "Second", "Renamed"}));

        // The agenda goes to every meeting with that id; no id changes nothing.
        QList<Agenda> agenda{Agenda{}};
        agenda[0].title = "Intro";
        agenda[0].time = 15;
        run(model->updateMeetingsAgendaList(QString("m1"), agenda));
        // This agenda has no title or time, unlike the one above, so applying it to any meeting
        // would show in the comparisons below.
        run(model->updateMeetingsAgendaList(std::nullopt, QList<Agenda>{Agenda{}}));
        const auto after = run(device.start()->getCalendarEventList());
        QCOMPARE(after[0]->agenda, std::optional<QList<Agenda>>(agenda));
        QCOMPARE(after[1]->agenda, std::optional<QList<Agenda>>(QList<Agenda>()));
        // Both m1 entries get the agenda, although the update of a whole meeting above replaced
        // only the later one.
        QCOMPARE(after[2]->agenda, std::optional<QList<Agenda>>(agenda));
    }

    void clearAllDataForgetsEverything()
    {
        Device device;
        auto model = device.start();
        // All stored values are filled first, so that a value found empty afterwards was really
        // cleared.
        run(model->saveAppToken(sampleToken()));
        run(model->saveUser(sampleUser()));
        run(model->saveFCMToken("fcm"));
        run(model->saveServerAuthCode("code"));
        run(model->saveTranscriptionLanguageCode("fr"));
        run(model->saveUpdateVoiceNote(voiceNote("a", "A")));
        const QList<CalendarMeetingPtr> list{meeting("m1", "x")};
        run(model->saveCalendarEventList(list));
        run(model->setInsightsVersion(AppModel::InsightsVersion::v3));
        // The spy is attached after the saves, so it counts only the change made by the clear: one
        // signal, although both the token and the user go.
        QSignalSpy loggedIn(model.get(), &AppModel::isLoggedInChanged);

        run(model->clearAllData());
        QCOMPARE(loggedIn.count(), 1);
        QVERIFY(!model->isLoggedIn());
        QVERIFY(device.keyring->isEmpty());
        QCOMPARE(model->getInsightsVersion(), AppModel::InsightsVersion::v3); // not reset
        // The same device started again reads what the clear left on disk; the second model is
        // held for the loop (a temporary would be gone before the loop body runs).
        const auto restarted = device.start();
        // Checks the running model, whose memory must be cleared, and the restarted one, which
        // shows what remained in storage. The language falls from "fr" back to "en".
        for (auto *m : {model.get(), restarted.get()}) {
            QVERIFY(!m->getAppToken() && !m->getUser() && !m->getFCMToken() && !m->getServerAuthCode());
            QCOMPARE(m->getTranscriptionLanguageCode(), QString("en"));
            QVERIFY(run(m->getVoiceNotes()).isEmpty());
            QVERIFY(run(m->getCalendarEventList()).isEmpty());
        }
    }

    void savingTheUserSignsIn()
    {
        Device device;
        auto model = device.start();
        QSignalSpy loggedIn(model.get(), &AppModel::isLoggedInChanged);
        run(model->saveUser(sampleUser()));
        QCOMPARE(loggedIn.count(), 1);
        QVERIFY(model->isLoggedIn());
    }

    void damagedStoredValues()
    {
        Device device;
        // Two kinds of damage, put straight into the keyring: text that is not JSON, and valid
        // JSON with a number where a string belongs.
        device.keyring->insert(AppModel::kUserData, "{not json");
        device.keyring->insert(AppModel::kAppToken, R"({"access_token": 12})");
        auto model = device.start(); // still starts, signed out
        QVERIFY(!model->isLoggedIn());
        // Damage surfaces when the value is read, as an exception and not as a missing value.
        // isLoggedIn() above does not throw.
        QVERIFY_THROWS_EXCEPTION(wire::WireError, model->getUser());
        QVERIFY_THROWS_EXCEPTION(wire::WireError, model->getAppToken());
    }

    // A keyring that refuses a write (locked, access denied) is one that is missing: the value
    // stays in memory for this run, the notice says why once, and a logout still asks the keyring
    // to forget an earlier sign-in, so the next start is signed out.
    void refusedKeyringWriteKeepsTheSessionInMemory()
    {
        Device device;
        // Placed there directly, as if from an earlier run. The refusal concerns writes, so this
        // entry stays in the keyring until the clear removes it.
        device.keyring->insert(AppModel::kAppToken, "earlier");
        device.keyringRefusesWrites = true;
        auto model = device.start();
        QSignalSpy notice(model.get(), &AppModel::secureStorageNoticeChanged);
        // Must come before the call that logs. It also makes the test fail if the warning never
        // appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the keyring refused.*keyring write refused"));
        run(model->saveSignIn(sampleToken(), sampleUser()));
        run(model->saveFCMToken("fcm"));
        // The session in memory takes precedence over the older entry still in the keyring.
        QCOMPARE(model->getAppToken(), std::optional<AppToken>(sampleToken()));
        QVERIFY(model->isLoggedIn());
        // The sign-in and the FCM token are both saved while writes are refused, yet the notice
        // changes once.
        QCOMPARE(notice.count(), 1);
        QVERIFY2(model->secureStorageNotice().contains("keyring write refused"), qPrintable(model->secureStorageNotice()));
        QVERIFY(!device.fileBytes().contains(kAccess.toUtf8()));
        run(model->clearAllData());
        QVERIFY(!model->getAppToken());
        // The clear must reach the keyring even though the model now works in memory; otherwise
        // "earlier" would be left for the next start.
        QVERIFY(device.keyring->isEmpty());
        device.keyringRefusesWrites = false;
        QVERIFY(!device.start()->isLoggedIn());
    }

    void withoutKeyringSecretsStayInMemoryForThisRun()
    {
        Device device;
        device.keyringAvailable = false;
        // The warning is raised while the model starts, so it has to be expected before start() is
        // called.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no keyring service answered"));
        auto model = device.start();
        // Attached after the start, so the notice raised there is not counted; its text is checked
        // separately on the next line.
        QSignalSpy notice(model.get(), &AppModel::secureStorageNoticeChanged);
        QVERIFY(!model->secureStorageNotice().isEmpty());
        run(model->saveAppToken(sampleToken()));
        run(model->saveUser(sampleUser()));
        QCOMPARE(notice.count(), 0); // said once, at start
        QCOMPARE(model->getAppToken(), std::optional<AppToken>(sampleToken()));
        QVERIFY(model->isLoggedIn());
        QVERIFY(!device.fileBytes().contains(kAccess.toUtf8()));
        run(model->clearAllData());
        QVERIFY(!model->getAppToken());

        // Next start: nothing was kept anywhere.
        run(model->saveUser(sampleUser()));
        // With the keyring answering again, a user saved to it or to the file by mistake would be
        // found by this start.
        device.keyringAvailable = true;
        QVERIFY(!device.start()->isLoggedIn());
    }

    void keyringLostAfterStartSwitchesToMemoryOnce()
    {
        Device device;
        auto model = device.start();
        // The same keyring object stops answering.
        auto secrets = std::make_unique<MemorySecretStore>(device.keyring);
        // The store is already unavailable when init() runs below, so the warning and the notice
        // belong to that call.
        secrets->available = false;
        AppModel lost(std::make_unique<SettingsKeyValueStore>(device.file()), std::move(secrets));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no keyring service answered"));
        run(lost.init());
        QSignalSpy notice(&lost, &AppModel::secureStorageNoticeChanged);
        run(lost.saveFCMToken("fcm"));
        run(lost.saveServerAuthCode("code"));
        // The spy was attached after init(), so 0 means that two further saves did not repeat the
        // notice.
        QCOMPARE(notice.count(), 0);
        QCOMPARE(lost.getFCMToken(), std::optional<QString>("fcm"));
    }

    // A keyring that waits for an unlock prompt nobody answers, at start or at the sign-in: the
    // store gives up on it after the time limit on the clock, keeps the session in memory for
    // this run, says so once, and waits on the keyring no more. When the keyring answers after
    // all, the write given up on is taken back: the next start is signed out.
    void keyringThatDoesNotAnswerInTime_data()
    {
        QTest::addColumn<bool>("hangsAtStart");
        QTest::newRow("at the sign-in") << false;
        QTest::newRow("at start") << true;
    }
    void keyringThatDoesNotAnswerInTime()
    {
        using namespace std::chrono_literals;
        QFETCH(bool, hangsAtStart);
        Device device;
        test::ManualClock clock;
        auto hanging = std::make_unique<test::HangingSecretStore>(device.keyring);
        // Ownership moves into the time limited store and then into the model. This plain pointer
        // stays valid while the model lives and lets the test steer the keyring.
        test::HangingSecretStore *keyring = hanging.get();
        keyring->setHanging(hangsAtStart);
        const auto limit = TimeLimitedSecretStore::kDefaultLimit;
        AppModel model(std::make_unique<SettingsKeyValueStore>(device.file()),
                       std::make_unique<TimeLimitedSecretStore>(std::move(hanging), clock));
        QSignalSpy notice(&model, &AppModel::secureStorageNoticeChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no keyring service answered"));

        bool started = false;
        // The lambda captures nothing and takes pointers as parameters: parameters are copied into
        // the coroutine, while captures would die with the temporary lambda as soon as the task
        // first suspends. The same form is used for the tasks below.
        spawn([](AppModel *m, bool *done) -> QCoro::Task<> {
            co_await m->init();
            *done = true;
        }(&model, &started), {});
        if (hangsAtStart) {
            QVERIFY(!started);
            // Stops one millisecond short of the limit and then adds it, which pins the exact
            // moment of giving up. The flag is checked straight after advance(), so the task must
            // resume inside that call.
            clock.advance(limit - 1ms);
            QVERIFY(!started);
            clock.advance(1ms);
        }
        // In the row where the keyring answers at start, init must already have finished without
        // any movement of the clock.
        QVERIFY(started);
        QCOMPARE(notice.count(), hangsAtStart ? 1 : 0);
        keyring->setHanging(true);   // locked from now on

        bool signedIn = false;
        spawn([](AppModel *m, bool *done) -> QCoro::Task<> {
            co_await m->saveSignIn(sampleToken(), sampleUser());
            *done = true;
        }(&model, &signedIn), {});
        if (!hangsAtStart) {
            // Reached only when the keyring worked at start: the sign-in must wait for the full
            // limit. In the other row the model is already in memory mode and the save ends at
            // once.
            QVERIFY(!signedIn);   // "Logging you in" while the keyring waits
            clock.advance(limit - 1ms);
            QVERIFY(!signedIn);
            clock.advance(1ms);
        }
        QVERIFY(signedIn);
        QVERIFY(model.isLoggedIn());
        QVERIFY(model.secretsInMemoryOnly());
        QCOMPARE(model.getAppToken(), std::optional<AppToken>(sampleToken()));
        // One notice for the whole run, whether it came from the start or from the sign-in.
        QCOMPARE(notice.count(), 1);
        QVERIFY(!model.secureStorageNotice().isEmpty());
        // Taken as the base for the check below that a later save sends the keyring no further
        // request.
        const int waitedOn = keyring->asked();

        // The keyring is asked nothing more in this run, and nothing more is said.
        bool saved = false;
        spawn([](AppModel *m, bool *done) -> QCoro::Task<> {
            co_await m->saveFCMToken(QStringLiteral("fcm"));
            *done = true;
        }(&model, &saved), {});
        // The clock has not moved since the spawn, so a save that still waited on the keyring
        // would leave this false.
        QVERIFY(saved);
        QCOMPARE(keyring->asked(), waitedOn);
        QCOMPARE(notice.count(), 1);

        // The prompt is answered at last: what was written late is taken back.
        keyring->setHanging(false);
        // Lets the requests that were held back finish. A write already given up on can land now,
        // so it must be undone for both the token and the user, or the next start would find a
        // session.
        keyring->answer();
        QVERIFY(!keyring->data()->contains(AppModel::kAppToken));
        QVERIFY(!keyring->data()->contains(AppModel::kUserData));
        QVERIFY(!device.fileBytes().contains(kAccess.toUtf8()));
        QVERIFY(!device.start()->isLoggedIn());
    }

    void noTokenReachesAnyFileOfTheApp_data()
    {
        QTest::addColumn<bool>("keyringAvailable");
        QTest::newRow("keyring answers") << true;
        QTest::newRow("no keyring service") << false;
    }
    // Scans whole directories instead of one known file, so a token written to a cache or data
    // file would be found as well.
    void noTokenReachesAnyFileOfTheApp()
    {
        QFETCH(bool, keyringAvailable);
        QTemporaryDir home;
        const QByteArray saved[] = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME"),
                                    qgetenv("XDG_CACHE_HOME")};
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
        // A failed QVERIFY returns early; the guard puts the variables back on that path too, so
        // later tests do not inherit the temporary folders.
        auto restore = qScopeGuard([&] {
            qputenv("XDG_CONFIG_HOME", saved[0]);
            qputenv("XDG_DATA_HOME", saved[1]);
            qputenv("XDG_CACHE_HOME", saved[2]);
        });
        // Confirms that the default path follows the variables set above. If it did not, the test
        // would stop here before writing to the real preferences of whoever runs it.
        QVERIFY(SettingsKeyValueStore::defaultFilePath().startsWith(home.path()));

        auto secrets = std::make_unique<MemorySecretStore>();
        secrets->available = keyringAvailable;
        if (!keyringAvailable)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no keyring service answered"));
        AppModel model(std::make_unique<SettingsKeyValueStore>(SettingsKeyValueStore::defaultFilePath()),
                       std::move(secrets));
        // Init reports success in both rows: a missing keyring is no reason to refuse to start.
        QVERIFY(run(model.init()));
        run(model.saveAppToken(sampleToken()));
        run(model.saveUser(sampleUser()));
        // The language and the voice note are not secret, so they put something in the file even
        // when the tokens stay in memory.
        run(model.saveTranscriptionLanguageCode("en"));
        run(model.saveUpdateVoiceNote(voiceNote("a", "A")));

        int files = 0;
        for (const QString &dir : {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                   QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                   QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)}) {
            // Hidden files and subfolders are included, since a leak could sit in either.
            QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                // A file that cannot be opened fails the test instead of being passed over unread.
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray bytes = f.readAll();
                ++files;
                for (const QString &secret : {kAccess, kRefresh, kIdToken})
                    QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(f.fileName()));
            }
        }
        QVERIFY(files > 0); // the preferences file was written and scanned
        const QFileInfo info(SettingsKeyValueStore::defaultFilePath());
        // Only the read and write bits of group and others are compared, and all four must be
        // clear: mode 600 passes, while 644 fails on two of them.
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(AppModelTest)
#include "test_app_model.moc"

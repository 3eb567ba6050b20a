#pragma once
// The preferences store of the main engine: signed-in state (token and user), voice notes of
// unfinished uploads, the locally kept meeting list, the push token, the Google server
// authorisation code, the transcription language, and two observable in-memory values.
//
// init() reads everything into memory; getters answer from there at once, writers complete once
// the value is stored. Secrets (appToken, userData, fcmToken, google_server_auth_code) are kept in
// the desktop keyring under their key names; everything else in a private preferences file. When
// no keyring service answers, it does not answer in time (a keyring waiting for an unlock prompt
// that never comes) or it refuses (locked, access denied), secrets stay in memory for this run
// only (never in a plain file) and secureStorageNotice tells the user once that they will have to
// sign in again next time, with the keyring's reason for a refusal.

#include "data/datasource/local/key_value_store.h"
#include "data/datasource/local/secret_store.h"
#include "ground/records/agenda.h"
#include "ground/records/auth_models.h"
#include "ground/records/calendar_meeting_do.h"
#include "ground/records/recording_session.h"
#include "ground/wire/json.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class AppModel : public QObject {
    Q_OBJECT
    // The two observable values: the sign-in state (isLoggedInNotifier) and the insights layout
    // version (insightsVersionNotifier) are notifying properties; listeners connect to
    // isLoggedInChanged / insightsVersionChanged, which fire only when the value changes.
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY isLoggedInChanged)
    Q_PROPERTY(InsightsVersion insightsVersion READ getInsightsVersion NOTIFY insightsVersionChanged)
    Q_PROPERTY(QString secureStorageNotice READ secureStorageNotice NOTIFY secureStorageNoticeChanged)
public:
    enum class InsightsVersion { v2, v3 };
    Q_ENUM(InsightsVersion)

    static inline const QString kAppToken = QStringLiteral("appToken");
    static inline const QString kUserData = QStringLiteral("userData");
    static inline const QString kVoiceNotes = QStringLiteral("voiceNotes");
    static inline const QString kCalendarEvents = QStringLiteral("calendar_events");
    static inline const QString kTranscriptionLanguageCode = QStringLiteral("transcriptionLanguageCode");
    static inline const QString kFcmToken = QStringLiteral("fcmToken");
    static inline const QString kServerAuthCode = QStringLiteral("google_server_auth_code");
    static inline const QString kLegacyInsightsVersion = QStringLiteral("insightsVersion");
    // The keys whose values go to the keyring.
    static const QStringList &secretKeys();

    AppModel(std::unique_ptr<KeyValueStore> plain, std::unique_ptr<SecretStore> secrets,
             QObject *parent = nullptr);
    ~AppModel() override;

    // The store on the user's preferences file and the desktop keyring, each keyring operation
    // limited to TimeLimitedSecretStore::kDefaultLimit on `clock`.
    static std::unique_ptr<AppModel> createDefault(Clock &clock);
    // The engine's registered instance (registered by start-up before init()).
    static AppModel &of(engine::Engine &engine);

    // Reads every value into memory, drops the legacy key, sets isLoggedIn. Answers true.
    QCoro::Task<bool> init();
    bool isOpen() const { return m_open; }

    QCoro::Task<> saveAppToken(AppToken token);
    std::optional<AppToken> getAppToken() const;
    QCoro::Task<> saveUser(UserDo user);
    // A sign-in's token and user: both are stored or, when one cannot be, neither (the token
    // stored before stays); the failure is rethrown.
    QCoro::Task<> saveSignIn(AppToken token, UserDo user);
    std::optional<UserDo> getUser() const;

    QCoro::Task<QList<VoiceNoteData>> getVoiceNotes();
    QCoro::Task<> saveUpdateVoiceNote(VoiceNoteData note);
    QCoro::Task<> deleteVoiceNote(std::optional<QString> id);
    QCoro::Task<> clearVoiceNotes();

    // Meetings are kept in their local form (CalendarMeetingDo::toJsonToSaveLocally).
    QCoro::Task<QList<CalendarMeetingPtr>> getCalendarEventList();
    QCoro::Task<> saveCalendarEventList(QList<CalendarMeetingPtr> meetings);
    QCoro::Task<> updateMeetingsAgendaList(std::optional<QString> meetingId, QList<Agenda> agenda);
    QCoro::Task<> updateCalendarEventMeeting(CalendarMeetingPtr meeting);

    QCoro::Task<> saveTranscriptionLanguageCode(QString code);
    QString getTranscriptionLanguageCode() const;
    QCoro::Task<> saveFCMToken(QString token);
    std::optional<QString> getFCMToken() const;
    QCoro::Task<> saveServerAuthCode(QString code);
    std::optional<QString> getServerAuthCode() const;

    InsightsVersion getInsightsVersion() const { return m_insightsVersion; }
    QCoro::Task<> setInsightsVersion(InsightsVersion version);

    // Removes every stored value (keyring entries included) and signs out.
    QCoro::Task<> clearAllData();

    bool isLoggedIn() const { return m_isLoggedIn; }
    // Non-empty once secrets could not reach the keyring; meant to be shown to the user once.
    QString secureStorageNotice() const { return m_secureStorageNotice; }
    bool secretsInMemoryOnly() const { return m_secretsInMemoryOnly; }

signals:
    void isLoggedInChanged(bool loggedIn);
    void insightsVersionChanged(mirel::AppModel::InsightsVersion version);
    void secureStorageNoticeChanged();
    // A token or a user was stored (a sign-in completes with both).
    void credentialsChanged();

private:
    void requireOpen() const;
    QList<VoiceNoteData> readVoiceNotes() const;
    void writeVoiceNotes(const QList<VoiceNoteData> &notes);
    void updateOrAddVoiceNote(const VoiceNoteData &note);
    void removeVoiceNotes(const QString &id);
    QList<CalendarMeetingPtr> readMeetings() const;
    void writeMeetings(const QList<CalendarMeetingPtr> &meetings);
    void setAgenda(const QString &meetingId, const QList<Agenda> &agenda);
    void replaceLastMeeting(const CalendarMeetingPtr &meeting);
    std::optional<QString> text(const QString &key) const;
    QStringList textList(const QString &key) const;
    void writePlain(const QString &key, const QVariant &value);
    QCoro::Task<> writeSecret(QString key, QString value);
    // Puts back what `key` held before a write: the old value, or nothing.
    QCoro::Task<> restoreSecret(QString key, std::optional<QString> previous);
    void keepSecretsInMemory(const SecretStoreError &why);
    void setLoggedIn(bool loggedIn);

    std::unique_ptr<KeyValueStore> m_plain;
    std::unique_ptr<SecretStore> m_secrets;
    std::map<QString, QVariant> m_values;
    bool m_open = false;
    bool m_isLoggedIn = false;
    bool m_secretsInMemoryOnly = false;
    bool m_keyringRefused = false; // in memory because the keyring refused, not because it is missing
    InsightsVersion m_insightsVersion = InsightsVersion::v2;
    QString m_secureStorageNotice;
};

} // namespace mirel

/*
 * Keeps the application's stored values in one in-memory map, backed by a plain store and a secret
 * store. init() must finish first: it fills the map, opens the model and derives the sign-in state
 * from the stored user, and accessors that reach the map throw before that. Getters answer from
 * the map, parsing JSON text on each call, while writers go to the backing store first and then
 * update the map. Voice notes and meetings are lists of JSON texts, so a change to one entry
 * reads, edits and rewrites its whole list. Once the keyring fails, secrets live in the map alone
 * for the rest of the run.
 */
#include "data/datasource/local/app_model.h"

#include "engine/engine.h"

#include <QDebug>

namespace mirel {

namespace {

QString jsonText(const Json &j) { return QString::fromStdString(j.dump()); }

} // namespace

// init() loads exactly these keys from the keyring and clearAllData() removes exactly these. A key
// written through writeSecret() but missing here would not be read back on the next start, nor
// removed from the keyring at sign-out.
const QStringList &AppModel::secretKeys()
{
    static const QStringList keys{kAppToken, kUserData, kFcmToken, kServerAuthCode};
    return keys;
}

AppModel::AppModel(std::unique_ptr<KeyValueStore> plain, std::unique_ptr<SecretStore> secrets,
                   QObject *parent)
    : QObject(parent), m_plain(std::move(plain)), m_secrets(std::move(secrets))
{
}

AppModel::~AppModel() = default;

std::unique_ptr<AppModel> AppModel::createDefault(Clock &clock)
{
    return std::make_unique<AppModel>(
        std::make_unique<SettingsKeyValueStore>(SettingsKeyValueStore::defaultFilePath()),
        std::make_unique<TimeLimitedSecretStore>(std::make_unique<KeychainSecretStore>(QStringLiteral("Mirel")), clock));
}

AppModel &AppModel::of(engine::Engine &engine) { return engine.objects().get<AppModel>(); }

QCoro::Task<bool> AppModel::init()
{
    m_values = m_plain->loadAll();
    // Secrets come from the keyring only.
    for (const QString &key : secretKeys())
        m_values.erase(key);
    // The flag is tested before each key, so after the first failed read the remaining keys are
    // not tried and stay absent. A key the keyring does not hold is left out of the map too, so
    // its getter answers nullopt.
    for (const QString &key : secretKeys()) {
        if (m_secretsInMemoryOnly)
            break;
        try {
            if (auto value = co_await m_secrets->read(key))
                m_values[key] = *value;
        } catch (const SecretStoreError &e) {
            // Unreadable keyring: nothing of it can be trusted for this run.
            keepSecretsInMemory(e);
        }
    }
    if (m_values.count(kLegacyInsightsVersion)) {
        m_plain->remove(kLegacyInsightsVersion);
        m_values.erase(kLegacyInsightsVersion);
    }
    // Must come before getUser() below, which goes through text() and requireOpen() and would
    // otherwise throw std::logic_error.
    m_open = true;
    bool hasUser = false;
    try {
        hasUser = getUser().has_value();
    } catch (const wire::WireError &) {
        // A damaged stored user must not keep the application from starting: signed out.
        qWarning().noquote() << "[AppModel] the stored user could not be read; treating as signed out";
    }
    // Only the stored user decides the sign-in state; a token without a user counts as signed out.
    setLoggedIn(hasUser);
    co_return true;
}

// Guards against a read before init() passing for a missing value. In a coroutine the exception
// reaches the caller when the task is awaited.
void AppModel::requireOpen() const
{
    if (!m_open)
        throw std::logic_error("the preferences store is used before init()");
}

std::optional<QString> AppModel::text(const QString &key) const
{
    requireOpen();
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second.toString();
}

// A missing key and a stored empty list read alike.
QStringList AppModel::textList(const QString &key) const
{
    requireOpen();
    const auto it = m_values.find(key);
    return it == m_values.end() ? QStringList() : it->second.toStringList();
}

void AppModel::writePlain(const QString &key, const QVariant &value)
{
    requireOpen();
    // The store comes before the map, so if setValue() throws, getters keep answering the old
    // value.
    m_plain->setValue(key, value);
    m_values[key] = value;
}

// Key and value are taken by value because the coroutine still needs them after the keyring write,
// when a caller's references might be gone. A SecretStoreError ends here by switching to memory;
// any other exception reaches the caller.
QCoro::Task<> AppModel::writeSecret(QString key, QString value)
{
    requireOpen();
    if (!m_secretsInMemoryOnly) {
        // A keyring that refuses (locked, access denied) is as good as none: the value is kept
        // in memory for this run, never lost and never written anywhere else.
        std::optional<SecretStoreError> refusal;
        try {
            co_await m_secrets->write(key, value);
        } catch (const SecretStoreError &e) {
            refusal = e;
        }
        if (refusal)
            keepSecretsInMemory(*refusal);
    }
    // Reached whether the keyring took the value, refused it or was skipped, so getters see the
    // new value in all three cases.
    m_values[key] = value;
}

void AppModel::keepSecretsInMemory(const SecretStoreError &why)
{
    // The first failure settles the mode and the notice; later ones change nothing, and the flag
    // is not reset during the run.
    if (m_secretsInMemoryOnly)
        return;
    m_secretsInMemoryOnly = true;
    m_keyringRefused = !why.unavailable();
    if (why.unavailable()) {
        qWarning().noquote() << "[AppModel] no keyring service answered; sign-in data is kept in memory "
                                "for this session only";
        m_secureStorageNotice = tr("The system keyring is not available. You will have to sign in "
                                   "again the next time you open the app.");
    } else {
        // The keyring's own words (no value is ever part of them).
        QString reason = QString::fromStdString(why.what()).trimmed();
        // Cuts at the first separator only, so a reason with its own colon stays whole: in
        // "keyring write failed: access denied: locked" it is found at index 20, and mid(22) gives
        // "access denied: locked". A message without a separator is shown in full.
        if (const qsizetype colon = reason.indexOf(QLatin1String(": ")); colon >= 0 && colon + 2 < reason.size())
            reason = reason.mid(colon + 2); // "keyring write failed: <the keyring's text>"
        qWarning().noquote() << "[AppModel] the keyring refused; sign-in data is kept in memory for this "
                                "session only:" << reason;
        m_secureStorageNotice = tr("Your sign-in will not be remembered: the system keyring refused it "
                                   "(%1). You will have to sign in again the next time you open the "
                                   "app.").arg(reason);
    }
    emit secureStorageNoticeChanged();
}

void AppModel::setLoggedIn(bool loggedIn)
{
    if (m_isLoggedIn == loggedIn)
        return;
    // Set before the signal, so a directly connected slot that reads isLoggedIn() sees the new
    // state.
    m_isLoggedIn = loggedIn;
    emit isLoggedInChanged(loggedIn);
}

// --- token and user -------------------------------------------------------------------------

QCoro::Task<> AppModel::saveAppToken(AppToken token)
{
    // Storing a token leaves isLoggedIn as it is; saveUser() or saveSignIn() turns it on.
    co_await writeSecret(kAppToken, jsonText(token.toJson()));
    emit credentialsChanged();
}

std::optional<AppToken> AppModel::getAppToken() const
{
    const auto stored = text(kAppToken);
    if (!stored)
        return std::nullopt;
    return AppToken::fromJson(wire::parseJson(stored->toUtf8()));
}

QCoro::Task<> AppModel::saveUser(UserDo user)
{
    co_await writeSecret(kUserData, jsonText(user.toJson()));
    setLoggedIn(true);
    emit credentialsChanged();
}

QCoro::Task<> AppModel::saveSignIn(AppToken token, UserDo user)
{
    // Read before the write below, which replaces this value in the map.
    const std::optional<QString> previousToken = text(kAppToken);
    co_await writeSecret(kAppToken, jsonText(token.toJson()));
    std::exception_ptr failure;
    try {
        co_await writeSecret(kUserData, jsonText(user.toJson()));
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept here and
        // the token is rolled back after the block.
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await restoreSecret(kAppToken, previousToken);
        } catch (const std::exception &e) {
            // A failed rollback is only logged, so that the caller gets the original failure from
            // the rethrow below.
            qWarning().noquote() << "[AppModel] the new token could not be taken back:" << e.what();
        }
        std::rethrow_exception(failure);
    }
    // Signalled only after both values are stored, so listeners find the new token and the new
    // user together.
    setLoggedIn(true);
    emit credentialsChanged();
}

// With no previous value the key is removed rather than written empty, so getters answer nullopt
// again. In memory-only mode the keyring is left alone.
QCoro::Task<> AppModel::restoreSecret(QString key, std::optional<QString> previous)
{
    if (previous) {
        co_await writeSecret(key, *previous);
        co_return;
    }
    if (!m_secretsInMemoryOnly)
        co_await m_secrets->remove(key);
    m_values.erase(key);
}

std::optional<UserDo> AppModel::getUser() const
{
    const auto stored = text(kUserData);
    if (!stored)
        return std::nullopt;
    return UserDo::fromJson(wire::parseJson(stored->toUtf8()));
}

// --- voice notes ----------------------------------------------------------------------------

QList<VoiceNoteData> AppModel::readVoiceNotes() const
{
    QList<VoiceNoteData> out;
    for (const QString &t : textList(kVoiceNotes))
        out << VoiceNoteData::fromJson(wire::parseJson(t.toUtf8()));
    return out;
}

void AppModel::writeVoiceNotes(const QList<VoiceNoteData> &notes)
{
    QStringList texts;
    for (const auto &n : notes)
        texts << jsonText(n.toJson());
    writePlain(kVoiceNotes, texts);
}

QCoro::Task<QList<VoiceNoteData>> AppModel::getVoiceNotes()
{
    co_return readVoiceNotes();
}

QCoro::Task<> AppModel::saveUpdateVoiceNote(VoiceNoteData note)
{
    updateOrAddVoiceNote(note);
    co_return;
}

void AppModel::updateOrAddVoiceNote(const VoiceNoteData &note)
{
    // A note without an identifier could not be matched or deleted later, so it is dropped without
    // an error.
    if (!note.id)
        return;
    // From this read to the write below nothing is awaited, so another coroutine on the same
    // thread cannot change the list in between.
    QList<VoiceNoteData> notes = readVoiceNotes();
    bool updated = false;
    for (VoiceNoteData &entry : notes) {
        if (entry.id == note.id) {
            entry.clone(note); // new title and times; identifier and position stay
            updated = true;
            break;
        }
    }
    if (!updated) {
        qDebug().noquote() << "📌 New voice note added: " + *note.id;
        notes << note;
    }
    writeVoiceNotes(notes);
}

QCoro::Task<> AppModel::deleteVoiceNote(std::optional<QString> id)
{
    if (id)
        removeVoiceNotes(*id);
    co_return;
}

void AppModel::removeVoiceNotes(const QString &id)
{
    QList<VoiceNoteData> notes = readVoiceNotes();
    qDebug().noquote() << "📦 Voice notes before deletion: " + QString::number(notes.size());
    // Removes every entry with this identifier, whereas an update stops at the first match.
    // Entries without an identifier never match.
    notes.removeIf([&](const VoiceNoteData &entry) { return entry.id == id; });
    // An emptied list is stored as an empty list, not removed.
    writeVoiceNotes(notes);
}

QCoro::Task<> AppModel::clearVoiceNotes()
{
    writePlain(kVoiceNotes, QStringList());
    co_return;
}

// --- meeting list ---------------------------------------------------------------------------

QList<CalendarMeetingPtr> AppModel::readMeetings() const
{
    QList<CalendarMeetingPtr> out;
    for (const QString &t : textList(kCalendarEvents))
        out << CalendarMeetingDo::fromJson(wire::parseJson(t.toUtf8()));
    return out;
}

void AppModel::writeMeetings(const QList<CalendarMeetingPtr> &meetings)
{
    // The local form names the bot after the signed-in user; an unreadable user counts as none.
    std::optional<QString> userName;
    try {
        if (auto user = getUser())
            userName = user->name;
    } catch (const wire::WireError &) {
    }
    QStringList texts;
    for (const auto &m : meetings)
        texts << jsonText(m->toJsonToSaveLocally(userName));
    writePlain(kCalendarEvents, texts);
}

QCoro::Task<QList<CalendarMeetingPtr>> AppModel::getCalendarEventList()
{
    co_return readMeetings();
}

QCoro::Task<> AppModel::saveCalendarEventList(QList<CalendarMeetingPtr> meetings)
{
    writeMeetings(meetings);
    co_return;
}

QCoro::Task<> AppModel::updateMeetingsAgendaList(std::optional<QString> id, QList<Agenda> agenda)
{
    if (id)
        setAgenda(*id, agenda);
    co_return;
}

void AppModel::setAgenda(const QString &meetingId, const QList<Agenda> &agenda)
{
    // The list is const but its elements are pointers, so the agenda is set on the meetings
    // themselves and the write below stores it. Every meeting with this identifier gets it; an
    // unknown identifier rewrites the list unchanged.
    const QList<CalendarMeetingPtr> meetings = readMeetings();
    for (const auto &m : meetings)
        if (m->id == meetingId)
            m->agenda = agenda;
    writeMeetings(meetings);
}

QCoro::Task<> AppModel::updateCalendarEventMeeting(CalendarMeetingPtr meeting)
{
    replaceLastMeeting(meeting);
    co_return;
}

void AppModel::replaceLastMeeting(const CalendarMeetingPtr &meeting)
{
    QList<CalendarMeetingPtr> meetings = readMeetings();
    // Searches from the end, so of several meetings with the same identifier only the last is
    // replaced: with ids a, b, a, replacing a changes index 2. An empty list starts at -1 and
    // skips the loop, which is why the index is signed. An unknown meeting is not added.
    for (qsizetype i = meetings.size() - 1; i >= 0; --i) {
        if (meetings[i]->id == meeting->id) {
            meetings[i] = meeting;
            break;
        }
    }
    writeMeetings(meetings);
}

// --- small values ---------------------------------------------------------------------------

QCoro::Task<> AppModel::saveTranscriptionLanguageCode(QString code)
{
    writePlain(kTranscriptionLanguageCode, code);
    qDebug().noquote() << "💾 Saved transcription language code globally: " + code;
    co_return;
}

QString AppModel::getTranscriptionLanguageCode() const
{
    // The default applies only while no code is stored, which is also the case after
    // clearAllData().
    return text(kTranscriptionLanguageCode).value_or(QStringLiteral("en"));
}

QCoro::Task<> AppModel::saveFCMToken(QString token) { co_await writeSecret(kFcmToken, token); }

std::optional<QString> AppModel::getFCMToken() const { return text(kFcmToken); }

QCoro::Task<> AppModel::saveServerAuthCode(QString code)
{
    co_await writeSecret(kServerAuthCode, code);
}

std::optional<QString> AppModel::getServerAuthCode() const { return text(kServerAuthCode); }

QCoro::Task<> AppModel::setInsightsVersion(InsightsVersion version)
{
    // Held in memory only: a new run starts at v2 again, and clearAllData() does not reset it.
    if (m_insightsVersion != version) {
        m_insightsVersion = version;
        emit insightsVersionChanged(version);
    }
    co_return;
}

QCoro::Task<> AppModel::clearAllData()
{
    requireOpen();
    m_plain->clear();
    std::exception_ptr failure;
    // The keyring is skipped only when it was unavailable, as each further removal would fail the
    // same way.
    if (!m_secretsInMemoryOnly || m_keyringRefused) {
        // A keyring that refused a write may still hold an earlier sign-in: it is asked to
        // forget it too, and whatever it answers the run is signed out.
        for (const QString &key : secretKeys()) {
            try {
                co_await m_secrets->remove(key);
            } catch (const SecretStoreError &e) {
                // Only the first refusal is kept, and the loop goes on so that the other keys are
                // still removed. An unavailable keyring, or one that had already refused earlier
                // in the run, is not reported as a failure.
                if (!e.unavailable() && !failure && !m_secretsInMemoryOnly)
                    failure = std::current_exception();
            }
        }
    }
    // Signed out in this run whatever the keyring said; a failed removal is still reported.
    m_values.clear();
    setLoggedIn(false);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace mirel

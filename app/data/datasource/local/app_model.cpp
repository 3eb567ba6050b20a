#include "data/datasource/local/app_model.h"

#include "engine/engine.h"

#include <QDebug>

namespace mirel {

namespace {

std::optional<QString> idOf(const Json &object, std::initializer_list<const char *> keys)
{
    if (!object.is_object())
        return std::nullopt;
    for (const char *key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
        if (it != object.end() && !it->is_null())
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> voiceNoteId(const Json &note) { return idOf(note, {"id"}); }
// A meeting's identifier: "id", or "meeting_id" when "id" is missing or null.
std::optional<QString> meetingId(const Json &meeting) { return idOf(meeting, {"id", "meeting_id"}); }

Json parseObject(const QString &text)
{
    Json value = wire::parseJson(text.toUtf8());
    if (!value.is_object())
        throw wire::WireError("$", std::string("expected object, found ") + wire::kindName(value));
    return value;
}

QList<Json> parseObjects(const QStringList &texts)
{
    QList<Json> out;
    out.reserve(texts.size());
    for (const QString &t : texts)
        out << parseObject(t);
    return out;
}

QStringList encode(const QList<Json> &objects)
{
    QStringList out;
    out.reserve(objects.size());
    for (const Json &o : objects)
        out << QString::fromStdString(o.dump());
    return out;
}

QString jsonText(const Json &j) { return QString::fromStdString(j.dump()); }

} // namespace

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

std::unique_ptr<AppModel> AppModel::createDefault()
{
    return std::make_unique<AppModel>(
        std::make_unique<SettingsKeyValueStore>(SettingsKeyValueStore::defaultFilePath()),
        std::make_unique<KeychainSecretStore>(QStringLiteral("Mirel")));
}

AppModel &AppModel::of(engine::Engine &engine) { return engine.objects().get<AppModel>(); }

QCoro::Task<bool> AppModel::init()
{
    m_values = m_plain->loadAll();
    // Secrets come from the keyring only.
    for (const QString &key : secretKeys())
        m_values.erase(key);
    for (const QString &key : secretKeys()) {
        if (m_secretsInMemoryOnly)
            break;
        try {
            if (auto value = co_await m_secrets->read(key))
                m_values[key] = *value;
        } catch (const SecretStoreError &) {
            // Unreadable keyring: nothing of it can be trusted for this run.
            keepSecretsInMemory();
        }
    }
    if (m_values.count(kLegacyInsightsVersion)) {
        m_plain->remove(kLegacyInsightsVersion);
        m_values.erase(kLegacyInsightsVersion);
    }
    m_open = true;
    bool hasUser = false;
    try {
        hasUser = getUser().has_value();
    } catch (const wire::WireError &) {
        // A damaged stored user must not keep the application from starting: signed out.
        qWarning().noquote() << "[AppModel] the stored user could not be read; treating as signed out";
    }
    setLoggedIn(hasUser);
    co_return true;
}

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

QStringList AppModel::textList(const QString &key) const
{
    requireOpen();
    const auto it = m_values.find(key);
    return it == m_values.end() ? QStringList() : it->second.toStringList();
}

void AppModel::writePlain(const QString &key, const QVariant &value)
{
    requireOpen();
    m_plain->setValue(key, value);
    m_values[key] = value;
}

QCoro::Task<> AppModel::writeSecret(QString key, QString value)
{
    requireOpen();
    if (!m_secretsInMemoryOnly) {
        bool unavailable = false;
        try {
            co_await m_secrets->write(key, value);
        } catch (const SecretStoreError &e) {
            if (!e.unavailable())
                throw;
            unavailable = true;
        }
        if (unavailable)
            keepSecretsInMemory();
    }
    m_values[key] = value;
}

void AppModel::keepSecretsInMemory()
{
    if (m_secretsInMemoryOnly)
        return;
    m_secretsInMemoryOnly = true;
    qWarning().noquote() << "[AppModel] no keyring service answered; sign-in data is kept in memory "
                            "for this session only";
    m_secureStorageNotice = tr("The system keyring is not available. You will have to sign in "
                               "again the next time you open the app.");
    emit secureStorageNoticeChanged();
}

void AppModel::setLoggedIn(bool loggedIn)
{
    if (m_isLoggedIn == loggedIn)
        return;
    m_isLoggedIn = loggedIn;
    emit isLoggedInChanged(loggedIn);
}

// --- token and user -------------------------------------------------------------------------

QCoro::Task<> AppModel::saveAppToken(AppToken token)
{
    co_await writeSecret(kAppToken, jsonText(token.toJson()));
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
}

std::optional<UserDo> AppModel::getUser() const
{
    const auto stored = text(kUserData);
    if (!stored)
        return std::nullopt;
    return UserDo::fromJson(wire::parseJson(stored->toUtf8()));
}

// --- voice notes ----------------------------------------------------------------------------

QCoro::Task<QList<Json>> AppModel::getVoiceNotes()
{
    co_return parseObjects(textList(kVoiceNotes));
}

QCoro::Task<> AppModel::saveUpdateVoiceNote(Json note)
{
    const auto id = voiceNoteId(note);
    if (!id)
        co_return;
    QList<Json> notes = parseObjects(textList(kVoiceNotes));
    bool updated = false;
    for (Json &entry : notes) {
        if (voiceNoteId(entry) == id) {
            // Same note: take the new title and times, keep its identifier and position.
            for (const char *key : {"title", "localTime", "createdAt"})
                entry[key] = note.contains(key) ? note[key] : Json(nullptr);
            updated = true;
            break;
        }
    }
    if (!updated) {
        qDebug().noquote() << "📌 New voice note added: " + *id;
        notes << note;
    }
    writePlain(kVoiceNotes, encode(notes));
}

QCoro::Task<> AppModel::deleteVoiceNote(std::optional<QString> id)
{
    if (!id)
        co_return;
    QList<Json> notes = parseObjects(textList(kVoiceNotes));
    qDebug().noquote() << "📦 Voice notes before deletion: " + QString::number(notes.size());
    notes.removeIf([&](const Json &entry) { return voiceNoteId(entry) == id; });
    if (notes.isEmpty())
        co_await clearVoiceNotes();
    else
        writePlain(kVoiceNotes, encode(notes));
}

QCoro::Task<> AppModel::clearVoiceNotes()
{
    writePlain(kVoiceNotes, QStringList());
    co_return;
}

// --- meeting list ---------------------------------------------------------------------------

QCoro::Task<QList<Json>> AppModel::getCalendarEventList()
{
    co_return parseObjects(textList(kCalendarEvents));
}

QCoro::Task<> AppModel::saveCalendarEventList(QList<Json> meetings)
{
    writePlain(kCalendarEvents, encode(meetings));
    co_return;
}

QCoro::Task<> AppModel::updateMeetingsAgendaList(std::optional<QString> id, Json agenda)
{
    if (!id)
        co_return;
    QList<Json> meetings = parseObjects(textList(kCalendarEvents));
    for (Json &meeting : meetings)
        if (meetingId(meeting) == id)
            meeting["agenda"] = agenda.is_array() ? agenda : Json::array();
    writePlain(kCalendarEvents, encode(meetings));
}

QCoro::Task<> AppModel::updateCalendarEventMeeting(Json meeting)
{
    QList<Json> meetings = parseObjects(textList(kCalendarEvents));
    const auto id = meetingId(meeting);
    for (qsizetype i = meetings.size() - 1; i >= 0; --i) {
        if (meetingId(meetings[i]) == id) {
            meetings[i] = std::move(meeting);
            break;
        }
    }
    writePlain(kCalendarEvents, encode(meetings));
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
    if (!m_secretsInMemoryOnly) {
        for (const QString &key : secretKeys()) {
            try {
                co_await m_secrets->remove(key);
            } catch (const SecretStoreError &e) {
                if (!e.unavailable() && !failure)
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

#pragma once
// The calendar accounts linked to the user's account: loading them, linking a Google account
// (the browser sign-in's access token) or an Outlook account (a Microsoft authorisation code with
// its PKCE verifier), and unlinking one of them. The screen (sync_calendar_screen.h) turns the
// state into tiles and toasts.
//
// Every emitted copy replaces errorMessage (a copy that names none clears it), so the start of
// the next attempt clears an earlier failure and a repeated failure reads as a new message.
// Cancelled sign-ins end silently. Tokens, codes and verifiers are never logged.

#include "data/datasource/remote/api_support.h"
#include "data/services/auth/provider_sign_in.h"
#include "ground/records/auth_models.h"
#include "presentation/abstract/state_holder.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace mirel {

namespace engine {
class Engine;
}
class ApiException;
class AuthRepository;

class SyncCalendarStatuses {
    Q_GADGET
public:
    enum class Status { initial, loading, loaded, failure };
    Q_ENUM(Status)
};
using SyncCalendarStatus = SyncCalendarStatuses::Status;

struct SyncCalendarState {
    Q_GADGET
    Q_PROPERTY(mirel::SyncCalendarStatuses::Status status MEMBER status)
    Q_PROPERTY(QString errorMessage READ errorText)
    Q_PROPERTY(bool isLinking MEMBER isLinking)
    Q_PROPERTY(QString unlinkingAccountId READ unlinkingText)
public:
    SyncCalendarStatus status = SyncCalendarStatus::initial;
    LinkedAccountsResponse accounts;
    std::optional<QString> errorMessage;
    bool isLinking = false;
    std::optional<QString> unlinkingAccountId; // the account being disconnected

    // The fields a copy changes: a field left out keeps its value, except errorMessage, which
    // takes the given value and so is cleared whenever it is not given.
    // clearUnlinkingAccountId empties unlinkingAccountId.
    struct Changes {
        std::optional<SyncCalendarStatus> status;
        std::optional<LinkedAccountsResponse> accounts;
        std::optional<QString> errorMessage;
        std::optional<bool> isLinking;
        std::optional<QString> unlinkingAccountId;
        bool clearUnlinkingAccountId = false;
    };
    SyncCalendarState copyWith(const Changes &changes) const;

    QString errorText() const { return errorMessage.value_or(QString()); }
    QString unlinkingText() const { return unlinkingAccountId.value_or(QString()); }
    bool operator==(const SyncCalendarState &other) const;
};

class SyncCalendarCubit : public StateHolder<SyncCalendarState> {
    Q_OBJECT
public:
    static inline const QString kLoadFailed = QStringLiteral("Failed to load linked accounts");
    static inline const QString kNoGoogleToken = QStringLiteral("Failed to get Google access token");
    static inline const QString kNoGoogleCredentials = QStringLiteral("Failed to get Google credentials");

    // What the cubit works with. The providers may be null (no browser sign-in: nothing links).
    struct Services {
        AuthRepository *repository = nullptr;
        ApiContext api; // GET /authentication/accounts
        GoogleAuthService *google = nullptr;
        MicrosoftAuthService *microsoft = nullptr;
        std::function<void(QString event)> logEvent; // analytics, with platform "unknown"
    };

    explicit SyncCalendarCubit(Services services, ErrorSink errors = {}, QObject *parent = nullptr);
    // The engine's repository, API context, providers (a locator registration first) and analytics.
    static std::unique_ptr<SyncCalendarCubit> create(engine::Engine &engine);

    // loading, then loaded with the lists, or failure with kLoadFailed (the lists kept).
    QCoro::Task<> loadLinkedAccounts();
    // True when the account was linked (the lists are reloaded first).
    QCoro::Task<bool> linkGoogleCalendarMobile();
    QCoro::Task<bool> linkMicrosoftCalendarMobile();
    // True when the account was removed (the lists are reloaded first).
    QCoro::Task<bool> unlinkGoogleCalendar(QString accountId);
    QCoro::Task<bool> unlinkMicrosoftCalendar(QString accountId);

    // The user text of a failure: the service's message when it gave one, else "Invalid request"
    // (bad request), "Authentication required" (unauthorised) or "Something went wrong. Please
    // try again.".
    static QString messageFromException(const ApiException &exception);
    // Anything else that was thrown (a failed provider flow) gets the last of these texts.
    static QString messageFromException(std::exception_ptr error);

protected:
    void onClose() override;

private:
    // The Google link envelope: access_token and code, each only when not empty.
    QCoro::Task<bool> sendLinkToBackend(QString accessToken, QString serverAuthCode);
    QCoro::Task<bool> sendLink(Json envelope);
    QCoro::Task<bool> unlink(QString accountId, QString provider);
    void fail(const QString &message, bool endLinking);
    void logEvent(const char *name) const;

    Services m_services;
};

} // namespace mirel

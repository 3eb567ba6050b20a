#pragma once
// The account endpoints: sign-in, registration, one-time codes, password reset, calendar-account
// linking and account deletion. Every operation is one request through the second REST client
// (paths relative to the API root) and completes with an ApiResult, never by throwing: a
// transport failure, an error status or a cancelled request arrives as the client's Failure, an
// answer that does not read as the expected record as Failure(UnknownException) with the reader's
// text. Nothing is retried here.
//
// Callers hand over finished bodies; the repository only picks the path, the method and the
// record. The one body it builds itself is unlinking's {"account_id"}. Bodies carry passwords,
// codes and tokens: nothing here logs them.
//
// resetPassword shares POST authentication/reset-password with the profile repository's password
// change: here the body is {"reset_token", "new_password"} (the signed-out reset, which the
// service accepts without a bearer token); the profile's is {"current_password",
// "new_password"}. The service tells the two apart by their keys.

#include "data/network/dio_api_client.h"
#include "data/services/auth/provider_sign_in.h"
#include "ground/records/auth_models.h"

#include <QString>

namespace mirel {

// The sign-in methods of the login envelope.
namespace login_method {
inline constexpr const char *kSimpleAuth = "simple_auth";
inline constexpr const char *kGoogle = "google";
inline constexpr const char *kMicrosoft = "microsoft";
} // namespace login_method

// The body of sign-in and account linking: exactly {"method", "data"}.
Json loginEnvelope(const char *method, Json data);
// "simple_auth" credentials: the e-mail as given (callers trim it), the password exactly as typed.
Json simpleAuthData(const QString &email, const QString &password);
// "google" credentials: the access token, only when it is not empty (an empty object otherwise:
// callers send nothing then).
Json googleAuthData(const QString &accessToken);
// "microsoft" credentials: the code, the fixed redirect address and the flow's PKCE verifier.
Json microsoftAuthData(const QString &code, const QString &codeVerifier);

class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    // The client the requests go through.
    virtual ApiClient &apiClient() = 0;

    // POST authentication/login with a login envelope.
    virtual QCoro::Task<ApiResult<LoginResponse>> login(Json body) = 0;
    // POST authentication/register with {"email", "password", "name"}.
    virtual QCoro::Task<ApiResult<RegisterResponse>> register_(Json body) = 0;
    // POST authentication/verify-otp with {"email", "otp"}.
    virtual QCoro::Task<ApiResult<LoginResponse>> verifyOtp(Json body) = 0;
    // POST authentication/verify-forgot-password-otp with {"email", "otp"}.
    virtual QCoro::Task<ApiResult<VerifyForgotPasswordOtpResponse>> verifyForgotPasswordOtp(Json body) = 0;
    // POST authentication/resend-otp with {"email"}; the answer is not read.
    virtual QCoro::Task<ApiResult<Json>> resendOtp(Json body) = 0;
    // POST authentication/forgot-password with {"email"}; the answer is not read.
    virtual QCoro::Task<ApiResult<Json>> forgotPassword(Json body) = 0;
    // POST authentication/reset-password with {"reset_token", "new_password"} (see above).
    virtual QCoro::Task<ApiResult<Json>> resetPassword(Json body) = 0;
    // POST authentication/link-account with a "google" or "microsoft" login envelope.
    virtual QCoro::Task<ApiResult<LinkAccountResponse>> linkAccount(Json body) = 0;
    // DELETE authentication/accounts/<provider, lower case> with {"account_id"}; the identifier
    // travels only in the body.
    virtual QCoro::Task<ApiResult<UnlinkAccountResponse>> unlinkAccount(QString accountId, QString provider) = 0;
    // POST authentication/request-deletion with no body at all; the answer as a JSON object.
    virtual QCoro::Task<ApiResult<Json>> requestDeletion() = 0;
    // POST authentication/verify-deletion with {"otp"}; the answer is not read.
    virtual QCoro::Task<ApiResult<Json>> verifyDeletion(Json body) = 0;
};

class AuthRepositoryImpl final : public AuthRepository {
public:
    explicit AuthRepositoryImpl(ApiClient &client) : m_client(client) {}

    ApiClient &apiClient() override { return m_client; }

    QCoro::Task<ApiResult<LoginResponse>> login(Json body) override;
    QCoro::Task<ApiResult<RegisterResponse>> register_(Json body) override;
    QCoro::Task<ApiResult<LoginResponse>> verifyOtp(Json body) override;
    QCoro::Task<ApiResult<VerifyForgotPasswordOtpResponse>> verifyForgotPasswordOtp(Json body) override;
    QCoro::Task<ApiResult<Json>> resendOtp(Json body) override;
    QCoro::Task<ApiResult<Json>> forgotPassword(Json body) override;
    QCoro::Task<ApiResult<Json>> resetPassword(Json body) override;
    QCoro::Task<ApiResult<LinkAccountResponse>> linkAccount(Json body) override;
    QCoro::Task<ApiResult<UnlinkAccountResponse>> unlinkAccount(QString accountId, QString provider) override;
    QCoro::Task<ApiResult<Json>> requestDeletion() override;
    QCoro::Task<ApiResult<Json>> verifyDeletion(Json body) override;

private:
    ApiClient &m_client;
};

} // namespace mirel

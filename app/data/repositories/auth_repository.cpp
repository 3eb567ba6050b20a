/*
 * Turns each account operation into one awaited request on the ApiClient and hands its result back
 * unchanged. Login bodies are built in two steps: a provider function makes the credentials
 * object, then loginEnvelope() wraps it for login() or linkAccount(). Operations with a record
 * type pass reader() as the decoder, the others return Json. The only state is a reference to the
 * client, which must outlive the repository and its running tasks.
 */
#include "data/repositories/auth_repository.h"

#include <QUrl>
#include <stdexcept>

namespace mirel {

namespace {
// Record appears in no parameter, so callers have to name it. The lambda captures nothing and can
// therefore outlive this call.
template <class Record>
Decoder<Record> reader()
{
    return [](const Json &answer) { return Record::fromJson(answer); };
}

// QString holds UTF-16; toStdString() converts to UTF-8, the encoding JSON text uses.
std::string text(const QString &value) { return value.toStdString(); }
} // namespace

Json loginEnvelope(const char *method, Json data)
{
    // With kGoogle and the token "abc" the result is {"method": "google", "data": {"access_token":
    // "abc"}}.
    return Json{{"method", method}, {"data", std::move(data)}};
}

Json simpleAuthData(const QString &email, const QString &password)
{
    return Json{{"email", text(email)}, {"password", text(password)}};
}

Json googleAuthData(const QString &accessToken)
{
    // Starts as an explicit object, because a default Json is null and an empty token would then
    // give null instead of {}.
    Json data = Json::object();
    if (!accessToken.isEmpty())
        data["access_token"] = text(accessToken);
    return data;
}

Json microsoftAuthData(const QString &code, const QString &codeVerifier)
{
    // OAuth expects the redirect address sent with a code to equal the one used to obtain it, so
    // the sign-in step must use this same constant.
    return Json{{"code", text(code)}, {"redirect_uri", kMicrosoftRedirectUri}, {"code_verifier", text(codeVerifier)}};
}

// The body is taken by value, here and below, so that it lives in the coroutine's frame and
// survives suspension.
QCoro::Task<ApiResult<LoginResponse>> AuthRepositoryImpl::login(Json body)
{
    co_return co_await m_client.post<LoginResponse>(QStringLiteral("authentication/login"), std::move(body),
                                                    reader<LoginResponse>());
}

QCoro::Task<ApiResult<RegisterResponse>> AuthRepositoryImpl::register_(Json body)
{
    co_return co_await m_client.post<RegisterResponse>(QStringLiteral("authentication/register"), std::move(body),
                                                       reader<RegisterResponse>());
}

QCoro::Task<ApiResult<LoginResponse>> AuthRepositoryImpl::verifyOtp(Json body)
{
    co_return co_await m_client.post<LoginResponse>(QStringLiteral("authentication/verify-otp"), std::move(body),
                                                    reader<LoginResponse>());
}

QCoro::Task<ApiResult<VerifyForgotPasswordOtpResponse>> AuthRepositoryImpl::verifyForgotPasswordOtp(Json body)
{
    co_return co_await m_client.post<VerifyForgotPasswordOtpResponse>(
        QStringLiteral("authentication/verify-forgot-password-otp"), std::move(body),
        reader<VerifyForgotPasswordOtpResponse>());
}

QCoro::Task<ApiResult<Json>> AuthRepositoryImpl::resendOtp(Json body)
{
    co_return co_await m_client.post(QStringLiteral("authentication/resend-otp"), std::move(body));
}

QCoro::Task<ApiResult<Json>> AuthRepositoryImpl::forgotPassword(Json body)
{
    co_return co_await m_client.post(QStringLiteral("authentication/forgot-password"), std::move(body));
}

QCoro::Task<ApiResult<Json>> AuthRepositoryImpl::resetPassword(Json body)
{
    co_return co_await m_client.post(QStringLiteral("authentication/reset-password"), std::move(body));
}

QCoro::Task<ApiResult<LinkAccountResponse>> AuthRepositoryImpl::linkAccount(Json body)
{
    co_return co_await m_client.post<LinkAccountResponse>(QStringLiteral("authentication/link-account"),
                                                          std::move(body), reader<LinkAccountResponse>());
}

// A provider "Google" gives authentication/accounts/google, and "a/b" gives a%2Fb, so a slash
// cannot add a segment.
QCoro::Task<ApiResult<UnlinkAccountResponse>> AuthRepositoryImpl::unlinkAccount(QString accountId, QString provider)
{
    // The provider is one path segment, whatever it holds.
    const QString path = QLatin1String("authentication/accounts/")
        + QString::fromLatin1(QUrl::toPercentEncoding(provider.toLower()));
    Json body{{"account_id", text(accountId)}};
    // delete_ takes the decoder before the body, the reverse of post.
    co_return co_await m_client.delete_<UnlinkAccountResponse>(path, reader<UnlinkAccountResponse>(), std::move(body));
}

QCoro::Task<ApiResult<Json>> AuthRepositoryImpl::requestDeletion()
{
    // std::nullopt means no body, which differs from sending an empty object.
    co_return co_await m_client.post<Json>(QStringLiteral("authentication/request-deletion"), std::nullopt,
                                           [](const Json &answer) {
                                               // Without a record to decode into, the shape is
                                               // checked by hand: an array, a string or null is
                                               // refused.
                                               if (!answer.is_object())
                                                   throw std::runtime_error("the answer is not an object");
                                               return answer;
                                           });
}

QCoro::Task<ApiResult<Json>> AuthRepositoryImpl::verifyDeletion(Json body)
{
    co_return co_await m_client.post(QStringLiteral("authentication/verify-deletion"), std::move(body));
}

} // namespace mirel

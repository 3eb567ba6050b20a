/*
 * Builds the pieces a terminal tool needs to call the service and hands them out from one session
 * object. The constructor runs in a fixed order: the token from the environment goes into the
 * in-memory store, then the configuration is loaded, then the cache and the REST layer are built
 * over both. The HTTP client with its bearer token handling waits until apiClient() is first
 * called. Both routes share the session's token store, cache and connectivity.
 */
#include "tool_session.h"

#include "data/network/dio_api_client.h"
#include "data/network/http_client.h"
#include "data/network/interceptors.h"
#include "ground/records/auth_models.h"

#include <stdexcept>

namespace mirel::tools {

std::optional<AppToken> appTokenFromEnvironment()
{
    const QByteArray text = qgetenv("MIREL_TOKEN_JSON");
    // A variable that is unset, empty or only spaces means signed out, not an error.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return AppToken::fromJson(wire::parseJson(text)); // throws with the JSON path
}

std::optional<StoredToken> tokenFromEnvironment()
{
    const std::optional<AppToken> read = appTokenFromEnvironment();
    if (!read)
        return std::nullopt;
    const AppToken &token = *read;
    StoredToken stored;
    stored.accessToken = token.accessToken;
    stored.refreshToken = token.refreshToken;
    stored.tokenType = token.tokenType;
    stored.accessTokenExpiresAt = token.accessTokenExpiresAt;
    stored.refreshTokenExpiresAt = token.refreshTokenExpiresAt;
    stored.userId = token.userId;
    stored.defaultBotName = token.defaultBotName;
    return stored;
}

ToolSession::ToolSession()
{
    if (auto token = tokenFromEnvironment())
        m_tokens.saveToken(*token);
    m_config = AppConfiguration::load();
    if (!m_cacheDir.isValid())
        throw std::runtime_error("cannot create a temporary cache folder");
    m_cache = std::make_unique<AppCacheManager>(m_cacheDir.filePath(QString::fromLatin1(AppCacheManager::kName)),
                                                m_clock);
    // MIREL_PROBE_TIMEOUT_MS (tests on a loaded machine): how long the online check may wait for
    // the service's answer before it counts as offline; the app's own figure otherwise.
    RestTimings timings;
    // ok stays false when the variable is unset or not an integer, and zero or a negative number
    // is ignored too, so the default timeout then holds.
    bool ok = false;
    const int probeMs = qEnvironmentVariableIntValue("MIREL_PROBE_TIMEOUT_MS", &ok);
    if (ok && probeMs > 0)
        timings.probeTimeout = std::chrono::milliseconds(probeMs);
    m_rest = std::make_unique<RestCommon>(*m_config, m_tokens, *m_cache, m_connectivity, m_clock, timings);
}

// Defined here because the header only forward-declares the client classes, and unique_ptr needs
// their full types to delete them.
ToolSession::~ToolSession() = default;

ApiClient &ToolSession::apiClient()
{
    // Built in order of need: the interceptor takes the HTTP client, and the API client takes
    // both.
    if (!m_client) {
        m_http = std::make_unique<HttpClient>();
        m_auth = std::make_unique<AuthInterceptor>(*m_http, m_tokens, *m_rest);
        m_client = std::make_unique<DioApiClient>(*m_http, QList<Interceptor *>{m_auth.get()}, *m_config, *m_cache,
                                                  m_connectivity, DioTimeouts{});
    }
    return *m_client;
}

ApiContext ToolSession::api()
{
    ApiContext api;
    // The context holds plain pointers into this session, so it must not be used after the session
    // is gone.
    api.rest = m_rest.get();
    api.store = &m_store;
    api.clock = &m_clock;
    api.uncaught = [](std::exception_ptr) {};
    return api;
}

} // namespace mirel::tools

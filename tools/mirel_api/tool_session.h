#pragma once
// What the terminal tools (mirel-api, mirel-drive) build to talk to the service the way the app
// does: the configuration the app reads (MIREL_API_ROOT, the socket root, the settings file), the
// signed-in state from an AppToken JSON in MIREL_TOKEN_JSON held in memory only (a refreshed
// token dies with the process), a response cache in a temporary folder removed with the session,
// and a connectivity check that is always online.

#include "data/datasource/remote/api_support.h"
#include "ground/cache/app_cache_manager.h"
#include "ground/config/app_configuration.h"
#include "ground/connectivity/connectivity.h"
#include "ground/records/auth_models.h"

#include <QTemporaryDir>

namespace mirel {
class ApiClient;
class HttpClient;
class AuthInterceptor;
} // namespace mirel

#include <memory>
#include <optional>

namespace mirel::tools {

// The token of MIREL_TOKEN_JSON, or nothing (signed out). Throws when the JSON does not read.
std::optional<StoredToken> tokenFromEnvironment();
// The same token as the app stores it (with its user), for a tool's own app model.
std::optional<AppToken> appTokenFromEnvironment();

class ToolSession {
public:
    // Throws (with the reason) when the token or the configuration does not read or the cache
    // folder cannot be made.
    ToolSession();
    ~ToolSession();

    ApiContext api();
    // The repositories' client (with the app's bearer token handling), made on first use.
    ApiClient &apiClient();
    Clock &mutableClock() { return m_clock; }
    const Clock &clock() const { return m_clock; }
    const AppConfiguration &configuration() const { return *m_config; }
    TokenStore &tokens() { return m_tokens; }

private:
    InMemoryTokenStore m_tokens;
    std::optional<AppConfiguration> m_config;
    QTemporaryDir m_cacheDir;
    SystemClock m_clock;
    std::unique_ptr<AppCacheManager> m_cache;
    FakeConnectivity m_connectivity;
    std::unique_ptr<RestCommon> m_rest;
    InMemoryApiStore m_store;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<AuthInterceptor> m_auth;
    std::unique_ptr<ApiClient> m_client;
};

} // namespace mirel::tools

#pragma once
// Repositories registered with the service locator.

#include "network_core/dio_api_client.h"

namespace mirel {

// Has no operations; its factory makes sure the ApiClient exists.
class AppRepositories {
public:
    virtual ~AppRepositories() = default;
};
class AppRepositoryImpl final : public AppRepositories {};

// The account repository (sign-in, registration, password, account). Its operations come with
// the account screens; for now it holds the client they will use.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;
    virtual ApiClient &apiClient() = 0;
};
class AuthRepositoryImpl final : public AuthRepository {
public:
    explicit AuthRepositoryImpl(ApiClient &client) : m_client(client) {}
    ApiClient &apiClient() override { return m_client; }

private:
    ApiClient &m_client;
};

} // namespace mirel

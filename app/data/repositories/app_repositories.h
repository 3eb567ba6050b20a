#pragma once
// Repositories registered with the service locator.

#include "data/network/dio_api_client.h"
#include "data/repositories/auth_repository.h"

namespace mirel {

// Has no operations; its factory makes sure the ApiClient exists.
class AppRepositories {
public:
    virtual ~AppRepositories() = default;
};
class AppRepositoryImpl final : public AppRepositories {};

} // namespace mirel

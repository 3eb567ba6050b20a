#pragma once
// The REST clients' token store over the preferences store: the token record lives in the
// keyring entry "appToken" of AppModel. A saved token is answered at once, while its keyring
// write is still under way.

#include "data/datasource/local/app_model.h"
#include "data/network/token_store.h"
#include "engine/async.h"

#include <memory>

namespace mirel {

class AppModelTokenStore final : public TokenStore {
public:
    // `sink` receives a failed keyring write (the token then stays in memory for this run).
    AppModelTokenStore(AppModel &model, ErrorSink sink);

    std::optional<StoredToken> token() const override;
    void saveToken(const StoredToken &token) override;

    static StoredToken fromAppToken(const AppToken &token);
    static AppToken toAppToken(const StoredToken &token);

private:
    struct Pending {
        std::optional<StoredToken> token;
        quint64 generation = 0;
    };
    static QCoro::Task<> write(AppModel *model, std::shared_ptr<Pending> pending, quint64 generation, AppToken token);

    AppModel &m_model;
    ErrorSink m_sink;
    std::shared_ptr<Pending> m_pending = std::make_shared<Pending>();
};

} // namespace mirel

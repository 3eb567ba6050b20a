#include "data/network/app_model_token_store.h"

#include "ground/utils/network_log.h"

namespace mirel {

AppModelTokenStore::AppModelTokenStore(AppModel &model, ErrorSink sink) : m_model(model), m_sink(std::move(sink)) {}

StoredToken AppModelTokenStore::fromAppToken(const AppToken &t)
{
    return StoredToken{t.accessToken, t.refreshToken, t.tokenType, t.accessTokenExpiresAt,
                       t.refreshTokenExpiresAt, t.userId, t.defaultBotName};
}

AppToken AppModelTokenStore::toAppToken(const StoredToken &t)
{
    return AppToken{t.accessToken, t.refreshToken, t.tokenType, t.accessTokenExpiresAt,
                    t.refreshTokenExpiresAt, t.userId, t.defaultBotName};
}

std::optional<StoredToken> AppModelTokenStore::token() const
{
    if (m_pending->token)
        return m_pending->token;
    try {
        if (const auto stored = m_model.getAppToken())
            return fromAppToken(*stored);
    } catch (const std::exception &) {
        qCWarning(lcMirelNetwork) << "the stored token could not be read";
    }
    return std::nullopt;
}

void AppModelTokenStore::saveToken(const StoredToken &token)
{
    m_pending->token = token;
    const quint64 generation = ++m_pending->generation;
    spawn(write(&m_model, m_pending, generation, toAppToken(token)), m_sink);
}

QCoro::Task<> AppModelTokenStore::write(AppModel *model, std::shared_ptr<Pending> pending, quint64 generation,
                                        AppToken token)
{
    auto alive = lifeGuard(model);
    co_await model->saveAppToken(std::move(token));
    // Once stored, the preferences store answers for it, unless a newer save is under way.
    if (alive && pending->generation == generation)
        pending->token.reset();
}

} // namespace mirel

#pragma once
// What the REST clients need of the stored sign-in: the token record, read and replaced whole.
// The preferences store provides it in the app; InMemoryTokenStore serves tests.

#include <QString>
#include <optional>

namespace mirel {

// The stored token record (its seven keys).
struct StoredToken {
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> tokenType;
    std::optional<QString> accessTokenExpiresAt;
    std::optional<QString> refreshTokenExpiresAt;
    std::optional<QString> userId;
    std::optional<QString> defaultBotName;
};

class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual std::optional<StoredToken> token() const = 0;
    virtual void saveToken(const StoredToken &token) = 0;
};

class InMemoryTokenStore final : public TokenStore {
public:
    std::optional<StoredToken> token() const override { return m_token; }
    void saveToken(const StoredToken &token) override
    {
        m_token = token;
        ++m_saves;
    }
    void clear() { m_token.reset(); }
    int saves() const { return m_saves; }

private:
    std::optional<StoredToken> m_token;
    int m_saves = 0;
};

} // namespace mirel

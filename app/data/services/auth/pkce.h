#pragma once
// Proof-key pieces of the browser sign-in flows: the code verifier, its S256 challenge and the
// random `state` that ties a redirect to the flow that asked for it. Every value is a secret of
// one flow: nothing here is logged or kept.

#include <QByteArray>
#include <QString>

namespace mirel::pkce {

// URL-safe base64 without "=" padding.
QString base64Url(const QByteArray &bytes);

// The verifier of `octets` (base64url, no padding): 64 octets give 86 characters.
QString verifierFromOctets(const QByteArray &octets);
// A new verifier from 64 bytes of the system's secure random source.
QString newVerifier();
// base64url(SHA-256(verifier)) without padding: 43 characters.
QString challengeFor(const QString &verifier);
// A new `state` value: 32 secure random bytes, base64url (43 characters).
QString newState();

} // namespace mirel::pkce

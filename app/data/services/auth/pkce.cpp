/*
 * Turns random bytes into the text values a PKCE flow needs, with one URL-safe base64 form for
 * verifier, challenge and `state`.
 */
#include "data/services/auth/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace mirel::pkce {

namespace {
QByteArray secureRandomBytes(int count)
{
    // QRandomGenerator::system() reads the operating system's secure source (getrandom).
    QByteArray bytes(count, Qt::Uninitialized);
    auto *generator = QRandomGenerator::system();
    // bounded(256) excludes its limit and so covers the byte values 0 to 255.
    for (int i = 0; i < count; ++i)
        bytes[i] = char(generator->bounded(256));
    return bytes;
}
} // namespace

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString verifierFromOctets(const QByteArray &octets) { return base64Url(octets); }

QString newVerifier() { return verifierFromOctets(secureRandomBytes(64)); }

QString challengeFor(const QString &verifier)
{
    // The hash is over the verifier's text, not the octets behind it, since the server hashes the
    // text it receives.
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QString newState() { return base64Url(secureRandomBytes(32)); }

} // namespace mirel::pkce

#pragma once
// Logging of the REST clients. Lines go to "mirel.network"; answer bodies only to
// "mirel.network.body", which is off unless enabled, and always with secrets redacted.

#include <QLoggingCategory>
#include <QString>
#include <nlohmann/json.hpp>

Q_DECLARE_LOGGING_CATEGORY(lcMirelNetwork)
Q_DECLARE_LOGGING_CATEGORY(lcMirelNetworkBody)

namespace mirel {

// True for a JSON key or query parameter whose value must never be printed (token, secret,
// password, code, PKCE verifier, one-time code "otp", signature, share id; "-" counts as "_").
bool isSensitiveKey(std::string_view key);
// A copy of `value` with the values of sensitive keys replaced, at any depth.
nlohmann::ordered_json redacted(const nlohmann::ordered_json &value);
// Text for a log line: JSON is redacted; text that is not JSON is shown only by its length.
QString bodyForLog(const nlohmann::ordered_json &value, bool isText);
// Free text (an error message) with secrets taken out: a JSON text is redacted as above; in other
// text the values after sensitive keys ("access_token=...", "\"password\": ...") and after
// "Bearer " are replaced.
QString redactedText(const QString &text);
// A link or address for a log line: scheme, host, port and path, the user info left out, the
// value of every query parameter with a sensitive key replaced, the id after a "share" path
// segment replaced; a link in a query value or in the fragment is treated the same way. Text
// that is no address at all is shown only by its length.
QString redactedLink(const QString &link);

} // namespace mirel

#pragma once
// Logging of the REST clients. Lines go to "mirel.network"; answer bodies only to
// "mirel.network.body", which is off unless enabled, and always with secrets redacted.

#include <QLoggingCategory>
#include <QString>
#include <nlohmann/json.hpp>

Q_DECLARE_LOGGING_CATEGORY(lcMirelNetwork)
Q_DECLARE_LOGGING_CATEGORY(lcMirelNetworkBody)

namespace mirel {

// True for a JSON key whose value must never be printed (token, secret, password, code, PKCE
// verifier, one-time code "otp").
bool isSensitiveKey(std::string_view key);
// A copy of `value` with the values of sensitive keys replaced, at any depth.
nlohmann::ordered_json redacted(const nlohmann::ordered_json &value);
// Text for a log line: JSON is redacted; text that is not JSON is shown only by its length.
QString bodyForLog(const nlohmann::ordered_json &value, bool isText);
// Free text (an error message) with secrets taken out: a JSON text is redacted as above; in other
// text the values after sensitive keys ("access_token=...", "\"password\": ...") and after
// "Bearer " are replaced.
QString redactedText(const QString &text);

} // namespace mirel

#pragma once
// The log category of the browser sign-in flows. Lines name what happened, never a code, a
// verifier, a token, a `state` or a redirect address.

#include <QLoggingCategory>

namespace mirel {
Q_DECLARE_LOGGING_CATEGORY(lcSignIn)

// `text` when it looks like an OAuth error code ("access_denied", "invalid_grant"), else a
// placeholder: values from outside reach the log only in that narrow form.
QString loggableErrorCode(const QString &text);
} // namespace mirel

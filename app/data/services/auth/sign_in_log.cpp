/*
 * Gives the sign-in flows their log category and the filter for text from outside.
 */
#include "data/services/auth/sign_in_log.h"

#include <QRegularExpression>

namespace mirel {
Q_LOGGING_CATEGORY(lcSignIn, "mirel.signin")

QString loggableErrorCode(const QString &text)
{
    // Empty text, 65 letters or "access denied" with its space all give the placeholder.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return code.match(text).hasMatch() ? text : QStringLiteral("(unreadable)");
}
} // namespace mirel

/*
 * Checks typed text with regular expressions, character rules and QUrl. The email, Google and URL
 * checks trim the text first; the password, Teams and Zoom checks take it as given, so a leading
 * space makes a Teams or Zoom link invalid.
 */
#include "ground/utils/validators.h"

#include <QRegularExpression>
#include <QUrl>

namespace mirel {

namespace {
// hasMatch is also true for a match in the middle of the text; the whole-text rule comes from
// anchoredPattern, which each pattern passed in here must have been through.
bool whole(const QRegularExpression& re, const QString& text) { return re.match(text).hasMatch(); }

const QString kSpecialCharacters = QStringLiteral("!@#$%^&*(),.?\":{}|<>_-+=[]\\/~`");
}  // namespace

bool isValidEmail(const QString& text) {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}")));
    const QString t = text.trimmed();
    return !t.isEmpty() && whole(re, t);
}

std::optional<QString> validatePassword(const QString& text) {
    auto any = [&](auto pred) {
        for (QChar c : text)
            if (pred(c.unicode())) return true;
        return false;
    };
    // The rules run in order and the first failure returns, so "abc" is told about its length
    // alone. size() counts UTF-16 units, so an emoji outside the basic plane counts as two.
    if (text.size() < 8) return QStringLiteral("Password must be at least 8 characters.");
    // The letter and digit rules look at ASCII ranges: "É" does not satisfy the uppercase rule.
    if (!any([](char16_t c) { return c >= u'A' && c <= u'Z'; }))
        return QStringLiteral("Password must contain at least 1 uppercase letter.");
    if (!any([](char16_t c) { return c >= u'a' && c <= u'z'; }))
        return QStringLiteral("Password must contain at least 1 lowercase letter.");
    if (!any([](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return QStringLiteral("Password must contain at least 1 number.");
    if (!any([](char16_t c) { return kSpecialCharacters.contains(QChar(c)); }))
        return QStringLiteral("Password must contain at least 1 special character.");
    return std::nullopt;
}

bool isValidTeamsLink(const QString& text) {
    // At least one identifier character must follow "/l/", "/j/" or "/meet/"; the closing ".*"
    // then accepts further path and query on the same line.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(
            QStringLiteral("https?://(teams\\.microsoft\\.com|teams\\.live\\.com|teams\\.ms)/(l|j|meet)/[a-z0-9_%-]+.*")),
        QRegularExpression::CaseInsensitiveOption);
    return whole(re, text);
}

bool isValidZoomLink(const QString& text) {
    // The optional subdomain has to end in a dot, so "us02web.zoom.us" passes and "notzoom.us"
    // does not. The pattern is tied to the start alone, so text may follow the id.
    static const QRegularExpression link(QStringLiteral("^https?://([a-z0-9_.-]*\\.)?zoom\\.us/(j|my)/[a-z0-9_?-]+"),
                                         QRegularExpression::CaseInsensitiveOption);
    // A bare meeting number also counts: 9 to 11 digits with no spaces between them.
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{9,11}")));
    return link.match(text).hasMatch() || whole(number, text);
}

bool isValidGoogleLink(const QString& text) {
    // The scheme may be left out, and the code has groups of 3, 4 and 3 letters, as in
    // "meet.google.com/abc-defg-hij".
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(
            QStringLiteral("(https?://)?meet\\.google\\.com/[a-z]{3}-[a-z]{4}-[a-z]{3}(\\?.*)?")),
        QRegularExpression::CaseInsensitiveOption);
    return whole(re, text.trimmed());
}

bool isValidUrl(const QString& text) {
    const QString t = text.trimmed();
    if (t.contains(u' ')) return false;
    QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        url = QUrl(QStringLiteral("https://") + t, QUrl::StrictMode);
        if (!url.isValid()) return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return false;
    const QString host = url.host();
    if (!host.contains(u'.')) return false;
    bool letter = false;
    for (const QString& part : host.split(u'.')) {
        if (part.isEmpty()) return false;
        for (QChar c : part)
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) letter = true;
    }
    return letter;
}

}  // namespace mirel

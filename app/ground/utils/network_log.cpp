#include "ground/utils/network_log.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <string>

Q_LOGGING_CATEGORY(lcMirelNetwork, "mirel.network")
Q_LOGGING_CATEGORY(lcMirelNetworkBody, "mirel.network.body", QtWarningMsg)

namespace mirel {

bool isSensitiveKey(std::string_view key)
{
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char *word : {"token", "secret", "password", "authorization", "verifier"})
        if (lower.find(word) != std::string::npos)
            return true;
    // One-time codes.
    if (lower == "otp" || lower.starts_with("otp_") || lower.ends_with("_otp"))
        return true;
    if (lower == "status_code" || lower == "statuscode" || lower == "error_code")
        return false;
    return lower == "code" || lower.ends_with("_code");
}

nlohmann::ordered_json redacted(const nlohmann::ordered_json &value)
{
    if (value.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = isSensitiveKey(it.key()) ? nlohmann::ordered_json("<redacted>") : redacted(it.value());
        return out;
    }
    if (value.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto &v : value)
            out.push_back(redacted(v));
        return out;
    }
    return value;
}

QString bodyForLog(const nlohmann::ordered_json &value, bool isText)
{
    if (isText)
        return QStringLiteral("<text, %1 characters>").arg(QString::fromStdString(value.get<std::string>()).size());
    return QString::fromStdString(redacted(value).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

QString redactedText(const QString &text)
{
    const std::string utf8 = text.toStdString();
    const auto parsed = nlohmann::ordered_json::parse(utf8, nullptr, false);
    if (!parsed.is_discarded() && (parsed.is_object() || parsed.is_array()))
        return QString::fromStdString(redacted(parsed).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));

    static const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)[^\\s\"',;]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A key and its separator (":" or "=", with quotes around either); the value follows.
    static const QRegularExpression keyed(
        QStringLiteral("[\"']?([A-Za-z_][A-Za-z0-9_-]*)[\"']?\\s*[:=]\\s*[\"']?"));
    static const QRegularExpression valueEnd(QStringLiteral("[\\s\"'&,;}\\]]"));
    QString out = text;
    out.replace(bearer, QStringLiteral("\\1<redacted>"));
    QString result;
    qsizetype last = 0;
    auto it = keyed.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype from = m.capturedEnd(0);
        if (from < last || !isSensitiveKey(m.captured(1).toStdString()))
            continue;
        if (out.mid(from).startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
            continue; // already taken out
        qsizetype to = out.indexOf(valueEnd, from);
        if (to < 0)
            to = out.size();
        if (to == from)
            continue;
        result += out.mid(last, from - last) + QStringLiteral("<redacted>");
        last = to;
    }
    result += out.mid(last);
    return result;
}

} // namespace mirel

/*
 * Creates a share link for a meeting and hands a short text with it to NativeShare, and also
 * derives note titles from note text. performShareExternally runs the sequence: request the link,
 * read an id or an error message out of the answer, compose the text, share it, report by toast.
 * The two body readers take either a JSON object or a string; a string that parses as JSON is
 * decoded and read again, so a body encoded twice is still understood. No state is kept between
 * calls.
 */
#include "presentation/meeting_insights/meeting_share.h"

#include "presentation/navigation/deep_link_parsing.h"

#include <QRegularExpression>

namespace mirel {

namespace share {

namespace {

const QString kFailed = QStringLiteral("Failed to create share link");

std::optional<Json> decodeText(const QString &text)
{
    // With exceptions turned off, malformed text comes back as a discarded value instead of
    // throwing. Callers count on this, since plain text is an ordinary input for them.
    Json decoded = Json::parse(text.toStdString(), nullptr, false);
    if (decoded.is_discarded())
        return std::nullopt;
    return decoded;
}

std::optional<QString> nonBlank(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QString singleLine(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString(text).replace(blanks, QStringLiteral(" ")).trimmed();
}

std::optional<QString> shareIdFromBody(const Json &body)
{
    if (body.is_string()) {
        const QString text = QString::fromStdString(body.get<std::string>()).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        // Each decoding removes one layer of quoting, so the recursion ends. A bare id in a string
        // is not taken as a share id: abc is neither JSON nor a key and value pair, and gives
        // nullopt.
        if (const std::optional<Json> decoded = decodeText(text))
            return shareIdFromBody(*decoded);
        // Reached when the text is not valid JSON as a whole, for example a fragment such as
        // "shareId": "a1" without braces, which yields a1.
        static const QRegularExpression pair(QStringLiteral("\"(?:share_id|shareId)\"\\s*:\\s*\"([^\"]+)\""));
        const QRegularExpressionMatch m = pair.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        const QString id = m.captured(1).trimmed();
        return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    }
    if (body.is_object()) {
        // share_id wins unless it is absent or null. A blank share_id does not fall back to
        // shareId, because the choice is made before nonBlank looks at the content. contains() has
        // to come first: operator[] on a const object needs an existing key.
        const auto it = body.contains("share_id") && !body["share_id"].is_null() ? body.find("share_id") : body.find("shareId");
        if (it == body.end())
            return std::nullopt;
        return nonBlank(*it);
    }
    return std::nullopt;
}

std::optional<QString> serverMessageFromBody(const Json &body)
{
    if (body.is_string()) {
        const QString text = QString::fromStdString(body.get<std::string>()).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        if (const std::optional<Json> decoded = decodeText(text))
            return serverMessageFromBody(*decoded);
        return text;
    }
    if (!body.is_object())
        return std::nullopt;
    // The first key with a non-null value decides, and later keys are not consulted. {"message":
    // null, "detail": "Gone"} gives Gone, while {"message": 5, "detail": "Gone"} gives nullopt.
    for (const char *key : {"message", "detail", "error", "status"}) {
        const auto it = body.find(key);
        if (it == body.end() || it->is_null())
            continue;
        if (it->is_string())
            return nonBlank(*it);
        if (it->is_array()) {
            // Entries without a usable msg are passed over: [{"msg": " "}, {"msg": "Too long"}]
            // gives Too long.
            for (const Json &element : *it)
                if (element.is_object() && element.contains("msg"))
                    if (auto msg = nonBlank(element["msg"]))
                        return msg;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QString composeShareText(const QString &title, const std::optional<QString> &tldr, const QString &address)
{
    const QString titleLine = title.trimmed().isEmpty() ? QStringLiteral("Meeting") : singleLine(title);
    const QString tldrLine = singleLine(tldr.value_or(QString()));
    if (tldrLine.isEmpty())
        return titleLine + u'\n' + address;
    return titleLine + QStringLiteral("\nTLDR: ") + tldrLine + u'\n' + address;
}

} // namespace share

// The parameters are taken by value so that they live in the coroutine frame across both awaits;
// references could dangle by the time the answer arrives.
QCoro::Task<> performShareExternally(ShareMeetingPorts ports, QString meetingId, QString title, std::optional<QString> tldr)
{
    const QString failed = QStringLiteral("Failed to create share link");
    const QString id = meetingId.trimmed();
    if (id.isEmpty()) {
        ports.toast(failed);
        co_return;
    }
    auto request = createMeetingShareLink(ports.api, id);
    const RestCallback answer = co_await std::move(request);
    // The screen may have gone during the await, so this is tested before a toast or the share
    // step. An empty mounted port counts as still shown.
    if (ports.mounted && !ports.mounted())
        co_return;
    if (!answer.success) {
        ports.toast(share::serverMessageFromBody(answer.data).value_or(failed));
        co_return;
    }
    const std::optional<QString> shareId = share::shareIdFromBody(answer.data);
    if (!shareId) {
        ports.toast(failed);
        co_return;
    }
    const QString text = share::composeShareText(title, tldr, deeplink::buildShareUrl(ports.shareHost, *shareId));
    auto sharing = NativeShare::shareText(text, nullptr, ports.sheet);
    const NativeShareResult result = co_await std::move(sharing);
    if (ports.mounted && !ports.mounted())
        co_return;
    if (result == NativeShareResult::copiedToClipboard)
        ports.toast(QStringLiteral("Share link copied"));
    else if (result == NativeShareResult::failed)
        ports.toast(failed);
}

QString deriveNoteTitle(const QString &text)
{
    const QString cleaned = share::singleLine(text);
    if (cleaned.isEmpty())
        return QStringLiteral("Add a note");
    if (cleaned.size() <= 80)
        return cleaned;
    // The text has at least 81 units here, so index 79 exists. If that unit is a high surrogate,
    // its low half would fall outside the cut, and the title ends at 79 units instead.
    qsizetype cut = 80;
    if (cleaned.at(cut - 1).isHighSurrogate())
        --cut;
    return cleaned.left(cut);
}

} // namespace mirel

#pragma once
// Reading links: share ids and target paths. Pure functions, no state.
//
// A link is read as a URI: its path and fragment as they appear in the link, its path segments
// and query values percent-decoded ("+" in a query reads as a space; a repeated key keeps its
// last value).

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace mirel::deeplink {

struct LinkParts {
    bool valid = false;
    QString path;              // as in the link
    QStringList pathSegments;  // decoded
    QString fragment;          // as in the link
    QList<std::pair<QString, QString>> query; // decoded

    std::optional<QString> queryParameter(const QString &key) const;
};

// Lenient parsing; an address that cannot be read gives valid == false.
LinkParts parseLink(const QString &text);

std::optional<QString> extractShareIdFromPath(const QStringList &segments);
std::optional<QString> extractShareIdFromFragmentPath(const LinkParts &link);
std::optional<QString> extractShareIdFromFragmentQuery(const LinkParts &link);
// The first of: path segments, fragment path, fragment query, "share-id"/"share_id", "url".
std::optional<QString> extractShareIdFromUri(const LinkParts &link);
QString extractEffectivePath(const LinkParts &link);
// The meeting id of a "/meetings/<id>..." path, trimmed, as it appears in the path.
std::optional<QString> extractMeetingIdFromPath(const QString &path);

// Where a link without a share id leads: a route location (ids encoded as one segment each, the
// profile section as a query component), or nothing.
std::optional<QString> targetPathOf(const LinkParts &link);

// The meeting id of a shared-meeting answer: "meeting_id", else "meetingId", when it is text that
// is not blank (trimmed).
std::optional<QString> extractMeetingId(const nlohmann::ordered_json &data);

// The address a shared meeting is opened at: "https://<shareHost>/share/<shareId>", the id
// percent-encoded as one path segment.
QString buildShareUrl(const QString &shareHost, const QString &shareId);

} // namespace mirel::deeplink

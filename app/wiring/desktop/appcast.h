#pragma once
// The update feed: an appcast (RSS 2.0) whose items describe releases. Each item names its
// version and system in the appcast namespace, either as child elements or as attributes of its
// enclosure; names are matched by namespace URI, whatever prefix the feed gives them:
//
//   <rss version="2.0" xmlns:mu="https://mirel.app/xml-namespaces/appcast">
//     <channel><item>
//       <title>Mirel 1.5.0</title>
//       <link>https://downloads.example/mirel/1.5.0</link>
//       <mu:version>1.5.0</mu:version>          <!-- or mu:shortVersionString -->
//       <mu:os>linux</mu:os>
//     </item></channel>
//   </rss>
//
// An item without a system is for every system. Only an https link is kept: nothing else is
// ever opened from a feed.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <optional>
#include <vector>

namespace mirel {

inline constexpr const char *kAppcastNamespace = "https://mirel.app/xml-namespaces/appcast";

struct AppcastItem {
    QString title;
    QString versionText;       // as the feed shows it
    QVersionNumber version;
    QString os;                // lower case; empty: every system
    QUrl link;                 // https, or empty
};

// Reads every item; throws std::runtime_error on a document that is not well-formed XML or has
// no channel.
std::vector<AppcastItem> parseAppcast(const QByteArray &xml);

// The newest item for `os` (items for another system skipped) that is newer than `running` and
// has an https link.
std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem> &items, const QVersionNumber &running,
                                        const QString &os = QStringLiteral("linux"));

// The feed address from configuration: https, or http on a loopback host (the fake service).
// Empty or anything else: nothing.
std::optional<QUrl> updateFeedAddress(const QString &text);

} // namespace mirel

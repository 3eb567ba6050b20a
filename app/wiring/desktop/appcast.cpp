/*
 * Turns an RSS update feed into a list of items and picks the release to offer. The parser walks
 * the document forward once and hands each item element to a helper that gathers its fields; an
 * item lacking a usable version or link still enters the list and is passed over only when the
 * newest update is chosen. The check of the configured feed address stands apart from both, and
 * nothing here keeps state between calls.
 */
#include "wiring/desktop/appcast.h"

#include <QHostAddress>
#include <QXmlStreamReader>
#include <stdexcept>

namespace mirel {

namespace {

QUrl httpsLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
        return {};
    return url;
}

// With version "1500" and shortVersionString "1.5.0" the text ends as "1.5.0" in either order: the
// short one overwrites, and a later build version finds the text taken.
void takeVersion(AppcastItem &item, const QString &name, const QString &value)
{
    // A short version string is what people read; it wins over a build version.
    if (name == u"shortVersionString" || (name == u"version" && item.versionText.isEmpty()))
        item.versionText = value.trimmed();
}

// Expects the reader on the item's start tag. Each branch must consume its child up to the end
// tag, by reading its text or skipping it, or the loop would take the child's end for the item's.
AppcastItem readItem(QXmlStreamReader &xml)
{
    const QString ns = QString::fromLatin1(kAppcastNamespace);
    AppcastItem item;
    QUrl enclosureLink;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        if (xml.namespaceUri() == ns) {
            if (name == u"version" || name == u"shortVersionString")
                takeVersion(item, name, xml.readElementText());
            else if (name == u"os")
                item.os = xml.readElementText().trimmed().toLower();
            else
                xml.skipCurrentElement();
        } else if (xml.namespaceUri().isEmpty() && name == u"title") {
            item.title = xml.readElementText().trimmed();
        } else if (xml.namespaceUri().isEmpty() && name == u"link") {
            item.link = httpsLink(xml.readElementText());
        } else if (xml.namespaceUri().isEmpty() && name == u"enclosure") {
            const auto attributes = xml.attributes();
            for (const auto &attribute : attributes) {
                if (attribute.namespaceUri() != ns)
                    continue;
                const QString key = attribute.name().toString();
                // An os attribute fills in only while no system is known, whereas an os element
                // always overwrites, so the element's value wins over the enclosure's.
                if (key == u"version" || key == u"shortVersionString")
                    takeVersion(item, key, attribute.value().toString());
                else if (key == u"os" && item.os.isEmpty())
                    item.os = attribute.value().trimmed().toString().toLower();
            }
            enclosureLink = httpsLink(attributes.value(QStringLiteral("url")).toString());
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    // Decided after the loop, so the order of link and enclosure in the feed does not matter; a
    // link that was not https also falls back to the enclosure.
    if (item.link.isEmpty())
        item.link = enclosureLink;
    // Normalizing drops trailing zeros, so "1.5.0" and "1.5" compare equal. Text that does not
    // start with a number gives a null version, which newestUpdate skips.
    item.version = QVersionNumber::fromString(item.versionText).normalized();
    return item;
}

} // namespace

std::vector<AppcastItem> parseAppcast(const QByteArray &document)
{
    QXmlStreamReader xml(document);
    std::vector<AppcastItem> items;
    bool channel = false;
    if (xml.readNextStartElement() && xml.name() == u"rss") {
        while (xml.readNextStartElement()) {
            if (xml.name() != u"channel") {
                xml.skipCurrentElement();
                continue;
            }
            channel = true;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"item" && xml.namespaceUri().isEmpty())
                    items.push_back(readItem(xml));
                else
                    xml.skipCurrentElement();
            }
        }
    }
    // The read loops simply stop at malformed input, so the error is looked at here, and before
    // the channel test, so that a broken document is reported with its line.
    if (xml.hasError())
        throw std::runtime_error(QStringLiteral("the feed is not well-formed XML (line %1: %2)")
                                     .arg(xml.lineNumber())
                                     .arg(xml.errorString())
                                     .toStdString());
    if (!channel)
        throw std::runtime_error("the feed has no rss channel");
    return items;
}

std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem> &items, const QVersionNumber &running,
                                        const QString &os)
{
    std::optional<AppcastItem> best;
    for (const auto &item : items) {
        if (item.version.isNull() || item.link.isEmpty())
            continue;
        if (!item.os.isEmpty() && item.os != os)
            continue;
        if (item.version <= running.normalized())
            continue;
        // The strict comparison keeps the earlier item when two carry the same version.
        if (!best || best->version < item.version)
            best = item;
    }
    return best;
}

std::optional<QUrl> updateFeedAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    if (url.scheme() == u"https")
        return url;
    const QHostAddress host(url.host());
    const bool loopback = url.host().compare(u"localhost", Qt::CaseInsensitive) == 0 || (!host.isNull() && host.isLoopback());
    if (url.scheme() == u"http" && loopback)
        return url;
    return std::nullopt;
}

} // namespace mirel

/*
 * Builds small RSS update feeds around the running version and serves them from the fake service.
 * appcastFixture() picks a document by name and works out its version numbers, which item() and
 * feed() turn into XML. installAppcastRoutes() registers the documents as named fixtures, then
 * answers GET on kAppcastPath with the same-version one. The documents are rendered once, at
 * install time, so requests do no version arithmetic.
 */
#include "tools/fake_service/appcast_routes.h"

namespace mirel::fake {

namespace {

// Version and system appear either as attributes of the enclosure or as child elements, so a feed
// reader meets both forms across the fixtures.
QByteArray item(const QString &version, const QString &os, bool asEnclosure)
{
    const QString link = QStringLiteral("https://downloads.mirel.example/linux/%1").arg(version);
    if (asEnclosure)
        return QStringLiteral("    <item>\n      <title>Mirel %1</title>\n"
                              "      <enclosure url=\"%2/mirel.tar.gz\" length=\"1024\" type=\"application/octet-stream\""
                              " up:version=\"%1\" up:os=\"%3\"/>\n    </item>\n")
            .arg(version, link, os)
            .toUtf8();
    return QStringLiteral("    <item>\n      <title>Mirel %1</title>\n      <link>%2</link>\n"
                          "      <up:shortVersionString>%1</up:shortVersionString>\n      <up:os>%3</up:os>\n    </item>\n")
        .arg(version, link, os)
        .toUtf8();
}

QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:up=\"https://mirel.app/xml-namespaces/appcast\">\n"
           "  <channel>\n    <title>Mirel</title>\n"
        + items + "  </channel>\n</rss>\n";
}

// Steps down one part of the version: 1.4.2 gives 1.4.1, 1.4.0 gives 1.3.9, and 2.0.0 drops to
// 0.0.1.
QVersionNumber olderThan(const QVersionNumber &running)
{
    const auto v = running.normalized();
    if (v.microVersion() > 0)
        return QVersionNumber(v.majorVersion(), v.minorVersion(), v.microVersion() - 1);
    if (v.minorVersion() > 0)
        return QVersionNumber(v.majorVersion(), v.minorVersion() - 1, 9);
    return QVersionNumber(0, 0, 1);
}

} // namespace

// 1.4.2 gives 1.5.0.
QVersionNumber appcastNewerVersion(const QVersionNumber &running)
{
    return QVersionNumber(running.majorVersion(), running.minorVersion() + 1, 0);
}

QByteArray appcastFixture(const QString &name, const QVersionNumber &running)
{
    const QString same = running.toString();
    const QString newer = appcastNewerVersion(running).toString();
    const QString older = olderThan(running).toString();
    // The older item comes first, so a reader that stops at the first item misses the update.
    if (name == u"appcast-newer")
        return feed(item(older, QStringLiteral("linux"), false) + item(newer, QStringLiteral("linux"), true));
    if (name == u"appcast-same")
        return feed(item(same, QStringLiteral("linux"), false));
    if (name == u"appcast-older")
        return feed(item(older, QStringLiteral("linux"), false));
    if (name == u"appcast-other-system")
        return feed(item(newer, QStringLiteral("macos"), false) + item(newer, QStringLiteral("windows"), true));
    // The cut at 140 bytes falls inside the channel's title element, before the item, and leaves
    // the root element open. Changing the header text in feed() moves it.
    if (name == u"appcast-malformed")
        return feed(item(newer, QStringLiteral("linux"), false)).left(140);
    // An unknown name gives an empty array, which no known fixture does.
    return {};
}

void installAppcastRoutes(FakeService &service, const QVersionNumber &running)
{
    for (const char *name : {"appcast-newer", "appcast-same", "appcast-older", "appcast-malformed", "appcast-other-system"}) {
        Answer answer;
        answer.body = appcastFixture(QString::fromLatin1(name), running);
        answer.contentType = "application/rss+xml";
        service.addFixture(QString::fromLatin1(name), answer);
    }
    service.allowWithoutBearer(QString::fromLatin1(kAppcastPath));
    const QByteArray same = appcastFixture(QStringLiteral("appcast-same"), running);
    // The bytes are captured by value because the router is called after this function has
    // returned.
    service.addRouter([same](const RecordedRequest &request) -> std::optional<Answer> {
        if (request.method != "GET" || request.path != QLatin1String(kAppcastPath))
            return std::nullopt;
        Answer answer;
        answer.body = same;
        answer.contentType = "application/rss+xml";
        return answer;
    });
}

} // namespace mirel::fake

/*
 * Imitates log storage in two steps: a GET issues an upload address with a random signature, and a
 * PUT to that address stores the body if the signature was issued for that name. Signatures and
 * logs are kept in memory, keyed by file name, and the inspection routes read them back through
 * the same public methods tests can call. A separate switch changes how the service answers its
 * health route, without touching the storage routes.
 */
#include "log_storage_routes.h"

#include <QRandomGenerator>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace mirel::fake {

namespace {
using OJson = nlohmann::ordered_json;

const QString kStoragePrefix = QStringLiteral("/storage/logs/");
const QString kInspectPrefix = QStringLiteral("/_fake/storage/logs");

Answer jsonAnswer(const OJson &j, int status = 200) { return Answer::json(QByteArray::fromStdString(j.dump()), status); }
Answer detail(int status, const char *text) { return jsonAnswer(OJson{{"detail", text}}, status); }

// Fills 16 bytes as four 32-bit numbers and writes them as 32 hex digits, which need no escaping
// in a query.
QString randomSignature()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}
} // namespace

// The object is a direct child of the service, so the search finds an earlier installation and the
// routes are not registered twice. The service deletes it with its other children.
LogStorageRoutes &LogStorageRoutes::install(FakeService &service)
{
    if (auto *existing = service.findChild<LogStorageRoutes *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new LogStorageRoutes(service);
}

LogStorageRoutes::LogStorageRoutes(FakeService &service) : QObject(&service), m_service(service)
{
    // Only the PUT is exempt from the bearer check, as its signature stands in for one. Asking for
    // an address is not exempt.
    service.allowWithoutBearer(
        [](const RecordedRequest &request) { return request.method == "PUT" && request.path.startsWith(kStoragePrefix); });
    service.addRouter([this](const RecordedRequest &request) { return route(request); });
    service.addInspection([this](const QByteArray &method, const QString &path, const QUrlQuery &, const QByteArray &body) {
        return inspect(method, path, body);
    });
}

std::optional<StoredLog> LogStorageRoutes::log(const QString &name) const
{
    const auto it = m_logs.constFind(name);
    return it == m_logs.constEnd() ? std::nullopt : std::optional<StoredLog>(*it);
}

// Hash order is arbitrary, so the names are sorted to give a stable list.
QStringList LogStorageRoutes::names() const
{
    QStringList out = m_logs.keys();
    std::sort(out.begin(), out.end());
    return out;
}

void LogStorageRoutes::setOnline(bool online)
{
    m_online = online;
    // Earlier health answers are cleared first so that the one set here takes their place.
    m_service.clearAnswers("GET", QStringLiteral("/health"));
    m_service.serve("GET", QStringLiteral("/health"), online ? Answer::json(R"({"status":"ok"})") : Answer::dropped());
}

std::optional<Answer> LogStorageRoutes::route(const RecordedRequest &request)
{
    if (request.method == "GET" && request.path == QLatin1String("/audio/signed-url")) {
        const QString id = request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        if (id.isEmpty())
            return detail(400, "id is required");
        const QString name = id + QStringLiteral(".txt");
        const QString signature = randomSignature();
        // Signatures pile up per name, so asking for a second address does not invalidate the
        // first.
        m_signatures[name].insert(signature);
        // The name is percent-encoded to remain one path segment in the address. For id "abc" the
        // address ends in "/storage/logs/abc.txt?sig=" and the signature.
        const QString address = m_service.baseUrl().toString() + kStoragePrefix
            + QString::fromLatin1(QUrl::toPercentEncoding(name)) + QStringLiteral("?sig=") + signature;
        return jsonAnswer(OJson{{"upload_url", address.toStdString()}});
    }
    if (request.method == "PUT" && request.path.startsWith(kStoragePrefix)) {
        const QString name = request.path.mid(kStoragePrefix.size());
        const QString signature = request.query.queryItemValue(QStringLiteral("sig"));
        // An unknown name yields an empty set, so it fails here like a wrong signature does. The
        // signature must belong to this very name.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || !m_signatures.value(name).contains(signature))
            return detail(403, "signature does not match");
        // Creates the entry on the first upload. A later one replaces the body and header details
        // but raises the count, and the signature remains valid, so repeated uploads show up in
        // "puts".
        StoredLog &stored = m_logs[name];
        stored.body = request.body;
        stored.contentType = request.header("Content-Type");
        stored.authorization = !request.header("Authorization").isEmpty();
        ++stored.puts;
        return Answer{200, QByteArray(), "text/plain"};
    }
    return std::nullopt;
}

// Answers nullopt for paths it does not own; on its own paths a wrong method gets 405.
std::optional<Answer> LogStorageRoutes::inspect(const QByteArray &method, const QString &path, const QByteArray &body)
{
    if (path == QLatin1String("/_fake/online")) {
        if (method == "POST") {
            const OJson j = OJson::parse(body.toStdString(), nullptr, false);
            if (!j.is_object() || !j.contains("online") || !j["online"].is_boolean())
                return detail(400, "expected {\"online\": true|false}");
            setOnline(j["online"].get<bool>());
        } else if (method != "GET") {
            return detail(405, "Method Not Allowed");
        }
        // Reached by GET and by a successful POST, so both report the state now in force.
        return jsonAnswer(OJson{{"online", m_online}});
    }
    if (path == kInspectPrefix) {
        if (method != "GET")
            return detail(405, "Method Not Allowed");
        OJson list = OJson::array();
        for (const QString &name : names())
            list.push_back(name.toStdString());
        return jsonAnswer(OJson{{"names", list}});
    }
    // The added slash keeps this apart from the list route above and from longer names that merely
    // share the prefix.
    if (path.startsWith(kInspectPrefix + QLatin1Char('/'))) {
        if (method != "GET")
            return detail(405, "Method Not Allowed");
        const QString name = path.mid(kInspectPrefix.size() + 1);
        const auto stored = log(name);
        if (!stored)
            return detail(404, "Not Found");
        return jsonAnswer(OJson{{"name", name.toStdString()},
                                {"size", stored->body.size()},
                                {"contentType", stored->contentType.toStdString()},
                                {"authorization", stored->authorization},
                                {"puts", stored->puts},
                                {"text", QString::fromUtf8(stored->body).toStdString()}});
    }
    return std::nullopt;
}

} // namespace mirel::fake

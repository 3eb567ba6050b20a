/*
 * Plays both the upload service and the storage behind it, keeping files in memory. A client asks
 * for a signed address, PUTs the file there and then confirms the path; route() handles the three
 * steps, which are tied together by the key made in the first. inspect() gives tests a view of
 * what arrived and switches the shape of the first answer. Both are hooked into the service by the
 * constructor, which install() runs at most once per service.
 */
#include "audio_upload_routes.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace mirel::fake {

namespace {
using OJson = nlohmann::ordered_json;

const QString kStoragePrefix = QStringLiteral("/storage/audio/");
const QString kInspectPrefix = QStringLiteral("/_fake/storage/audio");

Answer jsonAnswer(const OJson &j, int status = 200) { return Answer::json(QByteArray::fromStdString(j.dump()), status); }
Answer detail(int status, const char *text) { return jsonAnswer(OJson{{"detail", text}}, status); }

// Yields an empty string for a body that failed to parse, a missing key or a value that is not a
// string, so callers need only one check. The contains() test must come first: indexing a const
// object with an absent key is undefined.
QString textOf(const OJson &j, const char *key)
{
    return j.is_object() && j.contains(key) && j[key].is_string() ? QString::fromStdString(j[key].get<std::string>())
                                                                  : QString();
}
} // namespace

AudioUploadRoutes &AudioUploadRoutes::install(FakeService &service)
{
    // The constructor makes the service the parent, so an earlier instance is found here and its
    // router and inspection are not added twice. The parent also deletes it.
    if (auto *existing = service.findChild<AudioUploadRoutes *>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new AudioUploadRoutes(service);
}

AudioUploadRoutes::AudioUploadRoutes(FakeService &service) : QObject(&service), m_service(service)
{
    service.allowWithoutBearer(
        [](const RecordedRequest &request) { return request.method == "PUT" && request.path.startsWith(kStoragePrefix); });
    service.addRouter([this](const RecordedRequest &request) { return route(request); });
    service.addInspection([this](const QByteArray &method, const QString &path, const QUrlQuery &, const QByteArray &body) {
        return inspect(method, path, body);
    });
}

// Returns a copy, so the result stays valid when the stored file is later replaced or cleared.
std::optional<StoredAudio> AudioUploadRoutes::file(const QString &key) const
{
    const auto it = m_files.constFind(key);
    return it == m_files.constEnd() ? std::nullopt : std::optional<StoredAudio>(*it);
}

QStringList AudioUploadRoutes::keys() const
{
    // QHash has no fixed order, so the keys are sorted to give a stable list. The order is
    // textual: "10-a.wav" comes before "2-a.wav".
    QStringList out = m_files.keys();
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<Answer> AudioUploadRoutes::route(const RecordedRequest &request)
{
    if (request.method == "POST" && request.path == QLatin1String("/audio/upload-signed-url")) {
        // With exceptions turned off, malformed JSON becomes a discarded value, which textOf()
        // treats like a missing filename.
        const OJson body = OJson::parse(request.body.toStdString(), nullptr, false);
        QString name = textOf(body, "filename");
        if (name.isEmpty())
            return detail(400, "filename is required");
        // "my memo.wav" becomes "my_memo.wav", and the first key is then "1-my_memo.wav". No slash
        // is left that could split the storage path, and the counter keeps two uploads of the same
        // filename apart.
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
        const QString key = QString::number(m_next++) + QLatin1Char('-') + name;
        const QString signature = QString::number(QRandomGenerator::global()->generate64(), 16);
        m_signatures.insert(key, signature);
        const QString address = m_service.baseUrl().toString() + kStoragePrefix +
                                QString::fromLatin1(QUrl::toPercentEncoding(key)) + QStringLiteral("?sig=") + signature;
        if (m_uploadUrlOnly)
            return jsonAnswer(OJson{{"upload_url", address.toStdString()}, {"gcs_path", ("audio/" + key).toStdString()}});
        return jsonAnswer(OJson{{"signed_url", address.toStdString()}, {"gcs_path", ("audio/" + key).toStdString()}});
    }
    if (request.method == "PUT" && request.path.startsWith(kStoragePrefix)) {
        const QString key = request.path.mid(kStoragePrefix.size());
        if (key.isEmpty() || m_signatures.value(key) != request.query.queryItemValue(QStringLiteral("sig")))
            return detail(403, "signature does not match");
        // Another PUT to the same key overwrites the body and the header details. Only the
        // presence of an Authorization header is recorded, not its value.
        StoredAudio &stored = m_files[key];
        stored.body = request.body;
        stored.contentType = request.header("Content-Type");
        stored.contentLength = request.header("Content-Length");
        stored.authorization = !request.header("Authorization").isEmpty();
        return Answer{200, QByteArray(), "text/plain"};
    }
    if (request.method == "POST" && request.path == QLatin1String("/audio/confirm-upload")) {
        const OJson body = OJson::parse(request.body.toStdString(), nullptr, false);
        const QString path = textOf(body, "gcs_path");
        // "audio/1-memo.wav" gives the key "1-memo.wav". Any other prefix gives an empty key,
        // which the PUT branch never stores, so it ends in the 400 below.
        const QString key = path.startsWith(QLatin1String("audio/")) ? path.mid(6) : QString();
        if (!m_files.contains(key))
            return detail(400, "nothing was uploaded to gcs_path");
        m_files[key].confirmed = true;
        // The meeting id takes the number before the first dash, so "1-my-memo.wav" gives
        // "upload-1" and repeated confirmations give the same id.
        return jsonAnswer(OJson{{"success", true}, {"meeting_id", ("upload-" + key.section('-', 0, 0)).toStdString()}});
    }
    return std::nullopt;
}

std::optional<Answer> AudioUploadRoutes::inspect(const QByteArray &method, const QString &path, const QByteArray &body)
{
    if (path == QLatin1String("/_fake/audio-upload") && method == "POST") {
        const OJson j = OJson::parse(body.toStdString(), nullptr, false);
        // The type is checked before get<bool>(), which would throw on another type; the string
        // "true" is therefore answered with 400.
        if (!j.is_object() || !j.contains("uploadUrlOnly") || !j["uploadUrlOnly"].is_boolean())
            return detail(400, "expected {\"uploadUrlOnly\": true|false}");
        m_uploadUrlOnly = j["uploadUrlOnly"].get<bool>();
        return jsonAnswer(OJson{{"uploadUrlOnly", m_uploadUrlOnly}});
    }
    if (path == kInspectPrefix && method == "GET") {
        OJson list = OJson::array();
        for (const QString &key : keys())
            list.push_back(key.toStdString());
        return jsonAnswer(OJson{{"names", list}});
    }
    if (path.startsWith(kInspectPrefix + QLatin1Char('/')) && method == "GET") {
        const QString key = path.mid(kInspectPrefix.size() + 1);
        const auto stored = file(key);
        if (!stored)
            return detail(404, "Not Found");
        // size counts the bytes received, while contentLength is the header as the client sent it,
        // so a test can compare the two.
        return jsonAnswer(OJson{{"name", key.toStdString()},
                                {"size", stored->body.size()},
                                {"contentType", stored->contentType.toStdString()},
                                {"contentLength", stored->contentLength.toStdString()},
                                {"authorization", stored->authorization},
                                {"confirmed", stored->confirmed}});
    }
    return std::nullopt;
}

} // namespace mirel::fake

/*
 * Answers translateText requests with scripted texts, or with a marked echo of the source when
 * none is set. The constructor registers two handlers: one exempts the path from the service's own
 * bearer check, the other checks method, token and body in that order and builds the answer. The
 * second reads this object's members on each request, so a token or translation set later applies
 * from the next request on.
 */
#include "fake_translation.h"

#include "fake_service.h"

#include <nlohmann/json.hpp>

namespace mirel::fake {

using Json = nlohmann::ordered_json;

namespace {
const QString kPrefix = QStringLiteral("/v3/projects/");
const QString kSuffix = QStringLiteral(":translateText");

// The project must be a single, non-empty path segment. The size test rules out an empty project,
// and the slash test turns away a path such as "/v3/projects/a/locations/b:translateText".
bool isTranslatePath(const QString &path)
{
    return path.startsWith(kPrefix) && path.endsWith(kSuffix) && path.size() > kPrefix.size() + kSuffix.size()
        && !path.mid(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size()).contains(QLatin1Char('/'));
}
} // namespace

QString FakeTranslation::pathFor(const QString &project)
{
    return kPrefix + project + kSuffix;
}

FakeTranslation::FakeTranslation(FakeService &service, QString token) : m_token(std::move(token))
{
    // Its own bearer (the speech token) is checked below, not the service's.
    service.allowWithoutBearer([](const RecordedRequest &request) { return isTranslatePath(request.path); });
    service.addRouter([this](const RecordedRequest &request) -> std::optional<Answer> {
        if (request.method != "POST" || !isTranslatePath(request.path))
            return std::nullopt;
        if (request.header("Authorization") != "Bearer " + m_token.toUtf8())
            return Answer::failure(401, R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})");
        const Json body = Json::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_object() || !body.contains("contents") || !body["contents"].is_array()
            || !body.contains("targetLanguageCode") || !body["targetLanguageCode"].is_string())
            return Answer::failure(400, R"({"error":{"code":400,"message":"Invalid request.","status":"INVALID_ARGUMENT"}})");
        const QString target = QString::fromStdString(body["targetLanguageCode"].get<std::string>());
        Json translations = Json::array();
        for (const Json &content : body["contents"]) {
            const QString text = content.is_string() ? QString::fromStdString(content.get<std::string>()) : QString();
            // The key must be built exactly as in setTranslation(). With no script, target "sv"
            // and text "Hello" give "[sv] Hello". An entry that is not a string counts as empty
            // text, so the answer keeps one translation per entry, in order.
            const QString translated = m_scripted.value(target + QLatin1Char('\n') + text,
                                                        QStringLiteral("[%1] %2").arg(target, text));
            translations.push_back(Json{{"translatedText", translated.toStdString()}});
        }
        return Answer::json(QByteArray::fromStdString(Json{{"translations", translations}}.dump()));
    });
}

void FakeTranslation::setTranslation(const QString &text, const QString &target, const QString &translated)
{
    m_scripted.insert(target + QLatin1Char('\n') + text, translated);
}

} // namespace mirel::fake

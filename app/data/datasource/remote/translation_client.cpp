#include "data/datasource/remote/translation_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QCoro/QCoroNetworkReply>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace mirel {

using Json = nlohmann::ordered_json;

TranslationClient::TranslationClient(QUrl root, QString token)
    : m_root(std::move(root)), m_token(std::move(token)), m_http(std::make_unique<QNetworkAccessManager>())
{
}

TranslationClient::~TranslationClient()
{
    close();
}

QUrl TranslationClient::endpoint(const QUrl &root, const QString &projectId)
{
    QString base = root.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The project id is one path segment: escape everything that could leave it.
    const QString project = QString::fromLatin1(QUrl::toPercentEncoding(projectId));
    return QUrl(base + QStringLiteral("/v3/projects/") + project + QStringLiteral(":translateText"),
                QUrl::StrictMode);
}

void TranslationClient::close()
{
    if (!m_http)
        return;
    // A reply must not outlive its manager (its transfer timeout would reach a destroyed one).
    // Requests in flight end now, as the failures their callers already handle; the manager goes
    // later, so a caller that resumes inside abort() still finds its reply.
    QNetworkAccessManager *http = m_http.release();
    const QList<QNetworkReply *> pending = http->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : pending)
        reply->abort();
    http->deleteLater();
}

QCoro::Task<QString> TranslationClient::translateText(QString projectId, QString sourceLanguage,
                                                      QString targetLanguage, QString text)
{
    if (!m_http)
        throw std::runtime_error("translation client is closed");
    Json body = {
        {"contents", Json::array({text.toStdString()})},
        {"sourceLanguageCode", sourceLanguage.toStdString()},
        {"targetLanguageCode", targetLanguage.toStdString()},
        {"mimeType", "text/plain"},
    };
    QNetworkRequest request(endpoint(m_root, projectId));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    request.setTransferTimeout(30000);
    // The reply stays a child of the manager, so close() finds it; it goes once read.
    QNetworkReply *reply = m_http->post(request, QByteArray::fromStdString(body.dump()));
    const auto release = qScopeGuard([guard = QPointer<QNetworkReply>(reply)] {
        if (guard)
            guard->deleteLater();
    });
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->isOpen() ? reply->readAll() : QByteArray(); // closed once aborted
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        std::string message;
        const Json parsed = Json::parse(answer.toStdString(), nullptr, false);
        if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_object()
            && parsed["error"].contains("message") && parsed["error"]["message"].is_string())
            message = parsed["error"]["message"].get<std::string>();
        else
            message = reply->errorString().toStdString();
        throw std::runtime_error("translateText answered " + std::to_string(status) + ": " + message);
    }
    const Json parsed = Json::parse(answer.toStdString(), nullptr, false);
    if (!parsed.is_object())
        throw std::runtime_error("translateText answered no JSON object");
    if (!parsed.contains("translations") || !parsed["translations"].is_array() || parsed["translations"].empty())
        co_return QString();
    const Json &first = parsed["translations"][0];
    if (!first.is_object() || !first.contains("translatedText") || !first["translatedText"].is_string())
        co_return QString();
    co_return QString::fromStdString(first["translatedText"].get<std::string>());
}

} // namespace mirel

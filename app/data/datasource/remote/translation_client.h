#pragma once
// A small client of the cloud translation REST interface (v3): one method, translateText, sent as
// POST <root>/v3/projects/<project>:translateText with "Authorization: Bearer <token>" on every
// request. Contents go as plain text ("mimeType": "text/plain"), so answers carry no HTML
// entities.

#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <memory>

class QNetworkAccessManager;

namespace mirel {

class TranslationClient {
public:
    // `root`: scheme, host and port of the interface ("https://translation.example/").
    TranslationClient(QUrl root, QString token);
    ~TranslationClient();
    TranslationClient(const TranslationClient &) = delete;
    TranslationClient &operator=(const TranslationClient &) = delete;

    // The first translation's text, or empty when the answer holds none. Throws std::runtime_error
    // for a failed request (status and the answer's message, never the token) or an answer that
    // does not read.
    QCoro::Task<QString> translateText(QString projectId, QString sourceLanguage, QString targetLanguage,
                                       QString text);
    // Ends the HTTP client: requests in flight fail at once, later calls throw.
    void close();

    static QUrl endpoint(const QUrl &root, const QString &projectId);

private:
    QUrl m_root;
    QString m_token;
    std::unique_ptr<QNetworkAccessManager> m_http;
};

} // namespace mirel

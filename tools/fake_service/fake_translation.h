#pragma once
// The cloud translation interface's translateText on a FakeService: POST
// /v3/projects/{project}:translateText with "Authorization: Bearer <token>" (the speech token, not
// the service's own; else 401). It answers {"translations": [{"translatedText"}]} for each of
// `contents`: a scripted text when one is set for (text, target), else "[<target>] <text>".
// Failures are queued with FakeService::on for the route, as for any other.

#include <QHash>
#include <QString>

namespace mirel::fake {

class FakeService;

class FakeTranslation {
public:
    // Installs the route on `service`; `service` must outlive this object's use.
    explicit FakeTranslation(FakeService &service, QString token = QStringLiteral("fake-speech-token"));

    void setToken(const QString &token) { m_token = token; }
    void setTranslation(const QString &text, const QString &target, const QString &translated);

    static QString pathFor(const QString &project);

private:
    QString m_token;
    QHash<QString, QString> m_scripted; // target + "\n" + text
};

} // namespace mirel::fake

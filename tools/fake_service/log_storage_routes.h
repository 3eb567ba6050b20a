#pragma once
// The service's log storage on a FakeService: signed upload addresses for session logs, the
// storage that takes the uploads, and a switch that takes the service "offline".
//
//   auto &logs = LogStorageRoutes::install(service);   // once per service; owned by it
//   ...                                                 // the app uploads a session log
//   logs.log(QStringLiteral("<sid>.txt"))->body;
//
// Routes (joined through FakeService::addRouter, so /_fake/answers can fail them, and logged
// among the requests):
//   GET /audio/signed-url?id=<sid>   {"upload_url": "<base>/storage/logs/<sid>.txt?sig=<random>"}
//                                    (under the bearer check when it is on; 400 without an id)
//   PUT /storage/logs/<name>         stores the body when "sig" is one issued for <name> (403
//                                    otherwise); needs no bearer; remembers whether an
//                                    Authorization header came
// Inspection (not logged):
//   GET  /_fake/storage/logs          {"names": [...]} in name order
//   GET  /_fake/storage/logs/<name>   {"name", "size", "contentType", "authorization" (bool),
//                                     "puts", "text"}; 404 when nothing was stored
//   POST /_fake/online {"online": b}  while false, GET /health drops the connection unanswered
//   GET  /_fake/online                {"online": b}

#include "fake_service.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirel::fake {

struct StoredLog {
    QByteArray body;
    QByteArray contentType;
    bool authorization = false; // the last upload carried an Authorization header
    int puts = 0;               // accepted uploads of this name
};

class LogStorageRoutes : public QObject {
    Q_OBJECT
public:
    // Installs the routes on `service` the first time; later calls give the same object.
    static LogStorageRoutes &install(FakeService &service);

    std::optional<StoredLog> log(const QString &name) const;
    QStringList names() const;
    // Every stored log and issued signature forgotten.
    void clear()
    {
        m_logs.clear();
        m_signatures.clear();
    }

    // Offline: GET /health drops the connection (any answer queued for it is replaced).
    void setOnline(bool online);
    bool isOnline() const { return m_online; }

private:
    explicit LogStorageRoutes(FakeService &service);
    std::optional<Answer> route(const RecordedRequest &request);
    std::optional<Answer> inspect(const QByteArray &method, const QString &path, const QByteArray &body);

    FakeService &m_service;
    QHash<QString, StoredLog> m_logs;
    QHash<QString, QSet<QString>> m_signatures; // name -> signatures issued for it
    bool m_online = true;
};

} // namespace mirel::fake

#pragma once
// The service's audio-file upload on a FakeService: signed storage addresses, the storage that
// takes the file, and the confirmation that turns it into a meeting.
//
//   auto &audio = AudioUploadRoutes::install(service);   // once per service; owned by it
//   audio.file(QStringLiteral("1-memo.wav"))->body;
//
// Routes (joined through FakeService::addRouter, so /_fake/answers can fail them):
//   POST /audio/upload-signed-url {"filename", "content_type"}
//        {"signed_url": "<base>/storage/audio/<key>?sig=<random>", "gcs_path": "audio/<key>"}, or
//        {"upload_url": ...} alone while setUploadUrlOnly(true) / POST /_fake/audio-upload
//        {"uploadUrlOnly": true}
//   PUT  /storage/audio/<key>?sig=..  keeps body and headers; 403 for a signature not issued for
//                                     <key>; needs no bearer
//   POST /audio/confirm-upload {"gcs_path", "filename", "content_type"}
//        {"success": true, "meeting_id": "upload-<n>"} for a stored path, else 400
// Inspection (not logged):
//   GET /_fake/storage/audio          {"names": [...]}
//   GET /_fake/storage/audio/<key>    {"name", "size", "contentType", "contentLength",
//                                      "authorization" (bool), "confirmed"}

#include "fake_service.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

namespace mirel::fake {

struct StoredAudio {
    QByteArray body;
    QByteArray contentType;
    QByteArray contentLength;
    bool authorization = false;
    bool confirmed = false;
};

class AudioUploadRoutes : public QObject {
    Q_OBJECT
public:
    static AudioUploadRoutes &install(FakeService &service);

    std::optional<StoredAudio> file(const QString &key) const;
    QStringList keys() const;
    // Every stored file and issued signature forgotten.
    void clear()
    {
        m_files.clear();
        m_signatures.clear();
    }
    void setUploadUrlOnly(bool on) { m_uploadUrlOnly = on; }

private:
    explicit AudioUploadRoutes(FakeService &service);
    std::optional<Answer> route(const RecordedRequest &request);
    std::optional<Answer> inspect(const QByteArray &method, const QString &path, const QByteArray &body);

    FakeService &m_service;
    QHash<QString, StoredAudio> m_files;
    QHash<QString, QString> m_signatures; // key -> its signature
    bool m_uploadUrlOnly = false;
    int m_next = 1;
};

} // namespace mirel::fake

/*
 * Checks an audio file and uploads it: the duration is read from the file's own headers, the bytes
 * go to a signed storage address, and the API is then told to confirm them. Picked and dropped
 * files meet in AudioUploadCubit::accept, which leaves either a selected file or a failure in the
 * state; upload then hands that file to AudioUploadRepository. AudioUploadDialogModel turns the
 * cubit's state changes into toasts, a closed sheet and a meetings refresh. launchAudioUpload
 * wires these together and lets a running upload outlive the sheet.
 */
#include "presentation/recording/audio_upload.h"

#include "ground/config/app_configuration.h"
#include "ground/files/file_picker_service.h"
#include "presentation/navigation/global_members.h"
#include "ground/di/service_locator.h"
#include "ground/uncaught_errors.h"
#include "data/events/app_events.h"
#include "data/events/event_bus.h"
#include "engine/engine.h"
#include "data/network/dio_api_client.h"
#include "presentation/spaces/document_upload_zone.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtEndian>
#include <qcoro/qcoronetworkreply.h>

#include <cmath>

namespace mirel {

namespace {
Q_LOGGING_CATEGORY(lcAudioUpload, "mirel.recording.upload")

// ---- header reading ----

quint32 be32(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }
// Like be32 and le32, this reads without a bounds check; callers first make sure that all the
// bytes from `at` on lie inside the array.
quint64 be64(const QByteArray &b, qsizetype at) { return qFromBigEndian<quint64>(b.constData() + at); }
quint32 le32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// Walks the RIFF chunks after the 12-byte file header, each a 4-byte id, a little-endian size and
// a body. The length is data bytes over byte rate: 1764000 bytes at 176400 per second are 10
// seconds. The "fmt " chunk has to come before "data", or there is no rate to divide by.
std::optional<double> wavDuration(const QByteArray &b)
{
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint32 byteRate = 0;
    qsizetype at = 12;
    while (at + 8 <= b.size()) {
        const QByteArray id = b.mid(at, 4);
        const quint64 size = le32(b, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 12 <= b.size()) {
            // The byte rate follows the format tag (2 bytes), channel count (2) and sample rate
            // (4), hence offset 8.
            byteRate = le32(b, body + 8);
        } else if (id == "data") {
            if (byteRate == 0)
                return std::nullopt;
            const quint64 available = quint64(b.size() - body);
            // A writer that streams its output may leave 0 or all ones as the size; then
            // everything up to the end counts as audio. A stated size is capped to what is there,
            // so a truncated file is measured by its real content.
            const quint64 dataSize = (size == 0 || size == 0xFFFFFFFFu) ? available : std::min(size, available);
            return double(dataSize) / double(byteRate);
        }
        // Chunks are padded to an even length: a size of 5 advances by 6. The size is held in 64
        // bits, so adding the pad byte to 0xFFFFFFFF does not wrap to 0.
        at = body + qsizetype(size + (size & 1));
    }
    return std::nullopt;
}

// Walks the MP4 boxes between `from` and `to`; a box starts with a big-endian size, which includes
// the header, and a 4-byte type. The top level looks for "moov" and descends once to find "mvhd"
// in it. Other boxes are stepped over by size, so "moov" may also stand after the media data.
std::optional<double> mvhdDuration(const QByteArray &b, qsizetype from, qsizetype to, int depth)
{
    qsizetype at = from;
    while (at + 8 <= to) {
        quint64 size = be32(b, at);
        const QByteArray type = b.mid(at + 4, 4);
        qsizetype header = 8;
        // Two sizes are special: 1 means that the real size follows the type as 64 bits, making
        // the header 16 bytes, and 0 means that the box runs to the end of the range.
        if (size == 1) {
            if (at + 16 > to)
                return std::nullopt;
            size = be64(b, at + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(to - at);
        }
        // A size below the header would leave the walk standing still, and one beyond the range
        // would lead reads out of the data. Passing this test also keeps the casts to qsizetype
        // below in range.
        if (size < quint64(header) || size > quint64(to - at))
            return std::nullopt;
        const qsizetype body = at + header;
        if (type == "mvhd") {
            if (body + 4 > to)
                return std::nullopt;
            const int version = quint8(b[body]);
            quint32 timescale = 0;
            quint64 duration = 0;
            // Version 1 stores its creation and modification times in 8 bytes each, version 0 in
            // 4. After the 4 bytes of version and flags the timescale is therefore at 4 + 16 = 20
            // or 4 + 8 = 12.
            if (version == 1 && body + 32 <= to) {
                timescale = be32(b, body + 20);
                duration = be64(b, body + 24);
            } else if (version == 0 && body + 20 <= to) {
                timescale = be32(b, body + 12);
                duration = be32(b, body + 16);
            }
            // Also catches an unknown version or a box that is too short, since both leave the
            // timescale at its initial 0.
            if (timescale == 0)
                return std::nullopt;
            // The timescale is units per second: a duration of 90500 at 1000 is 90.5 seconds.
            return double(duration) / double(timescale);
        }
        // The depth test limits the recursion to one level, however the boxes are nested.
        if (type == "moov" && depth == 0)
            return mvhdDuration(b, body, at + qsizetype(size), depth + 1);
        at += qsizetype(size);
    }
    return std::nullopt;
}

std::optional<double> mp4Duration(const QByteArray &b)
{
    if (b.size() < 8 || b.mid(4, 4) != "ftyp")
        return std::nullopt;
    return mvhdDuration(b, 0, b.size(), 0);
}

// One decoded frame header. length() divides by sampleRate, so it may be called only on a frame
// that mp3FrameAt has filled in.
struct Mp3Frame {
    int version = 0; // 1, 2 or 25 (2.5)
    int layer = 0;
    int bitrate = 0; // bits per second
    int sampleRate = 0;
    bool padding = false;
    bool mono = false;
    int samples() const { return layer == 1 ? 384 : (layer == 3 && version != 1 ? 576 : 1152); }
    int length() const
    {
        if (layer == 1)
            return (12 * bitrate / sampleRate + (padding ? 1 : 0)) * 4;
        const int factor = (layer == 3 && version != 1) ? 72 : 144;
        return factor * bitrate / sampleRate + (padding ? 1 : 0);
    }
};

// Answers nothing for bytes that cannot start a usable frame, so mp3Duration uses it both to find
// the first frame and to notice the end of the last.
std::optional<Mp3Frame> mp3FrameAt(const QByteArray &b, qsizetype at)
{
    if (at + 4 > b.size())
        return std::nullopt;
    const quint32 h = be32(b, at);
    if ((h & 0xFFE00000u) != 0xFFE00000u)
        return std::nullopt;
    const int versionBits = (h >> 19) & 3;
    const int layerBits = (h >> 17) & 3;
    const int bitrateIndex = (h >> 12) & 15;
    const int rateIndex = (h >> 10) & 3;
    // Turns away reserved values and bitrate index 0 (free format), for which no length can be
    // worked out. It also keeps the table lookups below in bounds, as index 15 and rate index 3
    // lie past the ends.
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static const int v1[3][15] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                  {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                  {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const int v2[3][15] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                  {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    static const int rates[3] = {44100, 48000, 32000};
    Mp3Frame f;
    f.version = versionBits == 3 ? 1 : (versionBits == 2 ? 2 : 25);
    f.layer = 4 - layerBits;
    f.bitrate = (f.version == 1 ? v1 : v2)[f.layer - 1][bitrateIndex] * 1000;
    // The table holds the MPEG-1 rates; version 2 halves them and 2.5 quarters them, so 44100
    // becomes 22050 or 11025.
    f.sampleRate = rates[rateIndex] / (f.version == 1 ? 1 : (f.version == 2 ? 2 : 4));
    f.padding = (h >> 9) & 1;
    f.mono = ((h >> 6) & 3) == 3;
    // A returned frame is at least as long as its header, so a walk that steps by length() moves
    // forward each time.
    if (f.length() < 4)
        return std::nullopt;
    return f;
}

// Skips a leading ID3 tag, finds the first frame, then takes the frame count from a Xing, Info or
// VBRI header if there is one. Without such a count it adds up the frames one by one.
std::optional<double> mp3Duration(const QByteArray &b)
{
    qsizetype at = 0;
    if (b.startsWith("ID3") && b.size() >= 10) {
        // ID3 sizes use 7 bits of each byte: 0, 0, 2, 1 mean 2 * 128 + 1 = 257.
        const qsizetype size = (qsizetype(b[6] & 0x7F) << 21) | (qsizetype(b[7] & 0x7F) << 14) |
                               (qsizetype(b[8] & 0x7F) << 7) | qsizetype(b[9] & 0x7F);
        // The size leaves out the 10-byte header and the optional 10-byte footer flagged by 0x10,
        // so 257 puts the search at 267 or 277.
        at = 10 + size + ((b[5] & 0x10) ? 10 : 0);
    }
    // The first frame: a header whose next frame also parses (or the end of the data).
    std::optional<Mp3Frame> first;
    // The search gives up 64 KiB after the tag, so data that is no MP3 is not scanned to its end.
    // A tag size that points past the data leaves the loop with nothing to do, and the answer is
    // "unknown".
    const qsizetype searchEnd = std::min<qsizetype>(b.size(), at + 64 * 1024);
    for (; at + 4 <= searchEnd; ++at) {
        if (quint8(b[at]) != 0xFF)
            continue;
        if (auto f = mp3FrameAt(b, at)) {
            const qsizetype next = at + f->length();
            if (next >= b.size() || mp3FrameAt(b, next)) {
                first = f;
                // `at` stays on the first frame; the header offsets and the frame walk below start
                // from it.
                break;
            }
        }
    }
    if (!first)
        return std::nullopt;
    // Xing / Info (after the side information) or VBRI (32 bytes after the header).
    const int side = first->version == 1 ? (first->mono ? 17 : 32) : (first->mono ? 9 : 17);
    // For MPEG-1 stereo the mark lies 4 + 32 = 36 bytes into the frame, for mono 4 + 17 = 21. The
    // 12 bytes asked for below hold the mark, the flags and the frame count.
    const qsizetype xing = at + 4 + side;
    if (xing + 12 <= b.size() && (b.mid(xing, 4) == "Xing" || b.mid(xing, 4) == "Info")) {
        const quint32 flags = be32(b, xing + 4);
        // Bit 0 says that a frame count is present; without it the frames are counted below.
        if (flags & 1) {
            const quint32 frames = be32(b, xing + 8);
            // 5000 frames of 1152 samples at 44100 Hz are about 130.6 seconds. The product is
            // formed in double, so a large count does not overflow.
            return double(frames) * first->samples() / first->sampleRate;
        }
    }
    const qsizetype vbri = at + 4 + 32;
    if (vbri + 18 <= b.size() && b.mid(vbri, 4) == "VBRI") {
        // The count comes after the mark, version, delay, quality and byte total: 4 + 2 + 2 + 2 +
        // 4 = 14.
        const quint32 frames = be32(b, vbri + 14);
        return double(frames) * first->samples() / first->sampleRate;
    }
    double seconds = 0;
    // Each frame adds its own samples, so a changing bitrate does not matter. The walk ends at the
    // first position without a valid header, such as a trailing tag.
    while (auto f = mp3FrameAt(b, at)) {
        seconds += double(f->samples()) / f->sampleRate;
        at += f->length();
    }
    return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

} // namespace

// The content decides, not the file name. WAV and MP4 are tried first because they show a
// signature at the start, while the MP3 search looks for a frame pattern that could also turn up
// inside other data.
std::optional<double> audioDurationSeconds(const QByteArray &bytes)
{
    if (auto wav = wavDuration(bytes))
        return wav;
    if (auto mp4 = mp4Duration(bytes))
        return mp4;
    return mp3Duration(bytes);
}

// The address comes from a server answer and the recording is sent to it, so it has to use https;
// plain http passes for a loopback host alone.
bool isAcceptableStorageUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("https") || (scheme == QStringLiteral("http") && isLoopbackHost(url.host()));
}

// ---- the validator ----

namespace AudioUploadValidator {

// Takes what follows the last dot, in lower case: "a.b.MP3" gives "mp3". A name without a dot is
// returned whole.
QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

// Whatever is neither m4a nor wav counts as MP3. That fits the cubit's uploads because
// validateFile has already limited the name to the three formats.
QString contentTypeForExtension(const QString &fileName)
{
    const QString ext = extensionOf(fileName);
    if (ext == QStringLiteral("m4a"))
        return QStringLiteral("audio/mp4");
    if (ext == QStringLiteral("wav"))
        return QStringLiteral("audio/wav");
    return QStringLiteral("audio/mpeg");
}

// Answers the message to show, or nothing when the file may be used. A file of exactly kMaxBytes
// passes.
std::optional<QString> validateFile(const QString &fileName, qint64 sizeInBytes)
{
    const QString ext = extensionOf(fileName);
    if (ext != QStringLiteral("mp3") && ext != QStringLiteral("m4a") && ext != QStringLiteral("wav"))
        return QStringLiteral("Unsupported format. Please select MP3, M4A, or WAV.");
    if (sizeInBytes == 0)
        return QStringLiteral("Selected file is empty.");
    if (sizeInBytes > kMaxBytes)
        return QStringLiteral("File is too large. Maximum size is 500 MB.");
    return std::nullopt;
}

// Refuses a file known to be too long; one whose length cannot be read passes, whether the parser
// found nothing or threw.
std::optional<QString> validateDuration(const QByteArray &bytes)
{
    std::optional<double> seconds;
    try {
        seconds = audioDurationSeconds(bytes);
    } catch (...) {
        return std::nullopt;
    }
    // Counts whole minutes: with a limit of 120, 7199.9 seconds give 119 and pass, 7200 give 120
    // and are refused. The isfinite test comes first because casting an infinite or NaN value to
    // an integer is undefined.
    if (seconds && std::isfinite(*seconds) && qint64(*seconds) / 60 >= kMaxMinutes)
        return QStringLiteral("Audio exceeds the maximum duration of 120 minutes.");
    return std::nullopt;
}

} // namespace AudioUploadValidator

// ---- the repository ----

AudioUploadRepository::AudioUploadRepository(ApiClient &api, QNetworkAccessManager *storage,
                                             std::chrono::milliseconds storageStallTimeout)
    : m_api(api)
    , m_storage(storage)
    , m_storageStallTimeout(storageStallTimeout)
{
    // A manager passed in stays the caller's and has to outlive the repository; one is created and
    // owned here when none was given.
    if (!m_storage) {
        m_ownStorage = std::make_unique<QNetworkAccessManager>();
        m_storage = m_ownStorage.get();
    }
}

AudioUploadRepository::~AudioUploadRepository() = default;

// Three steps, and the first that fails ends the upload with its Failure: ask the API for a signed
// address, PUT the bytes there, confirm the stored path. The bytes and the name are taken by value
// because the coroutine frame has to keep them across the awaits.
QCoro::Task<ApiResult<Json>> AudioUploadRepository::uploadAudio(QByteArray bytes, QString fileName, Progress onProgress)
{
    const QString contentType = AudioUploadValidator::contentTypeForExtension(fileName);
    Json askBody{{"filename", fileName.toStdString()}, {"content_type", contentType.toStdString()}};
    auto ask = m_api.post<Json>(QStringLiteral("audio/upload-signed-url"), std::move(askBody));
    const ApiResult<Json> signedAnswer = co_await std::move(ask);
    if (const Failure *f = signedAnswer.failure())
        co_return *f;
    const Json &data = signedAnswer.success()->data;
    if (data.is_null())
        co_return Failure{ServerException(QStringLiteral("Failed to get upload URL"))};
    // A missing key, a value that is not a string and an answer that is not an object all read as
    // absent, so a malformed answer ends in a Failure and not in an exception from the JSON
    // library.
    auto textOf = [&data](const char *key) -> std::optional<QString> {
        if (!data.is_object())
            return std::nullopt;
        const auto it = data.find(key);
        if (it == data.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    std::optional<QString> uploadUrl = textOf("signed_url");
    if (!uploadUrl)
        uploadUrl = textOf("upload_url");
    const std::optional<QString> storagePath = textOf("gcs_path");
    if (!uploadUrl || !storagePath)
        co_return Failure{BadRequestException(QStringLiteral("Missing signed_url or gcs_path in response"))};
    const QUrl target(*uploadUrl);
    if (!isAcceptableStorageUrl(target))
        co_return Failure{BadRequestException(QStringLiteral("Unsafe upload URL in response"))};

    qCDebug(lcAudioUpload).noquote() << QStringLiteral("[AudioUpload] Uploading %1 bytes to GCS...").arg(bytes.size());
    QNetworkRequest put(target);
    // A redirect is not followed, because its target would not have passed isAcceptableStorageUrl.
    // A 3xx answer then fails the status test below.
    put.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    put.setRawHeader("Content-Type", contentType.toUtf8());
    put.setRawHeader("Content-Length", QByteArray::number(bytes.size()));
    // A server that takes the connection and then goes quiet would hold the upload at its last
    // percentage for good: no byte either way for this long ends the transfer.
    put.setTransferTimeout(int(m_storageStallTimeout.count()));
    QNetworkReply *reply = m_storage->put(put, bytes);
    // Releases the reply on every way out, exceptions included. It uses deleteLater because this
    // coroutine may be resumed from one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    if (onProgress) {
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [onProgress](qint64 sent, qint64 total) { onProgress(sent, total); });
    }
    co_await qCoro(reply).waitForFinished();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    // Qt sets error() for HTTP error statuses too, so the status is looked at first: a 403 goes to
    // the branch below and keeps its number, while no status at all means that the transfer itself
    // failed.
    if (status == 0 && reply->error() != QNetworkReply::NoError) {
        // Nothing here aborts the PUT but its transfer time-out.
        const bool stalled = reply->error() == QNetworkReply::OperationCanceledError
            || reply->error() == QNetworkReply::TimeoutError;
        const QString error = stalled ? QStringLiteral("the storage server did not answer in time") : reply->errorString();
        qCDebug(lcAudioUpload).noquote() << "[AudioUpload] GCS PUT exception:" << error;
        co_return Failure{NetworkException(QStringLiteral("Upload to storage failed: ") + error)};
    }
    if (status < 200 || status > 299) {
        qCDebug(lcAudioUpload).noquote() << QStringLiteral("[AudioUpload] GCS PUT failed: status=%1").arg(status);
        co_return Failure{ServerException(QStringLiteral("Upload to storage failed (%1)").arg(status), status)};
    }
    // The reply is no longer needed, so it is let go before the next await and not held until the
    // confirmation arrives.
    owned.reset();

    qCDebug(lcAudioUpload).noquote() << "[AudioUpload] GCS upload done. Confirming...";
    Json confirmBody{{"gcs_path", storagePath->toStdString()},
                     {"filename", fileName.toStdString()},
                     {"content_type", contentType.toStdString()}};
    auto confirm = m_api.post<Json>(QStringLiteral("audio/confirm-upload"), std::move(confirmBody));
    // The confirmation's answer is the result of the whole upload. If it fails, the bytes are
    // already in storage.
    co_return co_await std::move(confirm);
}

// ---- state and cubit ----

QString audioUploadStatusName(AudioUploadStatus status)
{
    switch (status) {
    case AudioUploadStatus::initial: return QStringLiteral("initial");
    case AudioUploadStatus::fileSelected: return QStringLiteral("fileSelected");
    case AudioUploadStatus::uploading: return QStringLiteral("uploading");
    case AudioUploadStatus::success: return QStringLiteral("success");
    case AudioUploadStatus::failure: return QStringLiteral("failure");
    }
    return QString();
}

// An empty argument means "keep", so this cannot clear an error message; that takes a fresh
// AudioUploadState. An old message can therefore still be in the state during a new upload.
AudioUploadState AudioUploadState::copyWith(std::optional<AudioUploadStatus> newStatus,
                                            std::optional<QString> newError, std::optional<double> newProgress) const
{
    AudioUploadState next = *this;
    if (newStatus)
        next.status = *newStatus;
    if (newError)
        next.errorMessage = newError;
    if (newProgress)
        next.uploadProgress = *newProgress;
    return next;
}

// The file's bytes are left out of the comparison; emitState allows for that.
bool AudioUploadState::operator==(const AudioUploadState &o) const
{
    return status == o.status && fileName == o.fileName && errorMessage == o.errorMessage &&
           uploadProgress == o.uploadProgress;
}

AudioUploadCubit::AudioUploadCubit(Deps deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
}

void AudioUploadCubit::emitState(AudioUploadState state)
{
    if (state == m_state) {
        // Equal states can still hold different bytes, so the new one is stored even though no
        // signal is sent. Otherwise choosing a changed file of the same name would upload the old
        // content.
        m_state = std::move(state);
        return;
    }
    m_state = std::move(state);
    emit stateChanged();
}

// Common entry for picked and dropped files. A refusal changes the status and message and keeps
// the file already in the state; an accepted file starts from a fresh state, which clears an old
// error and progress.
void AudioUploadCubit::accept(const QString &fileName, const QByteArray &bytes)
{
    if (auto message = AudioUploadValidator::validateFile(fileName, bytes.size())) {
        emitState(m_state.copyWith(AudioUploadStatus::failure, *message));
        return;
    }
    if (auto message = AudioUploadValidator::validateDuration(bytes)) {
        emitState(m_state.copyWith(AudioUploadStatus::failure, *message));
        return;
    }
    AudioUploadState fresh;
    fresh.status = AudioUploadStatus::fileSelected;
    fresh.fileName = fileName;
    fresh.fileBytes = bytes;
    emitState(std::move(fresh));
}

QCoro::Task<> AudioUploadCubit::pickFile()
{
    auto alive = lifeGuard(this);
    auto pick = m_deps.picker.pickAudioOnce();
    const std::optional<QString> path = co_await std::move(pick);
    // A cancelled picker answers no path and leaves the state untouched.
    if (!alive || !path)
        co_return;
    auto read = pickPath(*path);
    co_await std::move(read);
}

QCoro::Task<> AudioUploadCubit::pickPath(QString path)
{
    // Read whole on a worker thread: the file may be hundreds of megabytes.
    auto alive = lifeGuard(this);
    std::optional<DroppedFile> read;
    try {
        FileDropItemReader reader;
        auto task = reader.read(DropItem{{}, QUrl::fromLocalFile(path), {}, {}});
        read = co_await std::move(task);
    } catch (...) {
        qCDebug(lcAudioUpload).noquote() << "picked file unreadable:" << describeError(std::current_exception());
    }
    // Placed after the catch so that it covers both outcomes: the cubit may have been destroyed
    // whether the read succeeded or threw.
    if (!alive)
        co_return;
    if (!read) {
        emitState(m_state.copyWith(AudioUploadStatus::failure, QStringLiteral("Could not read the selected file.")));
        co_return;
    }
    accept(QFileInfo(path).fileName(), read->bytes);
}

void AudioUploadCubit::acceptDroppedFile(const QString &fileName, const QByteArray &bytes) { accept(fileName, bytes); }

void AudioUploadCubit::removeFile() { emitState(AudioUploadState{}); }

// m_uploading keeps a second call out while one is running. It is set before the first emitState,
// so a handler of that signal cannot start another upload either.
QCoro::Task<> AudioUploadCubit::upload()
{
    if (m_uploading || !m_state.fileName || !m_state.fileBytes)
        co_return;
    m_uploading = true;
    emitState(m_state.copyWith(AudioUploadStatus::uploading, std::nullopt, 0.0));
    auto alive = lifeGuard(this);
    std::optional<ApiResult<Json>> result;
    QString unexpected;
    try {
        // Progress arrives while this coroutine is suspended, when the cubit may already be gone,
        // hence the QPointer.
        QPointer<AudioUploadCubit> self(this);
        auto task = m_deps.repository.uploadAudio(*m_state.fileBytes, *m_state.fileName,
                                                  [self](qint64 sent, qint64 total) {
                                                      // A total of 0 or less means that the size is not
                                                      // known, and there is nothing to divide by. Progress
                                                      // that comes after the end is dropped by the
                                                      // m_uploading test. 25 of 100 bytes sent give 0.25.
                                                      if (self && total > 0 && self->m_uploading)
                                                          self->emitState(self->m_state.copyWith(
                                                              std::nullopt, std::nullopt, double(sent) / double(total)));
                                                  });
        result = co_await std::move(task);
    } catch (...) {
        unexpected = describeError(std::current_exception());
    }
    if (!alive)
        co_return;
    // Cleared before the final state is emitted, so whatever that stateChanged sets off finds the
    // upload already over.
    m_uploading = false;
    // No result means that uploadAudio threw; failures it foresees arrive as a Failure in the
    // result.
    if (!result) {
        emitState(m_state.copyWith(AudioUploadStatus::failure, QStringLiteral("Upload failed: ") + unexpected));
        co_return;
    }
    if (const Failure *f = result->failure())
        emitState(m_state.copyWith(AudioUploadStatus::failure, f->exception.message()));
    else
        emitState(m_state.copyWith(AudioUploadStatus::success));
}

// ---- the dialog ----

AudioUploadDialogModel::AudioUploadDialogModel(AudioUploadCubit::Deps deps, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_sink(deps.uncaught)
    , m_cubit(std::make_unique<AudioUploadCubit>(std::move(deps)))
    , m_hooks(std::move(hooks))
{
    connect(m_cubit.get(), &AudioUploadCubit::stateChanged, this, &AudioUploadDialogModel::onState);
}

// Success is acted on once, on the change into it: the sheet closes, then the toast and the
// refresh follow. m_lastStatus is updated after the branches because the first of them compares
// against the previous status.
void AudioUploadDialogModel::onState()
{
    const AudioUploadState &s = m_cubit->state();
    if (s.status == AudioUploadStatus::success && m_lastStatus != AudioUploadStatus::success) {
        if (m_hooks.close)
            m_hooks.close();
        if (m_hooks.toast)
            m_hooks.toast(QStringLiteral("Upload done"));
        if (m_hooks.bus)
            m_hooks.bus->fire(RefreshMeetingsEvent{});
    } else if (s.status == AudioUploadStatus::failure && s.errorMessage && m_hooks.toast) {
        m_hooks.toast(*s.errorMessage);
    }
    m_lastStatus = s.status;
    emit changed();
}

// The state can still carry the message of an earlier attempt, so it is shown for a failure alone.
QString AudioUploadDialogModel::errorMessage() const
{
    const AudioUploadState &s = m_cubit->state();
    return s.status == AudioUploadStatus::failure ? s.errorMessage.value_or(QString()) : QString();
}

// Rounds to the nearest whole number: 0.256 becomes 26.
int AudioUploadDialogModel::percent() const { return int(std::lround(m_cubit->state().uploadProgress * 100)); }

bool AudioUploadDialogModel::showsFile() const
{
    const AudioUploadState &s = m_cubit->state();
    return (s.status == AudioUploadStatus::fileSelected || s.status == AudioUploadStatus::uploading) && s.fileName;
}

QString AudioUploadDialogModel::buttonText() const
{
    if (m_cubit->state().status == AudioUploadStatus::uploading)
        return QStringLiteral("Uploading %1%").arg(percent());
    return QStringLiteral("Add");
}

void AudioUploadDialogModel::setDragging(bool on)
{
    if (m_dragging == on)
        return;
    m_dragging = on;
    emit changed();
}

void AudioUploadDialogModel::browse() { spawn(m_cubit->pickFile(), m_sink); }

void AudioUploadDialogModel::add()
{
    if (canAdd())
        spawn(m_cubit->upload(), m_sink);
}

void AudioUploadDialogModel::dropped(QObject *dropEvent)
{
    setDragging(false);
    if (!dropEvent)
        return;
    QList<QUrl> urls;
    // The addresses are copied out here, so the coroutine does not depend on the event object
    // after this handler returns.
    for (const QVariant &v : dropEvent->property("urls").toList())
        urls.append(v.toUrl());
    spawn(dropItems(urls), m_sink);
}

// Takes the first item that can be read and ignores the rest: for an unreadable item, a.mp3 and
// b.mp3 it accepts a.mp3 and does not read b.mp3. If none can be read, the state stays as it is.
QCoro::Task<> AudioUploadDialogModel::dropItems(QList<QUrl> urls)
{
    auto alive = lifeGuard(this);
    for (const QUrl &url : urls) {
        std::optional<DroppedFile> read;
        try {
            FileDropItemReader reader;
            auto task = reader.read(DropItem{{}, url, {}, {}});
            read = co_await std::move(task);
        } catch (...) {
            // Read errors are ignored; the next item may do.
        }
        if (!alive)
            co_return;
        if (!read)
            continue;
        QString name = QFileInfo(url.toLocalFile()).fileName();
        if (name.trimmed().isEmpty())
            name = QStringLiteral("audio_file");
        // The sheet may have been closed while the file was being read; its content is then
        // discarded.
        if (!m_closed)
            m_cubit->acceptDroppedFile(name, read->bytes);
        co_return;
    }
}

// ---- launching ----

void launchAudioUpload(engine::Engine &engine)
{
    if (!engine.view())
        return;
    engine::Engine *e = &engine;
    auto entry = std::make_shared<QPointer<OverlayEntry>>();
    auto repository = std::make_shared<AudioUploadRepository>(ServiceLocator::of(engine).get<ApiClient>());
    AudioUploadDialogModel::Hooks hooks{
        [entry] {
            // The hooks are built before the sheet exists, so they share a pointer that
            // openBottomSheet's result fills in later. It is null again once the entry is
            // destroyed, and closing then does nothing.
            if (*entry)
                (*entry)->close(QVariant(true));
        },
        [e](const QString &text) { CustomToast::of(*e).show(text); },
        &GlobalMembers::of(engine).eventBus(),
    };
    auto *model = new AudioUploadDialogModel({FilePickerService::of(engine), *repository, uncaughtErrorSink(engine)},
                                             std::move(hooks), &OverlayHost::of(engine));
    // This empty handler exists for its capture, which keeps the repository alive as long as the
    // connection. QObject emits destroyed after the model's own members are gone, so the
    // repository outlives the cubit that uses it.
    QObject::connect(model, &QObject::destroyed, [repository] {});
    OverlayContent content;
    content.component = QUrl(QStringLiteral("qrc:/Mirel/qml/pages/recording/AudioUploadDialog.qml"));
    content.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(model));
    *entry = openBottomSheet(engine, content, SheetStyle{});
    QPointer<AudioUploadDialogModel> guard(model);
    QObject::connect(entry->data(), &OverlayEntry::finishedWith, model, [guard] {
        if (!guard)
            return;
        guard->markClosed();
        // Closing the sheet does not cancel an upload: the model stays until the upload has ended,
        // so its toast and meetings refresh still happen.
        if (guard->cubit().isUploading())
            QObject::connect(&guard->cubit(), &AudioUploadCubit::stateChanged, guard.data(), [guard] {
                // Progress changes come through here too, and the model has to stay for those. It
                // is removed with deleteLater because this runs inside a signal of the cubit,
                // which the model owns.
                if (guard && !guard->cubit().isUploading())
                    guard->deleteLater();
            });
        else
            guard->deleteLater();
    });
}

} // namespace mirel

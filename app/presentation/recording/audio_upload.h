#pragma once
// Handing the service an existing audio file (MP3, M4A or WAV) instead of recording.
//
//   AudioUploadValidator     the format, size and length checks, with the texts users see
//   audioDurationSeconds     the playing time read from the file's own header (no decoder needed)
//   AudioUploadRepository    signed address → PUT of the bytes to storage → confirmation
//   AudioUploadCubit         the dialog's state machine: initial → fileSelected → uploading →
//                            success / failure
//   AudioUploadDialogModel   the dialog (qml/pages/recording/AudioUploadDialog.qml): drag flag,
//                            drops, and what success and failure do
//   launchAudioUpload        opens the dialog as a bottom sheet of the engine's window

#include "data/network/api_result.h"
#include "engine/async.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace mirel {

namespace engine {
class Engine;
}
class ApiClient;
class EventBus;
class FilePickerService;

namespace AudioUploadValidator {
inline constexpr qint64 kMaxBytes = 524288000; // 500 MB
inline constexpr int kMaxMinutes = 120;

// The extension is the text after the last "." (the whole name when there is none), any case.
QString extensionOf(const QString &fileName);
// mp3 → "audio/mpeg", m4a → "audio/mp4", wav → "audio/wav", anything else "audio/mpeg".
QString contentTypeForExtension(const QString &fileName);
// The first failing check's message: format, empty, too large; nothing when the file passes.
std::optional<QString> validateFile(const QString &fileName, qint64 sizeInBytes);
// "Audio exceeds the maximum duration of 120 minutes." when the file plays 120 whole minutes or
// more; nothing otherwise, also when the length cannot be read.
std::optional<QString> validateDuration(const QByteArray &bytes);
} // namespace AudioUploadValidator

// The playing time in seconds from the header: WAV (data size ÷ byte rate), M4A/MP4 (the movie
// header's duration ÷ timescale), MP3 (a Xing/Info or VBRI frame count, else a walk over the
// frames). Nothing when the bytes are none of these or the header makes no sense.
std::optional<double> audioDurationSeconds(const QByteArray &bytes);

// Whether an upload address from the service may receive the file: https, or http to a loopback
// host; always with a host.
bool isAcceptableStorageUrl(const QUrl &url);

class AudioUploadRepository {
public:
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    // A storage server that moves no byte either way for this long has given up on the upload.
    static constexpr std::chrono::milliseconds kStorageStallTimeout{60000};

    // `storage` sends the PUT (no interceptors, no Authorization); one of its own when null.
    explicit AudioUploadRepository(ApiClient &api, QNetworkAccessManager *storage = nullptr,
                                   std::chrono::milliseconds storageStallTimeout = kStorageStallTimeout);
    ~AudioUploadRepository();

    // The three steps; the answer of the confirmation, or the first step's failure.
    QCoro::Task<ApiResult<Json>> uploadAudio(QByteArray bytes, QString fileName, Progress onProgress);

private:
    ApiClient &m_api;
    QNetworkAccessManager *m_storage = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_ownStorage;
    std::chrono::milliseconds m_storageStallTimeout;
};

enum class AudioUploadStatus { initial, fileSelected, uploading, success, failure };
QString audioUploadStatusName(AudioUploadStatus status);

struct AudioUploadState {
    AudioUploadStatus status = AudioUploadStatus::initial;
    std::optional<QString> fileName;
    std::optional<QByteArray> fileBytes;
    std::optional<QString> errorMessage;
    double uploadProgress = 0.0;

    // Status, message and progress; the file carries over and a message cannot be cleared here.
    AudioUploadState copyWith(std::optional<AudioUploadStatus> status, std::optional<QString> errorMessage = {},
                              std::optional<double> uploadProgress = {}) const;
    // Over status, name, message and progress; the bytes are not compared.
    bool operator==(const AudioUploadState &other) const;
};

class AudioUploadCubit : public QObject {
    Q_OBJECT
public:
    struct Deps {
        FilePickerService &picker;
        AudioUploadRepository &repository;
        ErrorSink uncaught;
    };

    AudioUploadCubit(Deps deps, QObject *parent = nullptr);

    const AudioUploadState &state() const { return m_state; }
    bool isUploading() const { return m_uploading; }

    // The picked file is read whole and checked; a pick of nothing changes nothing.
    QCoro::Task<> pickFile();
    // The same checks for a file given by path instead of the panel (tools).
    QCoro::Task<> pickPath(QString path);
    void acceptDroppedFile(const QString &fileName, const QByteArray &bytes);
    void removeFile();
    // Every error ends in failure with a message and clears the uploading flag.
    QCoro::Task<> upload();

signals:
    void stateChanged();

private:
    void accept(const QString &fileName, const QByteArray &bytes);
    void emitState(AudioUploadState state);

    Deps m_deps;
    AudioUploadState m_state;
    bool m_uploading = false;
};

class AudioUploadDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(bool showsFile READ showsFile NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)

public:
    struct Hooks {
        std::function<void()> close;
        std::function<void(const QString &)> toast;
        EventBus *bus = nullptr;
    };

    AudioUploadDialogModel(AudioUploadCubit::Deps deps, Hooks hooks, QObject *parent = nullptr);

    AudioUploadCubit &cubit() { return *m_cubit; }
    QString status() const { return audioUploadStatusName(m_cubit->state().status); }
    QString fileName() const { return m_cubit->state().fileName.value_or(QString()); }
    QString errorMessage() const;
    int percent() const;
    bool showsFile() const;
    bool canAdd() const { return m_cubit->state().status == AudioUploadStatus::fileSelected; }
    QString buttonText() const;
    bool dragging() const { return m_dragging; }

    Q_INVOKABLE void browse();
    Q_INVOKABLE void removeFile() { m_cubit->removeFile(); }
    Q_INVOKABLE void add();
    Q_INVOKABLE void dragEntered() { setDragging(true); }
    Q_INVOKABLE void dragExited() { setDragging(false); }
    // A QML DropArea's drop event: the first item that can be read is taken, later ones ignored.
    Q_INVOKABLE void dropped(QObject *dropEvent);
    QCoro::Task<> dropItems(QList<QUrl> urls);
    void markClosed() { m_closed = true; }

signals:
    void changed();

private:
    void setDragging(bool on);
    void onState();

    ErrorSink m_sink;
    std::unique_ptr<AudioUploadCubit> m_cubit;
    Hooks m_hooks;
    bool m_dragging = false;
    bool m_closed = false;
    AudioUploadStatus m_lastStatus = AudioUploadStatus::initial;
};

// Opens the upload dialog as a bottom sheet over the engine's window; nothing without a window.
void launchAudioUpload(engine::Engine &engine);

} // namespace mirel

#pragma once
// Attaching a PDF to a meeting: a bottom sheet (AttachFileDialog.qml) over AttachFileDialogModel,
// which holds the chosen file and the uploading flag and uploads the file as a document of the
// meeting.
//
//   const bool uploaded = co_await showAttachFileDialog(engine, meetingId);
//
// The sheet answers true only when an upload finished; cancelling, dismissing it or closing it
// after a failed upload answers false. While an upload runs, "Cancel" and the file row's clear
// icon take no tap; a failed upload keeps the file so that "Upload" can be pressed again.

#include "data/repositories/spaces_repository.h"
#include "engine/async.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class FilePickerService;

struct AttachFileDialogHooks {
    std::function<void(bool uploaded)> close; // closes the sheet with its answer
    std::function<void(const QString &text, std::chrono::milliseconds duration)> showToast;
    std::function<void()> dismissToast;
};

class AttachFileDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY fileChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileChanged)
    Q_PROPERTY(bool uploading READ isUploading NOTIFY uploadingChanged)
public:
    // "File uploading ..." stays up for the whole upload: it is dismissed when the upload ends.
    static constexpr std::chrono::seconds kUploadingToastDuration{600};

    AttachFileDialogModel(FilePickerService &picker, SpacesRepository &spaces, QString meetingId,
                          AttachFileDialogHooks hooks, ErrorSink uncaught, QObject *parent = nullptr);

    bool hasFile() const { return m_file.has_value(); }
    QString fileName() const { return m_file ? m_file->name : QString(); }
    const std::optional<UploadFile> &selectedFile() const { return m_file; }
    bool isUploading() const { return m_uploading; }
    const QString &meetingId() const { return m_meetingId; }

    // "Browse Files": picks a PDF; a cancelled panel leaves the dialog as it was.
    Q_INVOKABLE void browse();
    // The file row's clear icon; inert while uploading.
    Q_INVOKABLE void clearFile();
    // "Upload"; inert without a file or while an upload runs.
    Q_INVOKABLE void upload();
    // "Cancel": closes with false; inert while uploading.
    Q_INVOKABLE void cancel();
    // The sheet left the screen however it closed.
    void markClosed();

    QCoro::Task<> pickFile();
    QCoro::Task<> uploadFile();

signals:
    void fileChanged();
    void uploadingChanged();

private:
    void setUploading(bool uploading);
    void toast(const QString &text, std::chrono::milliseconds duration);

    FilePickerService &m_picker;
    SpacesRepository &m_spaces;
    QString m_meetingId;
    AttachFileDialogHooks m_hooks;
    ErrorSink m_uncaught;
    std::optional<UploadFile> m_file;
    bool m_uploading = false;
    bool m_shown = true;
};

// Opens the sheet over the engine's window, uploading through a spaces repository on the
// engine's ApiClient and picking through FilePickerService::of(engine).
QCoro::Task<bool> showAttachFileDialog(engine::Engine &engine, QString meetingId);

} // namespace mirel

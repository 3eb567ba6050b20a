/*
 * Lets the user pick one PDF in a bottom sheet and upload it to a meeting. showAttachFileDialog
 * wires the parts: it builds hooks around the sheet's entry, gives them to the model, opens the
 * sheet over that model and waits for its answer. The model reaches the sheet and the toasts
 * through those hooks alone, and hears of the closing through markClosed. Picking and uploading
 * are coroutines, so after their wait they check that the model is alive and the sheet still shown
 * before touching members.
 */
#include "presentation/meetings/attach_file_dialog.h"

#include "data/network/dio_api_client.h"
#include "engine/engine.h"
#include "ground/di/service_locator.h"
#include "ground/files/file_picker_service.h"
#include "ground/uncaught_errors.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace mirel {

namespace {

const char *const kUploading = "File uploading ...";
const char *const kUploaded = "Upload done";
const char *const kUploadFailed = "Upload failed";

} // namespace

// The picker and the repository are held by reference and must outlive the model. An empty sink is
// replaced by a function that does nothing, so m_uncaught is never an empty std::function.
AttachFileDialogModel::AttachFileDialogModel(FilePickerService &picker, SpacesRepository &spaces, QString meetingId,
                                             AttachFileDialogHooks hooks, ErrorSink uncaught, QObject *parent)
    : QObject(parent)
    , m_picker(picker)
    , m_spaces(spaces)
    , m_meetingId(std::move(meetingId))
    , m_hooks(std::move(hooks))
    , m_uncaught(uncaught ? std::move(uncaught) : ErrorSink([](std::exception_ptr) {}))
{
}

void AttachFileDialogModel::browse() { spawn(pickFile(), m_uncaught); }

void AttachFileDialogModel::upload() { spawn(uploadFile(), m_uncaught); }

void AttachFileDialogModel::clearFile()
{
    if (m_uploading || !m_file)
        return;
    m_file.reset();
    emit fileChanged();
}

// Only asks for the closing: m_shown stays true until markClosed runs, which showAttachFileDialog
// ties to the entry's finishedWith signal.
void AttachFileDialogModel::cancel()
{
    if (m_uploading || !m_shown)
        return;
    if (m_hooks.close)
        m_hooks.close(false);
}

// Nothing raises the flag again, so one model serves one sheet. From here on a picked path is
// dropped and a finished upload shows no result toast.
void AttachFileDialogModel::markClosed() { m_shown = false; }

QCoro::Task<> AttachFileDialogModel::pickFile()
{
    auto alive = lifeGuard(this);
    const std::optional<QString> path = co_await m_picker.pickPdfOnce();
    // `alive` is tested before m_shown, because reading a member of a destroyed model would be
    // undefined behaviour.
    if (!path || !alive || !m_shown)
        co_return;
    QFile file(*path);
    // A file that cannot be opened ends the pick without a signal, so an earlier choice stays
    // selected.
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    UploadFile chosen;
    chosen.name = QFileInfo(*path).fileName();
    chosen.bytes = file.readAll();
    chosen.mimeType = QStringLiteral("application/pdf");
    m_file = std::move(chosen);
    emit fileChanged();
}

QCoro::Task<> AttachFileDialogModel::uploadFile()
{
    // This check and the raised flag both come before the first co_await, so a second press during
    // an upload ends here.
    if (!m_file || m_uploading || !m_shown)
        co_return;
    setUploading(true);
    toast(QString::fromLatin1(kUploading), kUploadingToastDuration);
    auto alive = lifeGuard(this);
    // The repository is kept by reference: its owner outlives the sheet's model.
    SpacesRepository &spaces = m_spaces;
    // Copied because the model can be destroyed during the wait, and the progress toast must still
    // be taken down afterwards.
    const AttachFileDialogHooks hooks = m_hooks;
    // The repository gets a copy, so m_file survives a failure and the same upload can be started
    // again.
    UploadFile file = *m_file;
    std::optional<QString> meetingId = m_meetingId;
    bool uploaded = false;
    try {
        (void)co_await spaces.uploadDocument(SourceType::meeting, std::move(file), std::move(meetingId));
        uploaded = true;
    } catch (...) {
        // Any failure, whatever its kind, is reported by the toast alone.
        uploaded = false;
    }
    // Runs before the life check: otherwise a sheet closed during the upload would leave the
    // progress toast up for as long as its 600 seconds.
    if (hooks.dismissToast)
        hooks.dismissToast();
    if (!alive || !m_shown)
        co_return;
    if (uploaded) {
        if (m_hooks.close)
            m_hooks.close(true);
        toast(QString::fromLatin1(kUploaded), CustomToast::kDefaultDuration);
    } else {
        toast(QString::fromLatin1(kUploadFailed), CustomToast::kDefaultDuration);
    }
    if (alive)
        setUploading(false);
}

void AttachFileDialogModel::setUploading(bool uploading)
{
    if (uploading == m_uploading)
        return;
    m_uploading = uploading;
    emit uploadingChanged();
}

void AttachFileDialogModel::toast(const QString &text, std::chrono::milliseconds duration)
{
    if (m_hooks.showToast)
        m_hooks.showToast(text, duration);
}

// ---- the sheet ----

QCoro::Task<bool> showAttachFileDialog(engine::Engine &engine, QString meetingId)
{
    // The model needs the hooks and the sheet needs the model, so the close hook captures a shared
    // slot that is filled only when openBottomSheet returns.
    auto entry = std::make_shared<QPointer<OverlayEntry>>();
    engine::Engine *enginePtr = &engine;
    AttachFileDialogHooks hooks;
    hooks.close = [entry](bool uploaded) {
        if (*entry)
            (*entry)->close(QVariant(uploaded));
    };
    hooks.showToast = [enginePtr](const QString &text, std::chrono::milliseconds duration) {
        CustomToast::of(*enginePtr).show(text, duration);
    };
    hooks.dismissToast = [enginePtr] { CustomToast::of(*enginePtr).dismiss(); };
    auto spaces = std::make_shared<SpacesRepositoryImpl>(ServiceLocator::of(engine).get<ApiClient>());
    // The model lives with the engine's overlay layer, so an engine closed meanwhile takes it along.
    QPointer<AttachFileDialogModel> model =
        new AttachFileDialogModel(FilePickerService::of(engine), *spaces, std::move(meetingId), std::move(hooks),
                                  uncaughtErrorSink(engine), &OverlayHost::of(engine));
    // The repository stays while the model does (an upload may outlast the sheet).
    QObject::connect(model.data(), &QObject::destroyed, [spaces] {});
    OverlayContent content;
    content.component = QUrl(QStringLiteral("qrc:/Mirel/qml/pages/meetings/AttachFileDialog.qml"));
    content.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(model.data()));
    *entry = openBottomSheet(engine, content, SheetStyle{16});
    QObject::connect(entry->data(), &OverlayEntry::finishedWith, model.data(), &AttachFileDialogModel::markClosed);
    QPointer<OverlayEntry> opened = *entry;
    const std::optional<QVariant> answer = co_await opened->answer();
    if (model) {
        if (model->isUploading())
            QObject::connect(model.data(), &AttachFileDialogModel::uploadingChanged, model.data(), &QObject::deleteLater);
        else
            model->deleteLater();
    }
    // Only a bool that is true counts; a missing answer or one of another type gives false.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace mirel

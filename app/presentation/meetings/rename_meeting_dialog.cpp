/*
 * Saves a changed meeting title from a modal and answers whether the service took it.
 * showRenameMeetingDialog builds the model and the overlay, joins them through hooks and a shared
 * entry pointer, then waits for the overlay's answer. The model's save sends the trimmed text and
 * closes through the hooks on success. Two flags steer it: one is set while the request runs, the
 * other drops once the overlay finishes, after which a late answer changes nothing.
 */
#include "presentation/meetings/rename_meeting_dialog.h"

#include "data/datasource/remote/meeting_api.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <memory>

namespace mirel {

RenameMeetingDialogModel::RenameMeetingDialogModel(ApiContext api, MeetingsManager &manager, QString title,
                                                   QString meetingId, RenameMeetingDialogHooks hooks, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_manager(manager)
    , m_title(std::move(title))
    , m_meetingId(std::move(meetingId))
    , m_hooks(std::move(hooks))
    , m_text(m_title)
{
}

void RenameMeetingDialogModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void RenameMeetingDialogModel::save()
{
    // When the context has no uncaught handler, an empty sink takes its place, so spawn is handed
    // a callable one either way.
    spawn(handleSave(), m_api.uncaught ? m_api.uncaught : ErrorSink([](std::exception_ptr) {}));
}

QCoro::Task<> RenameMeetingDialogModel::handleSave()
{
    if (m_saving || !m_shown)
        co_return;
    const QString newTitle = m_text.trimmed();
    // The comparison uses the trimmed text: with the title "Standup", both "  Standup " and a
    // blank field close with false and send nothing.
    if (newTitle.isEmpty() || newTitle == m_title) {
        finish(false);
        co_return;
    }
    setSaving(true);
    // Taken before the wait, because the model can be destroyed while the request is on its way.
    auto alive = lifeGuard(this);
    bool renamed = false;
    try {
        renamed = co_await updateMeetingTitle(m_api, m_meetingId, newTitle);
    } catch (const std::exception &) {
        // A request that could not be made counts as refused.
        renamed = false;
    }
    // The guard is tested first, since m_shown may be read only while the model exists. A modal
    // closed during the request stops here whatever the answer was.
    if (!alive || !m_shown)
        co_return;
    if (renamed) {
        // The summary is changed in place only when the renamed meeting is also the manager's
        // current one; another current meeting stays untouched.
        if (CalendarMeetingPtr current = m_manager.currentMeeting; current && current->id == m_meetingId)
            current->summary = newTitle;
        // The toast may follow the close because the dialog function removes the model with
        // deleteLater, which leaves it alive until control is back in the event loop.
        finish(true);
        toast(QStringLiteral("Meeting renamed"));
        co_return;
    }
    // A refused save leaves the modal open with its text; clearing the flag lets the user try
    // again.
    setSaving(false);
    toast(QStringLiteral("Failed to rename meeting"));
}

void RenameMeetingDialogModel::markClosed() { m_shown = false; }

void RenameMeetingDialogModel::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void RenameMeetingDialogModel::finish(bool renamed)
{
    if (m_hooks.close)
        m_hooks.close(renamed);
}

void RenameMeetingDialogModel::toast(const QString &text)
{
    if (m_hooks.openerShown && !m_hooks.openerShown())
        return;
    if (m_hooks.toast)
        m_hooks.toast(text);
}

// ---- the modal ----

QCoro::Task<bool> showRenameMeetingDialog(engine::Engine &engine, QString title, QString meetingId,
                                          QPointer<QObject> opener)
{
    const ApiContext api = apiContextOf(engine);
    co_return co_await showRenameMeetingDialog(engine, api, std::move(title), std::move(meetingId), std::move(opener));
}

QCoro::Task<bool> showRenameMeetingDialog(engine::Engine &engine, ApiContext api, QString title, QString meetingId,
                                          QPointer<QObject> opener)
{
    // The close hook has to exist before the overlay does, so it shares this holder, which is
    // filled once the overlay is open.
    auto entry = std::make_shared<QPointer<OverlayEntry>>();
    engine::Engine *enginePtr = &engine;
    RenameMeetingDialogHooks hooks;
    hooks.close = [entry](bool renamed) {
        if (*entry)
            (*entry)->close(QVariant(renamed));
    };
    hooks.toast = [enginePtr](const QString &text) { CustomToast::of(*enginePtr).show(text); };
    // The captured pointer turns null when the opener is destroyed, which silences the toasts.
    // Without an opener the hook stays unset and toasts show.
    if (opener)
        hooks.openerShown = [opener] { return !opener.isNull(); };
    // The model lives with the engine's overlay layer, so an engine closed meanwhile takes it along.
    QPointer<RenameMeetingDialogModel> model = new RenameMeetingDialogModel(
        api, MeetingsManager::of(engine), std::move(title), std::move(meetingId), std::move(hooks), &OverlayHost::of(engine));
    OverlayContent content;
    content.component = QUrl(QStringLiteral("qrc:/Mirel/qml/pages/meetings/RenameMeetingDialog.qml"));
    content.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(model.data()));
    *entry = openModalOverlay(engine, content);
    QObject::connect(entry->data(), &OverlayEntry::finishedWith, model.data(), &RenameMeetingDialogModel::markClosed);
    QPointer<OverlayEntry> opened = *entry;
    const std::optional<QVariant> answer = co_await opened->answer();
    if (model)
        model->deleteLater();
    // A modal dismissed with no answer, or with one that is not a bool, counts as not renamed.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace mirel

/*
 * Runs the create, edit and delete requests of the space form and turns each outcome into a closed
 * sheet with a result or a toast. submit() and remove() spawn handleSubmit() and handleDelete();
 * both raise m_busy, send one request through send(), then hand the outcome to finish(). The model
 * reaches the screen through its hooks, which showCreateSpaceBottomSheet() fills with the overlay,
 * loading and toast services. m_busy admits one operation at a time, which the shared
 * requestAnswered signal relies on. m_shown turns false once the sheet is gone, and an outcome
 * arriving later is dropped.
 */
#include "presentation/spaces/space_form.h"

#include "data/datasource/remote/account_api.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "presentation/ui_kit/feedback/activity_indicator.h"
#include "presentation/ui_kit/feedback/custom_toast.h"
#include "presentation/ui_kit/overlay_host.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QPointer>

#include <memory>

#include <qcoro/qcorosignal.h>

namespace mirel {

namespace {

// Shared by the two callbacks of a request and the coroutine waiting on it; the first answer sets
// it and a later one is ignored.
struct Pending {
    bool answered = false;
};

// The text comes back untrimmed: " no " stays as it is, while "  " becomes nothing.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString spaceFormFailureText(const RestCallback &answer)
{
    // Only words the service meant for people: a text answer, or an object's "detail", "message"
    // or "error" (an object without them would otherwise be shown as raw JSON).
    const Json &data = answer.data;
    // Null, numbers, arrays and objects such as {"code": 7} fall back to the fixed text.
    const bool worded = data.is_string()
        || (data.is_object() && (data.contains("detail") || data.contains("message") || data.contains("error")));
    if (!worded)
        return SpaceFormModel::kFailedText;
    return nonBlank(_extractRestDetail(data)).value_or(SpaceFormModel::kFailedText);
}

SpaceFormModel::SpaceFormModel(ApiContext api, std::optional<Space> space, SpaceFormHooks hooks, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_space(std::move(space))
    , m_hooks(std::move(hooks))
{
    if (m_space) {
        m_title = m_space->name.value_or(QString());
        m_description = m_space->description.value_or(QString());
    }
}

QString SpaceFormModel::heading() const
{
    return editMode() ? QStringLiteral("Edit space") : QStringLiteral("Create space");
}

QString SpaceFormModel::primaryLabel() const { return editMode() ? QStringLiteral("Save") : QStringLiteral("Create"); }

void SpaceFormModel::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void SpaceFormModel::setDescription(const QString &description)
{
    if (description == m_description)
        return;
    m_description = description;
    emit descriptionChanged();
}

// Without an error handler in the context, an exception from the coroutine ends in the empty sink
// and is not reported.
void SpaceFormModel::submit() { spawn(handleSubmit(), m_api.uncaught ? m_api.uncaught : ErrorSink([](std::exception_ptr) {})); }

void SpaceFormModel::remove() { spawn(handleDelete(), m_api.uncaught ? m_api.uncaught : ErrorSink([](std::exception_ptr) {})); }

// The API functions answer through a callback, and not at all for an answer of the wrong shape
// (that error goes to the context's uncaught-error handler): both end the wait here, the second
// with nothing.
template <class T>
QCoro::Task<std::optional<RecordOrFailure<T>>> SpaceFormModel::send(
    std::function<void(ApiContext, Callback<RecordOrFailure<T>>)> start)
{
    // Held by shared pointers because the callbacks may outlive this coroutine and must still have
    // somewhere to write.
    auto pending = std::make_shared<Pending>();
    auto value = std::make_shared<std::optional<RecordOrFailure<T>>>();
    QPointer<SpaceFormModel> self(this);
    ApiContext api = m_api;
    const ErrorSink forward = m_api.uncaught;
    // The handler is replaced for this one request. It passes the error on first, so errors after
    // the answer are still reported, then ends the wait with an empty value.
    api.uncaught = [pending, self, forward](std::exception_ptr error) {
        if (forward)
            forward(error);
        if (pending->answered)
            return;
        pending->answered = true;
        if (self)
            emit self->requestAnswered();
    };
    start(api, [pending, value, self](RecordOrFailure<T> answer) {
        if (pending->answered)
            return;
        *value = std::move(answer);
        pending->answered = true;
        if (self)
            emit self->requestAnswered();
    });
    // The answer can arrive inside start() itself. Its signal is then already past, and waiting
    // for it would hang the form.
    if (!pending->answered)
        co_await qCoro(this, &SpaceFormModel::requestAnswered);
    co_return *value;
}

QCoro::Task<> SpaceFormModel::handleSubmit()
{
    if (m_busy || !m_shown)
        co_return;
    if (m_title.isEmpty()) {
        setTitleError(kTitleRequired);
        co_return;
    }
    setTitleError(QString());
    setBusy(true);
    if (m_hooks.showLoading)
        m_hooks.showLoading();
    auto alive = lifeGuard(this);
    // A fresh Space carries just the name, the description and, for an edit, the id; nothing else
    // of m_space is copied over.
    Space body;
    body.name = m_title;
    body.description = m_description;
    const bool editing = editMode();
    if (editing)
        body.id = m_space->id;
    std::function<void(ApiContext, Callback<RecordOrFailure<Space>>)> start =
        [editing, body](ApiContext api, Callback<RecordOrFailure<Space>> done) {
            if (editing)
                updateSpace(std::move(api), std::move(done), body);
            else
                createSpace(std::move(api), std::move(done), body);
        };
    const std::optional<RecordOrFailure<Space>> answer = co_await send<Space>(std::move(start));
    if (!alive)
        co_return;
    if (m_hooks.hideLoading)
        m_hooks.hideLoading();
    // For a sheet already closed this signal schedules the model's deletion. deleteLater waits for
    // the event loop, so the finish() call below still has a live model.
    setBusy(false);
    if (answer && std::holds_alternative<Space>(*answer))
        finish(std::get<Space>(*answer), std::nullopt);
    else if (answer)
        finish(std::nullopt, spaceFormFailureText(std::get<RestCallback>(*answer)));
    else
        finish(std::nullopt, kFailedText);
}

QCoro::Task<> SpaceFormModel::handleDelete()
{
    if (m_busy || !m_shown || !m_space)
        co_return;
    // Busy covers the confirmation too, so a second tap cannot open another one or start a save
    // meanwhile.
    setBusy(true);
    auto alive = lifeGuard(this);
    // Without a confirmDelete hook this stays false and nothing is deleted.
    bool confirmed = false;
    if (m_hooks.confirmDelete)
        confirmed = co_await m_hooks.confirmDelete();
    if (!alive)
        co_return;
    // The sheet may have closed while the question was open; then even a yes no longer sends the
    // request.
    if (!confirmed || !m_shown) {
        setBusy(false);
        co_return;
    }
    if (m_hooks.showLoading)
        m_hooks.showLoading();
    // The stored space, not the fields: unsaved edits of the title or description do not end up in
    // the result.
    const Space space = *m_space;
    std::function<void(ApiContext, Callback<RecordOrFailure<DeleteSpaceResponse>>)> start =
        [space](ApiContext api, Callback<RecordOrFailure<DeleteSpaceResponse>> done) {
            deleteSpace(std::move(api), std::move(done), space);
        };
    const std::optional<RecordOrFailure<DeleteSpaceResponse>> answer = co_await send<DeleteSpaceResponse>(std::move(start));
    if (!alive)
        co_return;
    if (m_hooks.hideLoading)
        m_hooks.hideLoading();
    setBusy(false);
    if (!answer) {
        finish(std::nullopt, kFailedText);
    } else if (const auto *failed = std::get_if<RestCallback>(&*answer)) {
        finish(std::nullopt, spaceFormFailureText(*failed));
    } else {
        const auto &deleted = std::get<DeleteSpaceResponse>(*answer);
        // Only an answer that says so counts as a deletion.
        if (deleted.success.value_or(false))
            finish(space, std::nullopt);
        else
            finish(std::nullopt, nonBlank(deleted.message).value_or(kFailedText));
    }
}

void SpaceFormModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void SpaceFormModel::setTitleError(const QString &text)
{
    if (text == m_titleError)
        return;
    m_titleError = text;
    emit titleErrorChanged();
}

void SpaceFormModel::finish(std::optional<Space> result, const std::optional<QString> &failure)
{
    if (!m_shown)
        return;
    if (m_hooks.close)
        m_hooks.close(std::move(result));
    // Does not test m_shown again: closing the sheet above may already have cleared it, and the
    // toast must still appear.
    if (failure && m_hooks.toast)
        m_hooks.toast(*failure);
}

// ---- the sheet ----

QCoro::Task<bool> confirmSpaceDelete(engine::Engine &engine)
{
    ConfirmationIcon icon;
    icon.svg = QStringLiteral("ic_delete");
    icon.size = QSizeF(40, 36);
    icon.tint = QColor(Qt::black);
    const std::optional<bool> answer = co_await showConfirmationOverlay(
        engine, icon, QStringLiteral("Yes, Delete"), QStringLiteral("Delete this Space?"),
        QStringLiteral("Are you sure! Do you want to delete this Space?"), std::nullopt, QStringLiteral("No"));
    co_return answer.value_or(false);
}

QCoro::Task<std::optional<Space>> showCreateSpaceBottomSheet(engine::Engine &engine, std::optional<Space> space)
{
    // The close hook is built before the sheet is opened, so it gets a shared slot that is filled
    // in below.
    auto entry = std::make_shared<QPointer<OverlayEntry>>();
    auto result = std::make_shared<std::optional<Space>>();
    engine::Engine *enginePtr = &engine;
    SpaceFormHooks hooks;
    hooks.close = [entry, result](std::optional<Space> reported) {
        *result = std::move(reported);
        // The space is stored before the close, because closing lets the co_await below go on and
        // read it. The entry itself carries just whether there was one.
        if (*entry)
            (*entry)->close(QVariant(result->has_value()));
    };
    hooks.showLoading = [enginePtr] { ActivityIndicator::of(*enginePtr).showLoading(); };
    hooks.hideLoading = [enginePtr] { ActivityIndicator::of(*enginePtr).hideLoading(); };
    hooks.confirmDelete = [enginePtr] { return confirmSpaceDelete(*enginePtr); };
    hooks.toast = [enginePtr](const QString &text) { CustomToast::of(*enginePtr).show(text); };
    // The model lives with the engine's overlay layer, so an engine closed meanwhile takes it along.
    QPointer<SpaceFormModel> model =
        new SpaceFormModel(apiContextOf(engine), std::move(space), std::move(hooks), &OverlayHost::of(engine));
    OverlayContent content;
    content.component = QUrl(QStringLiteral("qrc:/Mirel/qml/pages/spaces/AddSpacesForm.qml"));
    content.properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(model.data()));
    *entry = openBottomSheet(engine, content, SheetStyle{16});
    QObject::connect(entry->data(), &OverlayEntry::finishedWith, model.data(), &SpaceFormModel::markClosed);
    QPointer<OverlayEntry> opened = *entry;
    (void)co_await opened->answer();
    // The engine's overlay layer may have deleted the model during the wait; the QPointer is then
    // null.
    if (model) {
        // A request still running (the sheet was dragged away) ends before the model goes.
        if (model->isBusy())
            QObject::connect(model.data(), &SpaceFormModel::busyChanged, model.data(), &QObject::deleteLater);
        else
            model->deleteLater();
    }
    // Stays empty when the sheet was dismissed or the request failed.
    co_return *result;
}

} // namespace mirel

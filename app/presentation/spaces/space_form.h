#pragma once
// Creating, editing and deleting a space: a bottom sheet (AddSpacesForm.qml) over SpaceFormModel,
// which holds the title and description fields and sends the request through the space API
// functions (createSpace, updateSpace, deleteSpace) under the blocking loading layer.
//
//   const std::optional<Space> result = co_await showCreateSpaceBottomSheet(engine, space);
//
// Without a space the sheet creates one ("Create space", "Create"); with one it edits it ("Edit
// space", "Save") and offers "Delete". The title must not be empty (blanks pass and are sent as
// typed); the description is free. The sheet answers the space the service returned (created or
// updated), or the edited space once the service confirmed its deletion with "success": true.
//
// A delete is asked first ("Delete this Space?"); only "Yes, Delete" sends it. Any finished
// request closes the sheet; a failed one answers nothing and shows a toast with the service's
// message (its "detail", "message" or "error"), else "Something went wrong".

#include "data/datasource/remote/api_support.h"
#include "ground/records/spaces.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

struct SpaceFormHooks {
    // Closes the sheet; `result` is what the sheet answers (nothing after a failure).
    std::function<void(std::optional<Space> result)> close;
    std::function<void()> showLoading;
    std::function<void()> hideLoading;
    // The delete confirmation; true only for its confirm button.
    std::function<QCoro::Task<bool>()> confirmDelete;
    std::function<void(const QString &text)> toast;
};

class SpaceFormModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool editMode READ editMode CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString primaryLabel READ primaryLabel CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    // The message under the title field; empty while the field is valid or not yet checked.
    Q_PROPERTY(QString titleError READ titleError NOTIFY titleErrorChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
public:
    static inline const QString kTitleRequired = QStringLiteral("Please enter some text");
    static inline const QString kFailedText = QStringLiteral("Something went wrong");

    SpaceFormModel(ApiContext api, std::optional<Space> space, SpaceFormHooks hooks, QObject *parent = nullptr);

    bool editMode() const { return m_space.has_value(); }
    QString heading() const;
    QString primaryLabel() const;
    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    const QString &description() const { return m_description; }
    void setDescription(const QString &description);
    const QString &titleError() const { return m_titleError; }
    bool isBusy() const { return m_busy; }
    bool isShown() const { return m_shown; }

    // "Create" / "Save"; ignored while a request runs.
    Q_INVOKABLE void submit();
    // "Delete" (edit mode only); ignored while a request runs.
    Q_INVOKABLE void remove();
    // The sheet left the screen however it closed.
    void markClosed() { m_shown = false; }

    QCoro::Task<> handleSubmit();
    QCoro::Task<> handleDelete();

signals:
    void titleChanged();
    void descriptionChanged();
    void titleErrorChanged();
    void busyChanged();
    // A request started by the form has answered (internal: the form waits on it).
    void requestAnswered();

private:
    template <class T>
    QCoro::Task<std::optional<RecordOrFailure<T>>> send(
        std::function<void(ApiContext, Callback<RecordOrFailure<T>>)> start);
    void setBusy(bool busy);
    void setTitleError(const QString &text);
    void finish(std::optional<Space> result, const std::optional<QString> &failure);

    ApiContext m_api;
    std::optional<Space> m_space;
    SpaceFormHooks m_hooks;
    QString m_title;
    QString m_description;
    QString m_titleError;
    bool m_busy = false;
    bool m_shown = true;
};

// The toast text of a failed answer: the service's message, else SpaceFormModel::kFailedText.
QString spaceFormFailureText(const RestCallback &answer);

// Opens the form in a bottom sheet (white, top corners 16) over the engine's window.
// The confirmation every space delete asks first: "Delete this Space?", "Yes, Delete", "No";
// true only for "Yes, Delete".
QCoro::Task<bool> confirmSpaceDelete(engine::Engine &engine);

QCoro::Task<std::optional<Space>> showCreateSpaceBottomSheet(engine::Engine &engine, std::optional<Space> space);

} // namespace mirel

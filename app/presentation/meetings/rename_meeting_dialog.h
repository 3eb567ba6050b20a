#pragma once
// Renaming a meeting: a modal (RenameMeetingDialog.qml) over RenameMeetingDialogModel, which
// holds the title field and the saving flag and sends the new title through updateMeetingTitle.
//
//   const bool renamed = co_await showRenameMeetingDialog(engine, title, meetingId);
//
// The modal answers true only when the service took a new, changed, non-blank title. The toasts
// after saving ("Meeting renamed", "Failed to rename meeting") show only while the screen that
// opened the modal is still there.

#include "data/datasource/remote/api_support.h"
#include "data/services/meetings_manager.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

struct RenameMeetingDialogHooks {
    std::function<void(bool renamed)> close;        // closes the modal with its answer
    std::function<void(const QString &text)> toast; // shown only while the opener is shown
    std::function<bool()> openerShown;              // unset: the opener is always shown
};

class RenameMeetingDialogModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool saving READ isSaving NOTIFY savingChanged)
public:
    RenameMeetingDialogModel(ApiContext api, MeetingsManager &manager, QString title, QString meetingId,
                             RenameMeetingDialogHooks hooks, QObject *parent = nullptr);

    const QString &title() const { return m_title; }
    const QString &meetingId() const { return m_meetingId; }
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    bool isSaving() const { return m_saving; }
    bool isShown() const { return m_shown; }

    // Starts a save (the button, or "done" on the keyboard); ignored while one runs.
    Q_INVOKABLE void save();
    // The modal left the screen however it closed.
    void markClosed();

    QCoro::Task<> handleSave();

signals:
    void textChanged();
    void savingChanged();

private:
    void setSaving(bool saving);
    void finish(bool renamed);
    void toast(const QString &text);

    ApiContext m_api;
    MeetingsManager &m_manager;
    QString m_title;
    QString m_meetingId;
    RenameMeetingDialogHooks m_hooks;
    QString m_text;
    bool m_saving = false;
    bool m_shown = true;
};

// Opens the rename modal over the engine's window. `opener` is the screen that opened it: the
// toasts show only while it lives (null: always).
QCoro::Task<bool> showRenameMeetingDialog(engine::Engine &engine, QString title, QString meetingId,
                                          QPointer<QObject> opener = nullptr);
QCoro::Task<bool> showRenameMeetingDialog(engine::Engine &engine, ApiContext api, QString title, QString meetingId,
                                          QPointer<QObject> opener = nullptr);

} // namespace mirel

/*
 * Builds alert dialogs as overlay entries and acts on how they close. Both ready-made dialogs go
 * through `showAlertDialog`, which packs the content into properties for the QML frame, and then
 * listen to the entry's `finishedWith`. The session dialog also keeps a flag, shared by showing
 * and closing, so that repeated expiries do not stack dialogs.
 */
#include "alert_dialogs.h"

#include "microphone_settings.h"

#include "data/network/rest_common.h"
#include "engine/engine.h"
#include "presentation/ui_kit/overlay_host.h"

#include <QVariantList>

namespace mirel {

OverlayEntry *showAlertDialog(engine::Engine &engine, const AlertDialogContent &dialog)
{
    QVariantList actions;
    // The map keys are the names by which the QML frame reads each button, so they have to change
    // together with it.
    for (const AlertAction &action : dialog.actions)
        actions << QVariantMap{{QStringLiteral("label"), action.label},
                               {QStringLiteral("value"), action.value},
                               {QStringLiteral("interText"), action.interText}};
    OverlayOptions options;
    options.barrierDismissible = dialog.barrierDismissible;
    return OverlayHost::of(engine).insert(QString::fromLatin1(kAlertDialogKind),
                                          OverlayHost::frameUrl(QStringLiteral("AlertDialogFrame.qml")),
                                          {{QStringLiteral("title"), dialog.title},
                                           {QStringLiteral("content"), dialog.content},
                                           {QStringLiteral("actions"), actions}},
                                          options);
}

AlertManager::AlertManager(engine::Engine &engine) : m_engine(engine) {}

AlertManager::~AlertManager()
{
    // The dialog can outlive the manager. Its closing handler writes to the manager's members, so
    // it is cut off here, before they are destroyed.
    if (m_dialog)
        m_dialog->disconnect(this);
}

AlertManager &AlertManager::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<AlertManager>([&engine] { return std::make_unique<AlertManager>(engine); });
}

void AlertManager::showLogoutDialog()
{
    // Several requests can report an expired session while one dialog is open; all but the first
    // end here.
    if (m_showing)
        return;
    m_showing = true;
    AlertDialogContent dialog;
    dialog.title = QString::fromLatin1(kTitle);
    dialog.content = QString::fromLatin1(kMessage);
    dialog.actions = {{QStringLiteral("Ok"), QStringLiteral("ok"), true}};
    dialog.barrierDismissible = true;
    m_dialog = showAlertDialog(m_engine, dialog);
    // Runs for any way of closing, with or without an answer. If the flag stayed set, no later
    // expiry could show the dialog.
    connect(m_dialog, &OverlayEntry::finishedWith, this, [this] {
        m_showing = false;
        m_dialog = nullptr;
    });
}

void installSessionExpiredDialog(engine::Engine &engine)
{
    // Looks the client up without creating it, so it has to be in the registry before this call;
    // otherwise no handler is installed. The handler keeps a reference to the engine, and the
    // manager itself is made only at the first expiry.
    if (auto *rest = engine.objects().find<RestCommon>())
        rest->setSessionExpiredHandler([&engine] { AlertManager::of(engine).showLogoutDialog(); });
}

OverlayEntry *showMicrophonePermissionDeniedDialog(engine::Engine &engine)
{
    // Checked before anything is built, so callers must be ready for a null entry.
    if (!engine.rootObject())
        return nullptr;
    AlertDialogContent dialog;
    dialog.title = QStringLiteral("Microphone access required");
    dialog.content = QStringLiteral(
        "Voice recording requires microphone permission. Please grant access in Settings to continue.");
    dialog.actions = {{QStringLiteral("Cancel"), QStringLiteral("cancel")},
                      {QStringLiteral("Open Settings"), QStringLiteral("settings")}};
    dialog.barrierDismissible = false;
    OverlayEntry *entry = showAlertDialog(engine, dialog);
    // The entry has left the window by the time it reports its answer.
    QObject::connect(entry, &OverlayEntry::finishedWith, &OverlayHost::of(engine),
                     [&engine](const QVariant &value, bool answered) {
                         // Cancelling answers with "cancel" and so falls through, as does a close
                         // without an answer; `answered` tells the latter from a real value.
                         if (answered && value.toString() == QLatin1String("settings"))
                             MicrophoneSettingsOpener::of(engine).openMicrophoneSettings();
                     });
    return entry;
}

OverlayEntry *AlertManager::dialog() const { return m_dialog.data(); }

} // namespace mirel

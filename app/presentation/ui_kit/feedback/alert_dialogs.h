#pragma once
// The framework alert dialog (a card in the middle of the window over a dimmed barrier: title,
// scrolling text, a row of text buttons at the end) and the two dialogs built on it: the
// session-expired dialog (AlertManager) and the microphone-permission dialog. Drawn by
// qml/ui_kit/overlays/AlertDialogFrame.qml from the entry's properties: `title`, `content`
// (plain text) and `actions` (a list of {label, value, interText}); a button closes the entry
// with its value.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class OverlayEntry;

struct AlertAction {
    QString label;
    QString value;          // what the entry is closed with
    bool interText = false; // the label in `interText` (Inter 20, black) instead of the dialog's button style
};

struct AlertDialogContent {
    QString title;
    QString content;
    QList<AlertAction> actions;
    bool barrierDismissible = true; // a click outside (and Escape) closes it without a value
};

inline constexpr const char *kAlertDialogKind = "alertDialog";

// Puts the dialog over the engine's window; the entry answers the chosen action's value, or
// nothing when it was dismissed.
OverlayEntry *showAlertDialog(engine::Engine &engine, const AlertDialogContent &dialog);

// The session-expired dialog, one per engine. In the main engine it is what RestCommon calls when
// a token refresh is answered 401 (installSessionExpiredDialog). It signs nobody out.
class AlertManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kTitle = "Your session has expired";
    static constexpr const char *kMessage = "You have been inactive for a while. Please login again.";

    explicit AlertManager(engine::Engine &engine);
    ~AlertManager() override;

    // The engine's manager, made on first use.
    static AlertManager &of(engine::Engine &engine);

    // Shows the dialog unless it is showing. "Ok" closes it; so does a click outside it. The
    // flag clears however it closes, so a later expiry shows it again.
    void showLogoutDialog();

    bool isDialogShowing() const { return m_showing; }
    OverlayEntry *dialog() const;

private:
    engine::Engine &m_engine;
    QPointer<OverlayEntry> m_dialog;
    bool m_showing = false;
};

// Makes the engine's session-expired dialog the handler of the engine's RestCommon (when it has
// one) for a refresh answered 401.
void installSessionExpiredDialog(engine::Engine &engine);

// "Microphone access required": not closed by a click outside or Escape; "Cancel" closes it;
// "Open Settings" closes it, then opens the desktop's sound settings through the engine's
// MicrophoneSettingsOpener. Does nothing (and answers null) when the engine has no window;
// otherwise answers the dialog's entry, which closes with "cancel", "settings" or nothing.
OverlayEntry *showMicrophonePermissionDeniedDialog(engine::Engine &engine);

} // namespace mirel

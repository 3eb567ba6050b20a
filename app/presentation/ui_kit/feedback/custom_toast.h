#pragma once
// The toast that slides in from the top of an engine's window: one at a time per engine, closed
// by its timer (on the engine's clock), by its close icon or by dismiss(). Drawn by
// qml/ui_kit/overlays/ToastFrame.qml from the entry's properties: `message` (plain text).

#include "engine/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class OverlayEntry;

class CustomToast : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{4000};
    static constexpr const char *kKind = "toast";

    explicit CustomToast(engine::Engine &engine);
    ~CustomToast() override;

    // The engine's toast, made on first use.
    static CustomToast &of(engine::Engine &engine);

    // Shows `message` for `duration`. Does nothing while a toast is shown (the new message is
    // lost) or when the engine has no window to show it in.
    void show(const QString &message, std::chrono::milliseconds duration = kDefaultDuration);
    // Shows `message` in place of the toast shown, if any: for news that must not be lost behind
    // an earlier toast (a failure after an optimistic success).
    void showInstead(const QString &message, std::chrono::milliseconds duration = kDefaultDuration);
    // Takes the shown toast away at once (there is no exit animation); otherwise nothing.
    void dismiss();

    bool isShown() const { return !m_entry.isNull(); }
    OverlayEntry *entry() const;

private:
    void closed();

    engine::Engine &m_engine;
    QPointer<OverlayEntry> m_entry;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace mirel

#pragma once
// The notification snack bar: a title and a message sliding in near the top of an engine's
// window with a sound, one at a time per engine, closed after 10 s on the engine's clock unless
// the loader flag (`isShowLoaderNotifier`) is set, by its close icon, or by dismiss(). A tap on
// it calls the caller's action. Drawn by qml/ui_kit/overlays/SnackBarFrame.qml from the entry's
// properties: `title`, `message` (plain text) and `bar` (this object: `isShowLoader`, `tapped()`).

#include "engine/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class OverlayEntry;

class CustomSnackBar : public QObject {
    Q_OBJECT
    // isShowLoaderNotifier: a spinner in place of the close icon, and the timer does not close it.
    Q_PROPERTY(bool isShowLoader READ isShowLoader WRITE setShowLoader NOTIFY isShowLoaderChanged)
public:
    static constexpr std::chrono::milliseconds kVisibleFor{10000};
    static constexpr const char *kKind = "snackBar";

    explicit CustomSnackBar(engine::Engine &engine);
    ~CustomSnackBar() override;

    // The engine's notification snack bar, made on first use.
    static CustomSnackBar &of(engine::Engine &engine);

    // Shows the snack bar and plays the sound once. Does nothing while one is shown or when the
    // engine has no window. Clears the loader flag.
    void show(const QString &message, std::function<void()> onTap, const QString &title);
    // Clears the loader flag and takes the shown snack bar away; otherwise nothing.
    void dismiss();
    void playSound();

    bool isShowLoader() const { return m_showLoader; }
    void setShowLoader(bool show);

    bool isShown() const { return !m_entry.isNull(); }
    OverlayEntry *entry() const;

    // A tap on the snack bar (from its frame).
    Q_INVOKABLE void tapped();

signals:
    void isShowLoaderChanged();

private:
    void closed();
    void timerFired();

    engine::Engine &m_engine;
    QPointer<OverlayEntry> m_entry;
    std::unique_ptr<ClockTimer> m_timer;
    std::function<void()> m_onTap;
    bool m_showLoader = false;
};

// Closes a shown notification snack bar, then opens a new one (the sound plays again).
void showNotificationSnackBarInfo(engine::Engine &engine, const QString &title, const QString &message,
                                  std::function<void()> onTap);

} // namespace mirel

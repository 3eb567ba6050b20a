#pragma once
// The plain snack bars across the bottom of an engine's window (info and error), each shown for
// 2 s on the engine's clock unless the caller asks for longer; a bar asked for while another shows waits its turn. Drawn by
// qml/ui_kit/overlays/MessengerSnackBarFrame.qml from the entry's properties: `message` (plain
// text), `error` (the red fill) and `floating` (a card that floats above the content and above an
// open bottom sheet, shown for 4 s unless the caller asks otherwise).

#include "engine/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <deque>
#include <memory>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class OverlayEntry;

class SnackBarMessenger : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kVisibleFor{2000};
    static constexpr std::chrono::milliseconds kFloatingFor{4000};
    static constexpr const char *kKind = "messengerSnackBar";

    explicit SnackBarMessenger(engine::Engine &engine);
    ~SnackBarMessenger() override;

    // The engine's messenger, made on first use.
    static SnackBarMessenger &of(engine::Engine &engine);

    // Shows the bar now, or after the bars before it. Nothing when the engine has no window.
    void show(const QString &message, bool error, std::chrono::milliseconds shownFor = kVisibleFor);
    // The same as a floating bar.
    void showFloating(const QString &message, bool error, std::chrono::milliseconds shownFor = kFloatingFor);
    // Takes the shown bar away (the next one follows) and drops the waiting ones.
    void clear();
    // Takes the shown bar away at once; the next waiting one follows.
    void hideCurrent();

    OverlayEntry *current() const;
    qsizetype waiting() const { return qsizetype(m_queue.size()); }

private:
    struct Bar {
        QString message;
        bool error = false;
        std::chrono::milliseconds shownFor = kVisibleFor;
        bool floating = false;
    };
    void showNext();
    void closed();

    engine::Engine &m_engine;
    std::deque<Bar> m_queue;
    QPointer<OverlayEntry> m_current;
    std::unique_ptr<ClockTimer> m_timer;
    std::unique_ptr<ClockTimer> m_retired;
};

// The message in `montText` 14 pt white on the default fill, for 2 s.
void showSnackBarInfo(engine::Engine &engine, const QString &message);
// The same on red (#FFF44336).
void showSnackBarError(engine::Engine &engine, const QString &message);
// The least snack bar: the info bar with `text`.
void showSnackbar(engine::Engine &engine, const QString &text);

} // namespace mirel

#pragma once
// An engine: one isolated instance of the application logic. It has a name, the name of the
// entry function it runs, its own QQmlEngine, its own messenger and its own object registry.
// All engines of the process share the GUI thread (Qt Quick requires it); isolation comes from
// each engine holding its own objects, never from threads.

#include "engine/method_channel.h"
#include "engine/object_registry.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlError>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>

class QQmlEngine;

namespace mirel {
class Clock;
}
#include <QQuickView>

namespace mirel::engine {

class Engine;

using EntryFunction = std::function<void(Engine &)>;

// The entry functions a library offers, by name. The host starts each engine by entry name.
class EntryTable {
public:
    void add(const QString &name, EntryFunction entry) { m_entries.insert(name, std::move(entry)); }
    EntryFunction find(const QString &name) const { return m_entries.value(name); }
    bool contains(const QString &name) const { return m_entries.contains(name); }
    QStringList names() const { return m_entries.keys(); }

private:
    QHash<QString, EntryFunction> m_entries;
};

using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;
// Errors of the view layer (QML warnings and errors: building, layout, painting).
using FrameworkErrorHook = std::function<void(const QQmlError &)>;
// Errors thrown by channel handlers and facility callbacks. Answers whether the error counts as
// handled; an unhandled one goes on to the uncaught-error handler.
using PlatformErrorHook = std::function<bool(std::exception_ptr)>;

class Engine : public QObject {
    Q_OBJECT
public:
    Engine(QString name, QString entryName, const EntryTable &entries, QObject *parent = nullptr);
    ~Engine() override;

    const QString &name() const { return m_name; }
    const QString &entryName() const { return m_entryName; }
    // The engine's own QML engine, made on first use: a panel engine whose panel is never shown
    // never makes one.
    QQmlEngine *qmlEngine() const;
    bool hasQmlEngine() const { return m_qml != nullptr; }
    Messenger *messenger() const { return m_messenger; }
    ObjectRegistry &objects() { return m_objects; }
    // The engine that owns `qml`; null for a QML engine that no Engine made.
    static Engine *of(const QQmlEngine *qml);

    // Posts the entry function to the event loop and returns: whoever starts the engine finishes
    // its own set-up (handlers, views) before any of the engine's logic runs. Returns false when
    // the entry is unknown.
    bool run();
    bool isRunning() const { return m_running; }

    // The window that shows this engine's root component; set by the host when it makes the
    // window. A QQuickView (made over qmlEngine()) loads the root itself; any other Qt Quick
    // window gets the root made here when it is attached, sized to the window, so the window can
    // be made before the QML engine.
    void setView(QQuickWindow *view);
    QQuickWindow *view() const { return m_view.data(); }

    // Shows `url` (a QML file of this engine's QML engine) as the root of the engine's view.
    // Initial properties are set on the root object before it completes.
    bool attachRoot(const QUrl &url, const QVariantMap &initialProperties = {});
    QObject *rootObject() const;

    // Every QML warning this engine produced; tests require it to stay empty.
    const QList<QQmlError> &qmlWarnings() const { return m_warnings; }

    // Where errors of fire-and-forget work go (the guarded zone of the main engine). Defaults to
    // a logged line.
    void setUncaughtErrorHandler(UncaughtErrorHandler handler) { m_uncaught = std::move(handler); }
    void reportUncaught(std::exception_ptr error) const;

    // The two error hooks. By default framework errors are printed and platform errors are
    // printed and counted as handled. Every QML warning is still collected in qmlWarnings().
    void setFrameworkErrorHook(FrameworkErrorHook hook) { m_frameworkErrorHook = std::move(hook); }
    void setPlatformErrorHook(PlatformErrorHook hook) { m_platformErrorHook = std::move(hook); }
    void reportPlatformError(std::exception_ptr error);

signals:
    void qmlWarningsAdded();

private:
    QString m_name;
    QString m_entryName;
    EntryFunction m_entry;
    void makeQmlEngine();
    void collectWarnings(const QList<QQmlError> &warnings);

    mutable std::unique_ptr<QQmlEngine> m_qml;
    Messenger *m_messenger;
    ObjectRegistry m_objects;
    QPointer<QQuickWindow> m_view;
    QPointer<QObject> m_root; // the root made here for a window that is not a QQuickView
    QList<QQmlError> m_warnings;
    UncaughtErrorHandler m_uncaught;
    FrameworkErrorHook m_frameworkErrorHook;
    PlatformErrorHook m_platformErrorHook;
    bool m_running = false;
};

// The engine's clock: the one in its registry, a SystemClock put there on first use. Tests put a
// ManualClock there first. Callers ask each time rather than keep it, so a clock put later counts.
Clock &clockOf(Engine &engine);

} // namespace mirel::engine

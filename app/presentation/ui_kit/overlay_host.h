#pragma once
// The overlay layer of an engine's window: everything the kit puts above the current screen
// (toasts, snack bars, the loading layer, sheets, modals, dialogs, menus) is an OverlayEntry in
// the engine's OverlayHost. C++ decides what shows, when it closes and what it answers; the view
// (qml/ui_kit/overlays/OverlayLayer.qml, put above every engine's root by UIKit::attachRoot)
// draws each entry with the QML file its `frame` names, newest on top.
//
// An entry finishes exactly once: with a value (`close(value)`) or without one (`dismiss()`, a
// barrier tap or Escape where the entry allows it, a sheet dragged down). It then leaves the
// host's list and is deleted later; `finished` is its only answer.
//
// QML (each frame has a required property `entry`):
//   entry.kind, entry.frame, entry.properties      what to draw
//   entry.barrierDismissible                       whether a tap outside closes it
//   entry.close(value) / entry.dismiss()           answer / answer nothing
//   entry.barrierTapped()                          a tap on the barrier
//   entry.sheetDragEnded(offset, height, velocity) a released drag of a sheet

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class OverlayHost;

struct OverlayOptions {
    // A tap on the barrier (and Escape) closes the entry without a value.
    bool barrierDismissible = false;
    // Escape closes the entry without a value even when a barrier tap does not (menus).
    bool escapeDismisses = false;
    // A modal entry takes all input below it (barrier); toasts and snack bars are not modal.
    bool modal = true;
};

class OverlayEntry : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QUrl frame READ frame CONSTANT)
    Q_PROPERTY(QVariantMap properties READ properties NOTIFY propertiesChanged)
    Q_PROPERTY(bool barrierDismissible READ barrierDismissible CONSTANT)
    Q_PROPERTY(bool modal READ isModal CONSTANT)
    Q_PROPERTY(bool finished READ isFinished NOTIFY finishedChanged)
public:
    OverlayEntry(OverlayHost &host, QString kind, QUrl frame, QVariantMap properties, OverlayOptions options);

    const QString &kind() const { return m_kind; }
    const QUrl &frame() const { return m_frame; }
    const QVariantMap &properties() const { return m_properties; }
    bool barrierDismissible() const { return m_options.barrierDismissible; }
    bool escapeDismisses() const { return m_options.barrierDismissible || m_options.escapeDismisses; }
    bool isModal() const { return m_options.modal; }
    bool isFinished() const { return m_finished; }
    // The answer once finished: the value, or nothing when dismissed.
    const std::optional<QVariant> &result() const { return m_result; }

    // Replaces or adds one property the frame reads.
    void setValue(const QString &name, const QVariant &value);

    // Finishes with `value`; later calls do nothing.
    Q_INVOKABLE void close(const QVariant &value = QVariant());
    // Finishes without a value; later calls do nothing.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void barrierTapped();
    // A sheet let go after a drag: it closes without a value when pulled down far enough or
    // flung down (see sheetDragDismisses). Answers whether it closed.
    Q_INVOKABLE bool sheetDragEnded(qreal offset, qreal height, qreal velocity);

    // What the entry answers when it finishes, awaited by whoever opened it. Completes at once
    // when the entry has already finished; otherwise the awaiting coroutine resumes inside the
    // call that finishes the entry, after `finishedWith`. An entry destroyed unfinished (its
    // engine going away) resumes nobody.
    QCoro::Task<std::optional<QVariant>> answer();

signals:
    void propertiesChanged();
    void finishedChanged();
    // Emitted once, when the entry finishes; `answered` tells a value from a dismissal.
    void finishedWith(const QVariant &value, bool answered);

private:
    friend class OverlayHost;
    void finish(std::optional<QVariant> result);

    struct Waiter;
    class Awaiter;
    QPointer<OverlayHost> m_host;
    std::vector<std::shared_ptr<Waiter>> m_waiters;
    QString m_kind;
    QUrl m_frame;
    QVariantMap m_properties;
    OverlayOptions m_options;
    bool m_finished = false;
    std::optional<QVariant> m_result;
};

class OverlayHost : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QList<QObject *> entries READ entryObjects NOTIFY entriesChanged)
    // Whether an entry that takes input shows: only then does Escape belong to the overlays
    // (a toast or a snack bar leaves it to the page).
    Q_PROPERTY(bool hasModal READ hasModal NOTIFY entriesChanged)
public:
    explicit OverlayHost(engine::Engine &engine);
    ~OverlayHost() override;

    // The engine's overlay host, made on first use.
    static OverlayHost &of(engine::Engine &engine);
    engine::Engine &engine() const { return m_engine; }

    // Puts an entry above the screen; the frame (a QML file) draws it from `properties`.
    OverlayEntry *insert(const QString &kind, const QUrl &frame, QVariantMap properties = {},
                         OverlayOptions options = {});

    const QList<OverlayEntry *> &entries() const { return m_entries; }
    QList<QObject *> entryObjects() const;
    bool hasModal() const;
    // The entries of one kind, oldest first.
    QList<OverlayEntry *> entriesOfKind(const QString &kind) const;
    // The newest entry, or null.
    OverlayEntry *top() const { return m_entries.isEmpty() ? nullptr : m_entries.last(); }

    // Escape: dismisses the newest entry that Escape may close, when it is the newest entry
    // that takes input (toasts and snack bars do not). Answers whether one closed.
    Q_INVOKABLE bool escape();

    // A sheet let go after a drag closes when it moved down past half its height or was flung
    // down faster than 700 pt/s.
    static bool sheetDragDismisses(qreal offset, qreal height, qreal velocity);
    // The frame of each kind, under qrc:/Mirel/qml/ui_kit/overlays/.
    static QUrl frameUrl(const QString &file);

signals:
    void entriesChanged();
    // An entry was added or left.
    void entryInserted(mirel::OverlayEntry *entry);
    void entryRemoved(mirel::OverlayEntry *entry);

private:
    friend class OverlayEntry;
    void removeEntry(OverlayEntry *entry);

    engine::Engine &m_engine;
    QList<OverlayEntry *> m_entries;
};

} // namespace mirel

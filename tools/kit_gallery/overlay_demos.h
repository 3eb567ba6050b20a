#pragma once
// The overlay examples of the gallery: each opens one toast, snack bar, loader, dialog, sheet or
// menu in the gallery's engine and answers what it was closed with, printed by the gallery as
// `result NAME VALUE`. Opened by `show NAME` (stdin), `--show NAME`, or the overlays page.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QQuickItem;

namespace mirel::engine {
class Engine;
}

namespace mirel::kit {

struct OverlayDemo {
    QString name;
    QString about;
    // `page` is the item the gallery shows (anchors for menus are found in it by objectName).
    std::function<QCoro::Task<QString>(engine::Engine &engine, QQuickItem *page)> run;
};

// Toasts, snack bars, the loading layer and the alert dialogs.
QList<OverlayDemo> feedbackDemos();
// Sheets, modals, dialogs, the confirmation sheet, the AI notice and the menus.
QList<OverlayDemo> sheetDemos();
// The participants and owner sheets of the shared cards.
QList<OverlayDemo> cardDemos();
// The frame-this-meeting sheet and the rename modal.
QList<OverlayDemo> meetingDialogDemos();

const OverlayDemo *findOverlayDemo(const QString &name);
QStringList overlayDemoNames();

// How an answer prints: "none" for no value, "true"/"false" for a boolean, JSON otherwise.
QString resultText(const std::optional<QVariant> &value);

// Runs demos for the overlays page and the command line; prints each result line.
class DemoRunner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList names READ names CONSTANT)
public:
    DemoRunner(engine::Engine &engine, std::function<QQuickItem *()> page, QObject *parent = nullptr);
    QStringList names() const { return overlayDemoNames(); }
    // Starts the demo; false when there is none of that name.
    Q_INVOKABLE bool run(const QString &name);

signals:
    void finished(const QString &name, const QString &result);

private:
    engine::Engine &m_engine;
    std::function<QQuickItem *()> m_page;
};

} // namespace mirel::kit

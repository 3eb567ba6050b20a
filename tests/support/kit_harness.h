#pragma once
// The UI kit in real engines for tests: each KitEngine has its own engine (its own QQmlEngine
// and ObjectRegistry), an offscreen 480×900 view whose root is a UIKitScope holding the theme
// that UIKit::setUp made for that engine, and creates QML documents under that root.

#include "engine/engine.h"
#include "presentation/ui_kit/uikit_scope.h"

#include <QQmlError>
#include <QPoint>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QVariantMap>
#include <array>
#include <memory>

namespace mirel::test {

class KitEngine {
public:
    explicit KitEngine(const QString &name, QSize windowSize = {480, 900});
    ~KitEngine();
    KitEngine(const KitEngine &) = delete;
    KitEngine &operator=(const KitEngine &) = delete;

    engine::Engine &engine() { return *m_engine; }
    QQuickView *view() const { return qobject_cast<QQuickView *>(m_engine->view()); } // made over its QML engine
    QQuickItem *root() const;
    MobileTheme *theme() const;

    // Creates `body`, a QML object declaration, under the root scope (or with no parent at all
    // when `inScope` is false). Added imports: QtQuick, QtQuick.Controls.Basic, Mirel and the
    // kit's components (qrc:/Mirel/qml/ui_kit). Null when it fails; see warnings().
    QQuickItem *create(const QByteArray &body, const QVariantMap &initialProperties = {}, bool inScope = true);

    // The first item named `objectName` in the window (the root, its overlays), searched through
    // child items (Repeater and Loader items are not QObject children); null when none.
    QQuickItem *find(const QString &objectName) const;

    // Every QML warning and error of this engine so far, one a line.
    QString warnings() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<engine::Engine> m_engine;
    QList<QQmlError> m_createErrors;
    int m_created = 0;
};

// The first item named `objectName` under `item` (itself included), through child items.
QQuickItem *findItem(QQuickItem *item, const QString &objectName);

// The centre of `item` in its window, for mouse events.
QPoint centreOf(QQuickItem *item);

// The overlay frame named `frameName` once its entrance animation ended; null when it does not
// settle within the wait.
QQuickItem *settledFrame(KitEngine &kit, const QString &frameName);

// Two engines side by side: each component test runs in both.
struct KitEngines {
    KitEngine first{QStringLiteral("kitA")};
    KitEngine second{QStringLiteral("kitB")};
    std::array<KitEngine *, 2> all() { return {&first, &second}; }
};

} // namespace mirel::test

/*
 * Sets up an engine with a QQuickView for a test, writes a small UIKitScope document to a
 * temporary folder and attaches it as the root. Items from create() go under that root or stay
 * without a parent, and find() walks the window's child items to reach them. Errors from failed
 * creations are kept beside the engine's own QML warnings, so warnings() reports both together.
 */
#include "support/kit_harness.h"

#include <QFile>
#include <QTest>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>

namespace mirel::test {

KitEngine::KitEngine(const QString &name, QSize windowSize)
{
    const engine::EntryTable none;
    m_engine = std::make_unique<engine::Engine>(name, QStringLiteral("none"), none);
    auto *view = new QQuickView(m_engine->qmlEngine(), nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(windowSize);
    m_engine->setView(view);

    const QString rootFile = m_dir.filePath(QStringLiteral("KitRoot.qml"));
    QFile file(rootFile);
    if (file.open(QIODevice::WriteOnly))
        file.write("import QtQuick\nimport Mirel\nUIKitScope {}\n");
    // Closing flushes the buffered text to disk before the engine is given the file's address.
    file.close();
    UIKit::attachRoot(*m_engine, QUrl::fromLocalFile(rootFile));
    view->show();
}

KitEngine::~KitEngine() = default;

QQuickItem *KitEngine::root() const { return qobject_cast<QQuickItem *>(m_engine->rootObject()); }

QQuickItem *findItem(QQuickItem *item, const QString &objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    // Depth first: a child's whole subtree is searched before its next sibling.
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    return nullptr;
}

QQuickItem *KitEngine::find(const QString &objectName) const
{
    return findItem(view() ? view()->contentItem() : nullptr, objectName);
}

MobileTheme *KitEngine::theme() const { return m_engine->objects().find<MobileTheme>(); }

QQuickItem *KitEngine::create(const QByteArray &body, const QVariantMap &initialProperties, bool inScope)
{
    QQmlComponent component(m_engine->qmlEngine());
    const QByteArray source = "import QtQuick\nimport QtQuick.Controls.Basic\nimport Mirel\n"
                              "import \"qrc:/Mirel/qml/ui_kit\"\n"
                              + body;
    // The source comes from memory; the address only gives errors a distinct name, Case1.qml for
    // the first document.
    component.setData(source, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Case%1.qml").arg(++m_created))));
    if (!component.isReady()) {
        m_createErrors << component.errors();
        return nullptr;
    }
    QObject *object = component.createWithInitialProperties(initialProperties);
    auto *item = qobject_cast<QQuickItem *>(object);
    // Also taken when the document creates an object that is not an Item, which is deleted here.
    if (!item) {
        m_createErrors << component.errors();
        delete object;
        return nullptr;
    }
    if (inScope) {
        // The visual parent puts the item where find() looks; the QObject parent ties its lifetime
        // to the root.
        item->setParentItem(root());
        item->setParent(root());
    } else {
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    }
    return item;
}

QString KitEngine::warnings() const
{
    QStringList lines;
    for (const auto &e : m_engine->qmlWarnings())
        lines << e.toString();
    for (const auto &e : m_createErrors)
        lines << e.toString();
    return lines.join(QLatin1Char('\n'));
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

QQuickItem *settledFrame(KitEngine &kit, const QString &frameName)
{
    QQuickItem *frame = nullptr;
    QTest::qWaitFor([&] {
        frame = kit.find(frameName);
        return frame && frame->property("progress").toReal() >= 1.0;
    });
    // Checked again because a timed-out wait can leave a frame that is still animating.
    return frame && frame->property("progress").toReal() >= 1.0 ? frame : nullptr;
}

} // namespace mirel::test

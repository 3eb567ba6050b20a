/*
 * Counts live QObjects through QtCore's creation and destruction callbacks, and can tell which
 * were made in the current walk. install() puts added() and removed() into the hook table; they
 * keep a shared map from object to walk number, which the counting queries read. A mutex guards
 * that map, since QObjects can be made and destroyed on different threads. Objects made before
 * install() are not in the map.
 */
#include "road/object_census.h"

#include <QMetaObject>
#include <QQuickItem>
#include <QStringList>
#include <QThread>
#include <QtGlobal>
#include <mutex>
#include <unordered_map>

// QtCore's hook table (exported; its layout is part of Qt's binary interface for tools).
extern "C++" Q_DECL_IMPORT quintptr qtHookData[];

namespace mirel::road {
namespace {

enum HookIndex { HookDataVersion = 0, HookDataSize = 1, QtVersion = 2, AddQObject = 3, RemoveQObject = 4 };
using ObjectCallback = void (*)(QObject *);

std::mutex &censusMutex()
{
    static std::mutex m;
    return m;
}
// Each live object with the walk it was made in.
std::unordered_map<QObject *, int> &live()
{
    static std::unordered_map<QObject *, int> s;
    return s;
}
int g_walk = 0;
ObjectCallback g_nextAdd = nullptr;
ObjectCallback g_nextRemove = nullptr;
bool g_installed = false;

// Runs from QObject's own constructor, before the derived constructors have run, so the final
// class name is not known yet. Only the pointer and walk are stored; the queries ask for the name
// later.
void added(QObject *object)
{
    {
        std::lock_guard lock(censusMutex());
        live()[object] = g_walk;
    }
    // The earlier hook runs once the lock is released, so it may make QObjects itself without
    // deadlocking on the mutex.
    if (g_nextAdd)
        g_nextAdd(object);
}

void removed(QObject *object)
{
    {
        std::lock_guard lock(censusMutex());
        live().erase(object);
    }
    if (g_nextRemove)
        g_nextRemove(object);
}

} // namespace

void ObjectCensus::install()
{
    // The table must reach past index 4 to hold both callbacks. Hooking twice would save added()
    // as its own successor, and it would call itself without end.
    if (g_installed || qtHookData[HookDataSize] <= RemoveQObject)
        return;
    g_nextAdd = reinterpret_cast<ObjectCallback>(qtHookData[AddQObject]);
    g_nextRemove = reinterpret_cast<ObjectCallback>(qtHookData[RemoveQObject]);
    qtHookData[AddQObject] = reinterpret_cast<quintptr>(&added);
    qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&removed);
    g_installed = true;
}

bool ObjectCensus::installed() { return g_installed; }

QHash<QString, int> ObjectCensus::byClass()
{
    QHash<QString, int> counts;
    std::lock_guard lock(censusMutex());
    for (const auto &[object, walk] : live())
        ++counts[QString::fromLatin1(object->metaObject()->className())];
    return counts;
}

void ObjectCensus::nextWalk()
{
    std::lock_guard lock(censusMutex());
    ++g_walk;
}

QHash<QString, int> ObjectCensus::madeThisWalk()
{
    QHash<QString, int> counts;
    std::lock_guard lock(censusMutex());
    for (const auto &[object, walk] : live()) {
        if (walk != g_walk)
            continue;
        ++counts[QString::fromLatin1(object->metaObject()->className())];
    }
    return counts;
}

QHash<QString, int> ObjectCensus::newViewsThisWalk()
{
    const auto name = [](const QObject *object) {
        return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                              : object->objectName();
    };
    QHash<QString, int> counts;
    std::lock_guard lock(censusMutex());
    for (const auto &[object, walk] : live()) {
        if (walk != g_walk || object->thread() != QThread::currentThread())
            continue;
        const auto *item = qobject_cast<const QQuickItem *>(object);
        if (!item || !item->parentItem())
            continue;
        // A parent missing from the map was made before install(), so it counts as older and the
        // item is reported.
        const auto parent = live().find(item->parentItem());
        if (parent != live().end() && parent->second == g_walk)
            continue;
        QStringList chain{name(item)};
        for (const QQuickItem *up = item->parentItem(); up && chain.size() < 6; up = up->parentItem())
            chain << name(up);
        ++counts[chain.takeFirst() + QStringLiteral(" in ") + chain.join(QStringLiteral(" < "))];
    }
    return counts;
}

} // namespace mirel::road

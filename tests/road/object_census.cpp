#include "road/object_census.h"

#include <QMetaObject>
#include <QtGlobal>
#include <mutex>
#include <unordered_set>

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
std::unordered_set<QObject *> &live()
{
    static std::unordered_set<QObject *> s;
    return s;
}
ObjectCallback g_nextAdd = nullptr;
ObjectCallback g_nextRemove = nullptr;
bool g_installed = false;

void added(QObject *object)
{
    {
        std::lock_guard lock(censusMutex());
        live().insert(object);
    }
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
    for (QObject *object : live())
        ++counts[QString::fromLatin1(object->metaObject()->className())];
    return counts;
}

} // namespace mirel::road

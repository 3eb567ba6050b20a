#pragma once
// Which objects are alive, by class: a census for repeated walks, to see what a long session
// keeps. QtCore reports every QObject made and destroyed through its exported hook table (the
// table debuggers and inspectors use: version, size, Qt version, then the add and remove
// callbacks); the census keeps the live ones in a set.

#include <QHash>
#include <QObject>
#include <QString>

namespace mirel::road {

class ObjectCensus {
public:
    // Starts counting the objects made from now on. Once per process.
    static void install();
    static bool installed();
    // Live objects by class name (their most derived class), as of now.
    static QHash<QString, int> byClass();
};

} // namespace mirel::road

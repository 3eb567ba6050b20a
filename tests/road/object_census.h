#pragma once
// Which objects are alive, by class: a census for repeated walks, to see what a long session
// keeps. QtCore reports every QObject made and destroyed through its exported hook table (the
// table debuggers and inspectors use: version, size, Qt version, then the add and remove
// callbacks); the census keeps the live ones, each with the walk it was made in.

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
    // Objects made from now on belong to a new walk.
    static void nextWalk();
    // The live objects made since the last nextWalk(), by class (the root object of a QML
    // file's type carries the file's name: "MeetingCard_QMLTYPE_12").
    static QHash<QString, int> madeThisWalk();
    // Of those, the items whose parent item is older: where this walk placed new views, as
    // "Class in Parent < Grandparent < ..." (class or object name, five levels up).
    static QHash<QString, int> newViewsThisWalk();
};

} // namespace mirel::road

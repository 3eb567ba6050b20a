#pragma once
// The road test's eyes and hands in a Qt Quick window: what a user can click (found by walking
// the item tree), where a press lands on it, the gesture itself with a check that the control
// took the press, which controls lead back (back, close, cancel, a barrier) and a text picture of
// what the window draws, to tell whether anything visible changed.
//
// A control is a MouseArea, a Qt Quick Controls button or the item of a TapHandler that is
// visible, enabled, inside the window and its clipping ancestors, and has a handler connected
// to a click, press, release, tap or press-and-hold (a MouseArea that only follows a drag, or
// only binds to `pressed`, is none).

#include <QPointer>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirel::road {

enum class Gesture { click, hold };

struct Control {
    QPointer<QQuickItem> area;  // where the press must land: the MouseArea, the button, the TapHandler's item
    QPointer<QObject> receiver; // what takes the press: the area itself, or the TapHandler
    Gesture gesture = Gesture::click;
    // Where it sits, from the window's content item: object names where set, else types and
    // the place among siblings of that type. Rows of a list (a ListView, a Repeater of more than
    // six items) share one signature, names inside them left out: a row stands for its list.
    // Items of a shorter Repeater (a bar, a menu) keep their own.
    QString signature;
    QString label;          // how it reads in the walk: object names and its text
    bool leadsBack = false; // back, close, cancel or a barrier, by name, type, icon or text
    QPointF point;          // a scene point where a press reaches it (not covered)
    bool covered = false;   // no point of it reaches it: something else takes every press
};

// The QML type of an item without the engine's suffixes ("IosBack", "Rectangle").
QString typeName(const QObject *object);

// The controls drawn under `layer` (itself included), in paint order. Covered controls are
// listed with `covered` set.
QList<Control> controlsUnder(QQuickItem *layer);

// controlsUnder at every scroll position of the vertical lists and pages under `layer` (a
// screen down at a time, at most `pages` screens each), each signature once; the lists are put
// back where they were.
QList<Control> controlsScrolling(QQuickItem *layer, int pages = 4);

// Scrolls the vertical lists and pages under `layer` (as above) until the control `signature`
// shows uncovered, and leaves it there. None when it does not show.
std::optional<Control> reveal(QQuickItem *layer, const QString &signature, int pages = 4);

// Puts the vertical lists and pages under `layer` back at their top.
void scrollToTop(QQuickItem *layer);

// What would take a left press at `scenePoint` in `window`: the item (or its TapHandler), null
// when nothing does.
QObject *pressTakerAt(QQuickWindow *window, QPointF scenePoint);

// Performs the gesture at the control's point. Answers whether the control took the press
// (a MouseArea may decline it and let it through to what lies below).
bool perform(const Control &control);

// Moves the mouse over the control (its hover look is then part of the picture before a click).
void hover(const Control &control);

// From now on `area` (a MouseArea seen to decline presses) does not cover what lies below it.
void letPressesThrough(QQuickItem *area);

// The first item named `objectName` under `item` (itself included), through child items.
QQuickItem *findNamed(QQuickItem *item, const QString &objectName);
// The first item under `item` whose QML type is `type`.
QQuickItem *findTyped(QQuickItem *item, const QString &type);

// A text picture of what `window` draws: each visible item's type, name, place, text, colour
// and image, one a line.
QString picture(QQuickWindow *window);

// The texts drawn under `item`, in order, trimmed; at most `max` of them.
QStringList textsUnder(QQuickItem *item, int max = 3);

} // namespace mirel::road

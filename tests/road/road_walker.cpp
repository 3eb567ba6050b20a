/*
 * Finds what a user could press in a Qt Quick scene, gives each find a signature and a label, and
 * presses it with simulated mouse events. controlsUnder() walks the item tree within its clips,
 * and addControl() probes points with pressTakerAt(), a front-to-back search for whatever would
 * receive a press. controlsScrolling() repeats that along scrollable lists; reveal() can later
 * bring a control back by its signature for perform() to press. Signatures recorded by
 * letPressesThrough() stay in a process-wide set and change later searches.
 */
#include "road/road_walker.h"

#include <QColor>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSet>
#include <QStyleHints>
#include <QTest>
#include <algorithm>

namespace mirel::road {

namespace {

// QObject::isSignalConnected is protected; a member pointer taken through a class that makes it
// public reaches it on any object. It counts QML signal handlers (onClicked: ...) too.
struct SignalPeek : QObject {
    using QObject::isSignalConnected;
};

// methodCount() includes inherited methods, so signals of base types are found as well. The match
// is by name alone, so a connection to any overload counts.
bool connected(const QObject *object, const char *signalName)
{
    const QMetaObject *meta = object->metaObject();
    bool (QObject::*isConnected)(const QMetaMethod &) const = &SignalPeek::isSignalConnected;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == signalName
            && (object->*isConnected)(method))
            return true;
    }
    return false;
}

bool anyConnected(const QObject *object, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(), [object](const char *name) { return connected(object, name); });
}

// Pointer handlers are QObjects but not items, so they are found among children(), not
// childItems(). Disabled ones are left out, which lets takerAt() look past them.
QList<QObject *> tapHandlersOf(const QQuickItem *item)
{
    QList<QObject *> out;
    for (QObject *child : item->children())
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool())
            out << child;
    return out;
}

// Children in paint order: by z, then in the order they were added.
QList<QQuickItem *> paintOrder(const QQuickItem *item)
{
    QList<QQuickItem *> children = item->childItems();
    // The sort must be stable: with z values 0, 1, 0 the order becomes first, third, second, as Qt
    // Quick paints them.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    return children;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The part of the window and of every clipping ancestor that `item` may draw in.
QRectF clipOf(const QQuickItem *item)
{
    QRectF clip(QPointF(0, 0), item->window() ? QSizeF(item->window()->size()) : QSizeF());
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->clip())
            clip = clip.intersected(sceneRect(up));
    return clip;
}

// opacity() gives an item's own value without its ancestors', so a fully transparent ancestor is
// found only by walking up.
bool drawn(const QQuickItem *item)
{
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (!up->isVisible() || up->opacity() <= 0.0)
            return false;
    return true;
}

// Qt Quick Controls' popup layer lets presses through while no popup is open.
bool popupLayerIdle(const QQuickItem *item)
{
    if (typeName(item) != QLatin1String("Overlay"))
        return false;
    const QList<QQuickItem *> children = item->childItems();
    // One visible popup is enough to make the layer count; otherwise takerAt() skips its whole
    // subtree.
    return std::none_of(children.begin(), children.end(), [](const QQuickItem *child) {
        return typeName(child) == QLatin1String("PopupItem") && child->isVisible();
    });
}

QString signatureOf(QQuickItem *item);

// The signatures of MouseAreas seen to decline presses (they only watch them go by):
// transparent to a press, in this window and in any later one.
QSet<QString> &passing()
{
    static QSet<QString> signatures;
    return signatures;
}

bool letsThrough(QQuickItem *item)
{
    if (!item->inherits("QQuickMouseArea"))
        return false;
    // Only watching presses go down (to move the focus, or to note a touch on a list): the
    // idiom declines them, so they go on to what lies below.
    if (connected(item, "pressed") && !anyConnected(item, {"clicked", "released", "doubleClicked", "pressAndHold"}))
        return true;
    // The empty test comes first so that the signature, which means walking up the ancestors, is
    // not built while nothing has been recorded.
    return !passing().isEmpty() && passing().contains(signatureOf(item));
}

// A press on a part of a Qt Quick Controls button (a switch's indicator) is the button's.
QObject *owningButton(QQuickItem *item)
{
    // A MouseArea or control answers for itself, even inside a button. Other items hand the press
    // to the nearest button above them, or keep it when there is none.
    if (item->inherits("QQuickMouseArea") || item->inherits("QQuickControl"))
        return item;
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickAbstractButton"))
            return up;
    return item;
}

// Returns the frontmost receiver of a press at scene point `p`, searching in reverse paint order:
// children with z of 0 or more, then the item itself, then children with negative z, which lie
// behind it. The result is a tap handler or an item, the same object that addControl() compares
// with a control's receiver.
QObject *takerAt(QQuickItem *item, QPointF p)
{
    if (!item->isVisible() || !item->isEnabled() || item->opacity() <= 0.0 || popupLayerIdle(item))
        return nullptr;
    // Only a clipping item can rule out its subtree by its bounds; without clipping, children may
    // reach outside their parent and still be pressed.
    if (item->clip() && !sceneRect(item).contains(p))
        return nullptr;
    const QList<QQuickItem *> children = paintOrder(item);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->z() >= 0)
            if (QObject *taker = takerAt(*it, p))
                return taker;
    if (item->contains(item->mapFromScene(p))) {
        const QList<QObject *> taps = tapHandlersOf(item);
        // An enabled tap handler is taken ahead of the item's own mouse buttons, so an item with
        // both reports the handler.
        if (!taps.isEmpty())
            return taps.first();
        if ((item->acceptedMouseButtons() & Qt::LeftButton) && !letsThrough(item))
            return owningButton(item);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->z() < 0)
            if (QObject *taker = takerAt(*it, p))
                return taker;
    return nullptr;
}

// How an item came to be: declared in a file, made by a short Repeater (its index), or a row of
// a list (a ListView row, an item of a Repeater of more than kFixedSet items).
constexpr int kFixedSet = 6;

struct Origin {
    enum Kind { declared, repeated, row } kind = declared;
    int index = -1;
};

Origin originOf(QQuickItem *item)
{
    QQuickItem *parent = item->parentItem();
    if (!parent)
        return {};
    // Rows are children of the view's contentItem, not of the view, so the view is two levels up.
    // Comparing with contentItem keeps out other grandchildren of the view.
    if (QQuickItem *view = parent->parentItem(); view && view->inherits("QQuickItemView")
        && view->property("contentItem").value<QQuickItem *>() == parent)
        return {Origin::row, -1};
    for (QQuickItem *sibling : parent->childItems()) {
        if (!sibling->inherits("QQuickRepeater"))
            continue;
        const int count = sibling->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem *made = nullptr;
            QMetaObject::invokeMethod(sibling, "itemAt", Q_RETURN_ARG(QQuickItem *, made), Q_ARG(int, i));
            // With a count of 6, the fourth item gives {repeated, 3}; with a count of 7, the same
            // item is a row and its index is dropped.
            if (made == item)
                return count > kFixedSet ? Origin{Origin::row, -1} : Origin{Origin::repeated, i};
        }
    }
    return {};
}

// One step of a signature. Inside a row names are left out: they carry the row's data.
QString segmentOf(QQuickItem *item, bool inRow, bool &row)
{
    // Rows give "Type[]" without an index, so the same control in different rows of one list
    // shares a signature. `row` tells signatureOf() that the segments below this one are inside a
    // row.
    const Origin origin = originOf(item);
    const QString type = typeName(item);
    row = origin.kind == Origin::row;
    if (row)
        return type + QStringLiteral("[]");
    if (origin.kind == Origin::repeated && !inRow)
        return item->objectName().isEmpty() ? type + QStringLiteral("[%1]").arg(origin.index) : item->objectName();
    if (!item->objectName().isEmpty() && !inRow)
        return item->objectName();
    // Counts only earlier siblings of the same type: the third MouseArea of a parent is
    // "MouseArea#2", whatever other types stand between.
    int place = 0;
    if (QQuickItem *parent = item->parentItem())
        for (QQuickItem *sibling : parent->childItems()) {
            if (sibling == item)
                break;
            if (typeName(sibling) == type)
                ++place;
        }
    return type + QLatin1Char('#') + QString::number(place);
}

// Joins the segments from below the window's content item down to `item`. An item named "page"
// holding an unnamed ListView whose Card rows each have one MouseArea gives
// "page/ListView#0/Item#0/Card[]/MouseArea#0", the Item being the list's contentItem. The result
// depends on the present tree, so names and sibling order must hold still for a signature to be
// found again.
QString signatureOf(QQuickItem *item)
{
    QList<QQuickItem *> chain;
    const QQuickItem *root = item->window() ? item->window()->contentItem() : nullptr;
    for (QQuickItem *up = item; up && up != root; up = up->parentItem())
        chain.prepend(up);
    QStringList segments;
    bool inRow = false;
    for (QQuickItem *link : chain) {
        bool row = false;
        segments << segmentOf(link, inRow, row);
        // Once a row has been passed this stays true down to the item, so names at any depth
        // within the row are ignored.
        inRow = inRow || row;
    }
    return segments.join(QLatin1Char('/'));
}

const QRegularExpression &backName()
{
    // Anchored at the end only: "closeButton" and "sheetBarrier" match, "backdrop" does not.
    static const QRegularExpression re(QStringLiteral("(back|close|cancel|dismiss|barrier)(button|area)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &backText()
{
    // Must match the whole text, so "Cancel" matches and "Cancel order" does not. The texts come
    // from textsUnder(), which has already trimmed their whitespace.
    static const QRegularExpression re(QStringLiteral("^(‹ ?)?(back|cancel|close|dismiss|not now|×|✕)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool iconLeadsBack(QQuickItem *item, int depth = 0)
{
    // Depth starts at 0, so the search covers the item and three generations below it.
    if (!item || depth > 3 || !item->isVisible())
        return false;
    if (typeName(item) == QLatin1String("SvgIcon")) {
        const QString name = item->property("name").toString();
        // The word must stand by itself within the icon's name: "ic_close.svg" matches, "closed"
        // does not.
        static const QRegularExpression word(QStringLiteral("(^|[_/])(close|back)([_.]|$)"), QRegularExpression::CaseInsensitiveOption);
        return word.match(name).hasMatch() || name == QLatin1String("0xE093");
    }
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [depth](QQuickItem *child) { return iconLeadsBack(child, depth + 1); });
}

// The item a control's look belongs to: a MouseArea that fills its parent speaks for it.
QQuickItem *faceOf(QQuickItem *area)
{
    QQuickItem *parent = area->parentItem();
    // The slack of one unit lets an area count as filling its parent despite rounding in the
    // layout.
    if (parent && area->inherits("QQuickMouseArea") && area->width() >= parent->width() - 1
        && area->height() >= parent->height() - 1)
        return parent;
    return area;
}

// A translucent layer over the whole window that closes what it lies under when tapped.
bool isBarrier(QQuickItem *area)
{
    QQuickWindow *window = area->window();
    QQuickItem *face = faceOf(area);
    if (!window || face == area || !face->inherits("QQuickRectangle"))
        return false;
    const QRectF rect = sceneRect(area);
    const QColor colour = face->property("color").value<QColor>();
    // In a 400 by 800 window the area must cover at least 288000 of 320000 square units. The
    // colour must be partly transparent: an opaque one is a page of its own, and alpha 0 shows no
    // layer.
    return rect.width() * rect.height() >= 0.9 * window->width() * window->height() && colour.alpha() > 0 && colour.alpha() < 255;
}

// Decides from the strongest sign to the weakest: a barrier, then names and types, and last the
// look. Names and types are tried before the row test, so a named back control inside a row still
// counts.
bool leadsBack(QQuickItem *area, const QString &signature)
{
    if (isBarrier(area))
        return true;
    QQuickItem *face = faceOf(area);
    // Goes one level beyond the face, because the telling name or type may be on a component that
    // wraps the visible part.
    for (QQuickItem *named : {area, face, face->parentItem()}) {
        if (!named)
            continue;
        if (backName().match(named->objectName()).hasMatch())
            return true;
        const QString type = typeName(named);
        if (type == QLatin1String("IosBack") || type.endsWith(QLatin1String("BackButton"))
            || type.endsWith(QLatin1String("CloseButton")) || type.endsWith(QLatin1String("Barrier")))
            return true;
    }
    // By its look, for a button-sized control that is not part of a list row (a cross on a
    // row removes the row).
    if (signature.contains(QLatin1String("[]")) || face->width() > 160 || face->height() > 64)
        return false;
    if (iconLeadsBack(face))
        return true;
    // Two texts are asked for although one is wanted: a second text shows that the control says
    // more than "Back", and it fails the size test.
    const QStringList texts = textsUnder(face, 2);
    return texts.size() == 1 && backText().match(texts.first()).hasMatch();
}

QString labelOf(QQuickItem *area, QObject *receiver)
{
    // Its face's name (or its own), else its type in the nearest named item.
    QString name = faceOf(area)->objectName();
    if (name.isEmpty())
        name = area->objectName();
    if (name.isEmpty() && receiver != area)
        name = receiver->objectName();
    if (name.isEmpty()) {
        QQuickItem *face = faceOf(area);
        name = typeName(face);
        int depth = 0;
        for (QQuickItem *up = face->parentItem(); up && depth < 6; up = up->parentItem(), ++depth)
            if (!up->objectName().isEmpty()) {
                name += QStringLiteral(" in ") + up->objectName();
                break;
            }
    }
    QStringList texts = textsUnder(faceOf(area), 2);
    for (QString &text : texts)
        if (text.size() > 32)
            text = text.left(31) + QStringLiteral("…");
    return texts.isEmpty() ? name : name + QStringLiteral(" '") + texts.join(QStringLiteral(" / ")) + QLatin1Char('\'');
}

// Adds a control even when no free point is found, marked as covered and with its point at the
// centre, so callers must check `covered` before relying on the point.
void addControl(QQuickItem *area, QObject *receiver, Gesture gesture, const QRectF &visible, QList<Control> &out)
{
    Control control;
    control.area = area;
    control.receiver = receiver;
    control.gesture = gesture;
    // The suffixes keep signatures apart where one item has several uses: its own click, its tap
    // handler's click, and a hold on either.
    control.signature = signatureOf(area) + (receiver != area ? QStringLiteral("/TapHandler") : QString())
                      + (gesture == Gesture::hold ? QStringLiteral(":hold") : QString());
    control.label = labelOf(area, receiver);
    control.leadsBack = leadsBack(area, control.signature);
    QQuickWindow *window = area->window();
    control.covered = true;
    control.point = visible.center();
    // Probes up to 25 points, the centre first. For a visible part of 100 by 50 at the origin
    // these are (50, 25), then (30, 25), (70, 25) and so on along the row before moving to another
    // height. A control partly under something else is thus still found by an uncovered spot.
    const qreal fractions[] = {0.5, 0.3, 0.7, 0.1, 0.9};
    for (qreal fy : fractions) {
        for (qreal fx : fractions) {
            const QPointF p(visible.left() + visible.width() * fx, visible.top() + visible.height() * fy);
            // The search starts from the whole window, not the layer being collected, so anything
            // lying over the layer can cover the control.
            if (pressTakerAt(window, p) == receiver) {
                control.point = p;
                control.covered = false;
                break;
            }
        }
        if (!control.covered)
            break;
    }
    out << control;
}

// Adds controls in paint order, parents before children. `clip` is passed by value, so narrowing
// it here affects this subtree and not the siblings.
void collect(QQuickItem *item, QRectF clip, QList<Control> &out)
{
    if (!item->isVisible() || item->opacity() <= 0.0 || !item->isEnabled())
        return;
    const QRectF rect = sceneRect(item);
    if (item->clip())
        clip = clip.intersected(rect);
    if (clip.isEmpty())
        return;
    const QRectF visible = rect.intersected(clip);
    // A part narrower or lower than 2 units is too small to press. The children are still visited,
    // as they may reach beyond an item that has no size of its own.
    const bool reachable = visible.width() >= 2 && visible.height() >= 2;
    if (reachable && item->inherits("QQuickMouseArea") && (item->acceptedMouseButtons() & Qt::LeftButton)) {
        // A MouseArea that only follows a drag is no click target.
        const bool clicks = anyConnected(item, {"clicked", "doubleClicked"})
                         || (anyConnected(item, {"pressed", "released"}) && !connected(item, "positionChanged"));
        if (clicks)
            addControl(item, item, Gesture::click, visible, out);
        if (connected(item, "pressAndHold"))
            addControl(item, item, Gesture::hold, visible, out);
    } else if (reachable && item->inherits("QQuickAbstractButton")) {
        // A checkable button changes state, and one with an action triggers it, without any
        // handler on the button, so both count as controls.
        if (anyConnected(item, {"clicked", "pressed", "released", "toggled", "doubleClicked"})
            || item->property("checkable").toBool() || item->property("action").value<QObject *>())
            addControl(item, item, Gesture::click, visible, out);
        if (connected(item, "pressAndHold"))
            addControl(item, item, Gesture::hold, visible, out);
    }
    // Checked apart from the branches above, since an item of any type can carry tap handlers, a
    // MouseArea or button included.
    if (reachable)
        for (QObject *tap : tapHandlersOf(item)) {
            if (anyConnected(tap, {"tapped", "singleTapped", "doubleTapped"}))
                addControl(item, tap, Gesture::click, visible, out);
            if (connected(tap, "longPressed"))
                addControl(item, tap, Gesture::hold, visible, out);
        }
    for (QQuickItem *child : paintOrder(item))
        collect(child, clip, out);
}

// Writes one line for each item with a visible part, in paint order, for example "Rectangle card
// 10,20 100x40 #ff202020". Colours include alpha, and image lines end with the source.
void draw(QQuickItem *item, QRectF clip, QString &out)
{
    if (!item->isVisible() || item->opacity() <= 0.0)
        return;
    const QRectF rect = sceneRect(item);
    if (item->clip())
        clip = clip.intersected(rect);
    if (clip.isEmpty())
        return;
    const QRectF shown = rect.intersected(clip);
    if (!shown.isEmpty()) {
        out += typeName(item);
        if (!item->objectName().isEmpty())
            out += QLatin1Char(' ') + item->objectName();
        // Rounds outwards to whole units: a span from 10.4 to 20.2 is written as 10 with a width
        // of 11.
        const QRect r = shown.toAlignedRect();
        out += QStringLiteral(" %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            out += QStringLiteral(" \"") + item->property("text").toString() + QLatin1Char('"');
        if (item->inherits("QQuickRectangle") || item->inherits("QQuickText"))
            out += QLatin1Char(' ') + item->property("color").value<QColor>().name(QColor::HexArgb);
        if (item->inherits("QQuickImage"))
            out += QLatin1Char(' ') + item->property("source").toString();
        out += QLatin1Char('\n');
    }
    for (QQuickItem *child : paintOrder(item))
        draw(child, clip, out);
}

void gatherTexts(QQuickItem *item, QStringList &out, int max)
{
    // Checked on every call, and a call adds at most one text itself, so the list never grows
    // beyond `max`.
    if (out.size() >= max || !item->isVisible() || item->opacity() <= 0.0)
        return;
    if (item->inherits("QQuickText")) {
        const QString text = item->property("text").toString().simplified();
        if (!text.isEmpty())
            out << text;
    }
    for (QQuickItem *child : paintOrder(item))
        gatherTexts(child, out, max);
}

} // namespace

// Turns "MeetingCard_QMLTYPE_12" into "MeetingCard" and "QQuickRectangle" into "Rectangle". The
// number is assigned at run time, so a signature that carried it could change between runs.
QString typeName(const QObject *object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    static const QRegularExpression suffix(QStringLiteral("(_QML(TYPE)?_\\d+)+$"));
    name.remove(suffix);
    if (name.startsWith(QLatin1String("QQuick")))
        name = name.mid(6);
    return name;
}

QList<Control> controlsUnder(QQuickItem *layer)
{
    QList<Control> out;
    // collect() looks only downwards, so hidden ancestors are ruled out here, and clipOf()
    // supplies what the ancestors' clips leave visible.
    if (!layer || !layer->window() || !drawn(layer))
        return out;
    collect(layer, clipOf(layer), out);
    return out;
}

namespace {

// The vertical lists and pages under `item` that hold more than they show, outermost first.
void scrollables(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || item->opacity() <= 0.0)
        return;
    // An item is added before its children are searched, which puts outer lists first. The extra
    // unit ignores content that overflows by a rounding difference.
    if (item->inherits("QQuickFlickable") && item->property("interactive").toBool()
        && item->property("contentHeight").toReal() > item->height() + 1)
        out << item;
    for (QQuickItem *child : item->childItems())
        scrollables(child, out);
}

// The scroll positions of `flickable`, a screen apart, at most `pages` past the first; the first
// too when the list is not at its top (an earlier look left it scrolled).
QList<qreal> stops(QQuickItem *flickable, int pages)
{
    const qreal origin = flickable->property("originY").toReal();
    const qreal end = origin + flickable->property("contentHeight").toReal() - flickable->height();
    QList<qreal> out;
    if (qAbs(flickable->property("contentY").toReal() - origin) > 1)
        out << origin;
    for (int page = 1; page <= pages; ++page) {
        const qreal y = std::min(origin + page * flickable->height() * 0.8, end);
        if (!out.isEmpty() && y <= out.last())
            break;
        out << y;
    }
    return out;
}

void scrollTo(QQuickItem *flickable, qreal y)
{
    flickable->setProperty("contentY", y);
    // The wait runs the event loop, so the list can make and lay out the rows for its new position
    // before anyone looks at them.
    QTest::qWait(20);
}

// How far down `flickable` shows, from its top. A list of rows of unlike heights moves its
// origin as rows are made on the way down, so a place is kept from the origin, not as contentY.
qreal offsetOf(QQuickItem *flickable)
{
    return flickable->property("contentY").toReal() - flickable->property("originY").toReal();
}

void scrollBack(QQuickItem *flickable, qreal offset)
{
    // Reads the origin afresh: with an offset of 300 and an origin that moved from 0 to -50, the
    // list goes to 250, not 300.
    scrollTo(flickable, flickable->property("originY").toReal() + offset);
}

} // namespace

// Takes the controls visible now, then adds those with a new signature at each stop of each list.
// Since rows share signatures, a control repeated in later rows is not added again.
QList<Control> controlsScrolling(QQuickItem *layer, int pages)
{
    QList<Control> out = controlsUnder(layer);
    QSet<QString> seen;
    for (const Control &c : out)
        seen.insert(c.signature);
    QList<QQuickItem *> lists;
    if (layer && drawn(layer))
        scrollables(layer, lists);
    for (const QPointer<QQuickItem> list : lists) {
        if (!list)
            continue;
        const qreal was = offsetOf(list);
        for (qreal y : stops(list, pages)) {
            scrollTo(list, y);
            for (const Control &c : controlsUnder(layer))
                if (!seen.contains(c.signature)) {
                    seen.insert(c.signature);
                    // The stored point holds for this scroll position, and the list is moved back
                    // afterwards. reveal() gives a point that fits the position it leaves.
                    out << c;
                }
        }
        if (list)
            scrollBack(list, was);
    }
    return out;
}

// Looks without scrolling first, then at each stop of one list at a time. On success the list
// stays where it is, because the returned point depends on that; a list without a match goes back
// before the next is tried.
std::optional<Control> reveal(QQuickItem *layer, const QString &signature, int pages)
{
    const auto look = [&]() -> std::optional<Control> {
        for (const Control &c : controlsUnder(layer))
            if (c.signature == signature && !c.covered)
                return c;
        return std::nullopt;
    };
    if (std::optional<Control> shown = look())
        return shown;
    QList<QQuickItem *> lists;
    if (layer && drawn(layer))
        scrollables(layer, lists);
    for (const QPointer<QQuickItem> list : lists) {
        if (!list)
            continue;
        const qreal was = offsetOf(list);
        for (qreal y : stops(list, pages)) {
            scrollTo(list, y);
            if (std::optional<Control> shown = look())
                return shown;
        }
        if (list)
            scrollBack(list, was);
    }
    return std::nullopt;
}

void scrollToTop(QQuickItem *layer)
{
    QList<QQuickItem *> lists;
    if (layer && drawn(layer))
        scrollables(layer, lists);
    // Covers nested lists as well as outer ones. Unlike scrollTo() it does not wait after moving
    // them.
    for (QQuickItem *list : lists) {
        const qreal top = list->property("originY").toReal();
        if (list->property("contentY").toReal() != top)
            list->setProperty("contentY", top);
    }
}

QObject *pressTakerAt(QQuickWindow *window, QPointF scenePoint)
{
    return takerAt(window->contentItem(), scenePoint);
}

// Returns whether the receiver reported itself pressed while the button was down, not whether its
// handler did anything. False also means that the area or receiver is gone.
bool perform(const Control &control)
{
    if (!control.area || !control.receiver)
        return false;
    // Held weakly, because a handler run by the press, or during the wait for a hold, may destroy
    // the window or the receiver.
    QPointer<QQuickWindow> window = control.area->window();
    QPointer<QObject> receiver = control.receiver;
    const QPoint at = control.point.toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    // Held down, it shows whether it took the press (one that declines it lets it through).
    const bool took = receiver && receiver->property("pressed").toBool();
    // Waits 150 ms beyond the platform's press-and-hold interval, so the long press fires before
    // the release.
    if (control.gesture == Gesture::hold)
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 150);
    if (window)
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    return took;
}

void hover(const Control &control)
{
    if (control.area && control.area->window())
        QTest::mouseMove(control.area->window(), control.point.toPoint());
}

void letPressesThrough(QQuickItem *area)
{
    // Records the signature, not the pointer, so an area made anew in the same place is also let
    // through; for an area in a list row, that covers its counterparts in the other rows.
    passing().insert(signatureOf(area));
}

// Searches depth first and returns the first match, the item itself before its children. Hidden
// items are found too, and null means no match.
QQuickItem *findNamed(QQuickItem *item, const QString &objectName)
{
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findNamed(child, objectName))
            return found;
    return nullptr;
}

// Compares the shortened name from typeName(), so `type` must be "ListView", not "QQuickListView".
QQuickItem *findTyped(QQuickItem *item, const QString &type)
{
    if (!item)
        return nullptr;
    if (typeName(item) == type)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findTyped(child, type))
            return found;
    return nullptr;
}

QString picture(QQuickWindow *window)
{
    QString out;
    if (window && window->contentItem())
        draw(window->contentItem(), QRectF(QPointF(0, 0), QSizeF(window->size())), out);
    return out;
}

QStringList textsUnder(QQuickItem *item, int max)
{
    QStringList out;
    if (item)
        gatherTexts(item, out, max);
    return out;
}

} // namespace mirel::road

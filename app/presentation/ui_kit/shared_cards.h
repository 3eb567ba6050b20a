#pragma once
// The rules of the kit's shared cards, shared by their views, the tests and the gallery: the
// profile icon stack's slots, the meeting information card's rows, the loader line's colours, and
// the participants and owner sheets.

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <QtQml/qqmlregistration.h>

namespace mirel::engine {
class Engine;
}

namespace mirel {

class MeetingsManager;

// ProfileIconStack: 24 pt avatars, each hiding 30 % of its neighbour, right-aligned in the width.
struct ProfileStackLayout {
    static constexpr qreal kAvatarSize = 24;
    static constexpr qreal kCoverage = 0.3;

    int slotCount = 0; // avatars that fit the width
    int shown = 0;  // names drawn
    int hidden = 0; // names counted by the "+N" circle in the last slot (0: no such circle)
    QList<qreal> x; // left edge of each drawn circle, the names' first, then the "+N" circle
};
int profileStackSlots(qreal width);
ProfileStackLayout profileStackLayout(int names, qreal width);
// The avatar's letter: the name's first character, upper-cased; empty for an empty name.
QString profileInitial(const QString &name);

// MeetingInfoCard's rows, read once when the card is made. Without a current meeting, or with
// times that are not ISO-8601, there is no time text (the row is left out) and no attendees.
struct MeetingInfoRows {
    std::optional<QString> timeText;
    QString icon;
    QStringList attendees;
};
MeetingInfoRows meetingInfoRows(const MeetingsManager &meetings);

// LoaderLine: a gradient colour as drawn over the line's #FFEEEDED (modulate: channel by channel).
QColor modulateOverLine(const QColor &color);

// The participants sheet (AttendeesList) of the current meeting's attendees.
QCoro::Task<> showParticipantsBottomSheet(engine::Engine &engine);
// The owner sheet (OwnerSectionList): answers the chosen name, nothing when the sheet was closed
// without one.
QCoro::Task<std::optional<QString>> showOwnerSectionSheet(engine::Engine &engine, QStringList names);
// The same with the sheet's selection callback, called after the sheet closed.
QCoro::Task<> showOwnerSectionSheet(engine::Engine &engine, QStringList names, std::function<void(QString)> onSelected);

// The cards' face for QML (stateless; the engine is found through the calling item).
class KitCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {slots, shown, hidden, x: [..]}
    Q_INVOKABLE QVariantMap profileStack(int names, qreal width) const;
    Q_INVOKABLE QString initial(const QString &name) const;
    // {hasTime, timeText, icon, attendees} of the calling item's engine.
    Q_INVOKABLE QVariantMap meetingInfo(QObject *context) const;
    Q_INVOKABLE void showParticipants(QObject *context) const;
    // {start, end}: the brand gradient's ends over the line.
    Q_INVOKABLE QVariantMap loaderLineColors() const;
};

} // namespace mirel

#pragma once
// The cards of the spaces screens as plain values: the momentum bar with its status row and pill,
// the space card of the spaces list and the meeting card of a space. The views
// (qml/pages/spaces/BarWithStatus.qml, SpacesCard.qml, SpaceMeetingsCard.qml) only draw these
// maps and report taps.
//
//   view->setProperty("card", presentSpaceCard(*space).toVariantMap());
//   bar->setProperty("bar", presentMomentumBar(overview.spaceMoment->momentumBar,
//                                              overview.spaceMoment->momentumStatus).toVariantMap());
//
// Status texts are matched through toMomentumBar (letter case ignored); a status that matches
// nothing is drawn in the stable style.

#include "ground/records/momentum_bar.h"
#include "ground/records/spaces.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace mirel {

// The colours and icon of one momentum state.
struct MomentumStyle {
    QString icon;        // "ic_surge", ...
    QColor color;        // bar, icon row text and pill text
    QColor pillBorder;
    QColor pillFill;
};
MomentumStyle momentumStyle(MomentumBarEnum value);

// The bar's fill: the percentage clamped to -100 ... 100 mapped onto 0 ... 1; missing counts as 0.
double momentumFill(std::optional<double> percentage);
// "+13% momentum" (rounded, half away from zero) for zero and above or missing; below zero
// (negative zero included) the number as its shortest decimal text, "-12.5% momentum",
// "-12.0% momentum".
QString momentumPillText(std::optional<double> percentage);
// "You" for fewer than two attendees, else "You + <count - 1> more".
QString attendeeLine(qsizetype attendees);

struct MomentumBarView {
    double fill = 0.5;
    QColor barColor;        // by status; surge when there is no status
    QString icon;           // by status; stable when it matches nothing
    QString statusText;     // sentence case; empty when missing
    QString pillText;
    QColor pillColor;       // pill text, by status; stable when there is no status
    QColor pillBorder;
    QColor pillFill;

    QVariantMap toVariantMap() const;
};
MomentumBarView presentMomentumBar(std::optional<double> percentage, const std::optional<QString> &status);

struct SpaceCardView {
    QString name;
    QString category;              // empty: no pill
    QString description;           // the fixed no-summaries text when missing or empty
    bool showAddMeeting = false;   // no meetings yet
    std::optional<MomentumBarView> momentum;  // only with a momentum record that has a status
    std::optional<QString> latest;
    QString meetingCountText;      // "3 meetings"; empty with no meetings

    QVariantMap toVariantMap() const;
};
SpaceCardView presentSpaceCard(const Space &space);

struct SpaceMeetingCardView {
    QString id;
    QString title;
    QString platformIcon;          // 20 x 20
    QString dateLine;              // "Mon • 09:00 AM - 09:30 AM •"
    QString attendees;
    QString tldr;                  // empty: no line

    QVariantMap toVariantMap() const;
};
SpaceMeetingCardView presentSpaceMeetingCard(const RecentMeetingOverview &meeting, const QDateTime &now);

}  // namespace mirel

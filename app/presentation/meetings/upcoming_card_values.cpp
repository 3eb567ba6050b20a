/*
 * Turns a meeting into the map of display values a card is drawn from, formatting both times
 * through one local helper and filling absent fields with defaults.
 */
#include "presentation/meetings/upcoming_card_values.h"


#include <QLocale>

namespace mirel {

QVariantMap upcomingCardValues(const CalendarMeetingPtr &meeting, const QDateTime &)
{
    if (!meeting)
        return {};
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    auto timeOf = [&us](const std::optional<QString> &text) {
        // Absent and unparsable text both end up as an invalid QDateTime, so both give an empty
        // string.
        const QDateTime at = text ? QDateTime::fromString(*text, Qt::ISODateWithMs) : QDateTime();
        return at.isValid() ? us.toString(at.toLocalTime().time(), QStringLiteral("h:mm AP")) : QString();
    };
    const QString start = timeOf(meeting->startTime);
    const QString end = timeOf(meeting->endTime);
    // Without a start the time text is empty, even when an end is known.
    return {{QStringLiteral("id"), meeting->id.value_or(QString())},
            {QStringLiteral("title"), meeting->summary.value_or(QStringLiteral("Untitled meeting"))},
            {QStringLiteral("timeText"), start.isEmpty() ? QString() : start + (end.isEmpty() ? QString() : QStringLiteral(" - ") + end)},
            {QStringLiteral("framed"), meeting->frameProvided},
            {QStringLiteral("denied"), meeting->denied.value_or(false)}};
}

} // namespace mirel

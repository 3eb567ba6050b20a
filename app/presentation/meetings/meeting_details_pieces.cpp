/*
 * Turns a calendar meeting record and its attendee strings into display-ready text, avatar letters
 * and variant maps. meetingDetailsInfo gathers the card's values from the record, and its
 * toVariantMap derives the avatar stack from the attendees on the way out. The stack and the sheet
 * rows cut names at the first "@" through the same helper. Apart from the last function, which
 * opens an overlay and waits for it, the code computes results from its arguments and keeps no
 * meeting state between calls.
 */
#include "presentation/meetings/meeting_details_pieces.h"

#include "ground/records/meeting_platform.h"
#include "ground/utils/iso_date_time.h"
#include "presentation/ui_kit/overlays/overlays.h"

#include <QLocale>
#include <QRegularExpression>

namespace mirel {

namespace {

// Text without "@" comes back whole, while text that starts with "@" gives an empty string, which
// the callers handle themselves.
QString localPart(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    return at < 0 ? text : text.left(at);
}

QString initialOf(const QString &text)
{
    const QString local = localPart(text);
    return local.isEmpty() ? QStringLiteral("?") : local.left(1).toUpper();
}

std::optional<QDateTime> localTime(const std::optional<QString> &text)
{
    std::optional<QDateTime> parsed = parseIsoDateTime(text.value_or(QString()));
    // Converted here once so that the date and time texts below can format the value directly. An
    // unreadable time passes through as an empty optional.
    if (parsed)
        parsed = parsed->toLocalTime();
    return parsed;
}

OverlayContent participantsSheet(const QStringList &participants)
{
    return OverlayContent{QUrl(QStringLiteral("qrc:/Mirel/qml/pages/meetings/MeetingParticipantsSheet.qml")),
                          {{QStringLiteral("rows"), participantSheetRows(participants)}}};
}

} // namespace

QString resolveAgendaBody(const CalendarMeetingDo &meeting)
{
    // A present but empty agenda list counts as no agenda, so the description still gets its
    // chance.
    if (meeting.agenda && !meeting.agenda->isEmpty()) {
        QStringList lines;
        for (const Agenda &item : *meeting.agenda)
            lines << QStringLiteral("• ") + item.titleWithTime();
        return lines.join(QLatin1Char('\n'));
    }
    const QString description = meeting.description.value_or(QString()).trimmed();
    if (!description.isEmpty())
        return description;
    return QString::fromLatin1(kNoAgendaText);
}

QString participantStackInitial(const QString &participant)
{
    // Trimming matters for the letter: " ann@x" gives "A" here, whereas the untrimmed sheet
    // variant takes the leading blank as its first character.
    const QString trimmed = participant.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : initialOf(trimmed);
}

QString participantSheetInitial(const QString &participant) { return initialOf(participant); }

QString participantDisplayName(const QString &participant)
{
    const QString local = localPart(participant);
    if (local.isEmpty())
        return local;
    // Static, so the pattern is compiled on the first call and reused for later rows.
    static const QRegularExpression separators(QStringLiteral("[._-]+"));
    QString spaced = local;
    spaced.replace(separators, QStringLiteral(" "));
    QStringList words;
    // Skipping empty parts drops blanks left by leading or trailing separators: "_ann.lee-"
    // becomes "Ann Lee". A part made of separators alone yields an empty name. Only the first
    // letter of a word changes, so "JOHN" stays "JOHN".
    for (const QString &word : spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words << word.left(1).toUpper() + word.mid(1);
    return words.join(QLatin1Char(' '));
}

qreal ParticipantsStack::width() const
{
    const int n = circles();
    // Three circles take 2 * 20 + 24 + 4 = 68; with an overflow circle there are four, and the
    // width is 88. The zero case is separate because the formula would otherwise give 8 for an
    // empty stack.
    return n == 0 ? 0 : (n - 1) * kStep + kCircle + 4;
}

QVariantMap ParticipantsStack::toVariantMap() const
{
    QVariantList list;
    for (int i = 0; i < initials.size(); ++i)
        list << QVariantMap{{QStringLiteral("text"), initials[i]},
                            {QStringLiteral("x"), i * kStep},
                            {QStringLiteral("overflow"), false}};
    // The overflow circle takes the next free slot: after three letters at 0, 20 and 40 it sits at
    // 60. width() counts it through circles(), so both must change together.
    if (overflow > 0)
        list << QVariantMap{{QStringLiteral("text"), QStringLiteral("+%1").arg(overflow)},
                            {QStringLiteral("x"), initials.size() * kStep},
                            {QStringLiteral("overflow"), true}};
    return {{QStringLiteral("width"), width()}, {QStringLiteral("circles"), list}};
}

ParticipantsStack participantsStack(const QStringList &participants)
{
    ParticipantsStack stack;
    for (const QString &p : participants.mid(0, 3))
        stack.initials << participantStackInitial(p);
    // Five participants give three letters and an overflow of 2, shown as "+2"; three or fewer
    // clamp to 0, which suppresses the extra circle.
    stack.overflow = std::max(0, int(participants.size()) - 3);
    return stack;
}

QVariantMap MeetingDetailsInfo::toVariantMap() const
{
    return {{QStringLiteral("platform"), platform},       {QStringLiteral("dateText"), dateText},
            {QStringLiteral("timeText"), timeText},       {QStringLiteral("showFrame"), showFrame},
            {QStringLiteral("owner"), owner},             {QStringLiteral("attendees"), attendees},
            {QStringLiteral("hasAttendees"), !attendees.isEmpty()},
            {QStringLiteral("stack"), participantsStack(attendees).toVariantMap()}};
}

MeetingDetailsInfo meetingDetailsInfo(const CalendarMeetingDo &meeting)
{
    // A fixed locale keeps month names and AM/PM in English whatever the system language is.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    MeetingDetailsInfo info;
    info.platform = wire::enumName(meetingPlatformFrom(meeting.meetingLink, meeting.meetingType));
    const std::optional<QDateTime> start = localTime(meeting.startTime);
    const std::optional<QDateTime> end = localTime(meeting.endTime);
    if (start)
        info.dateText = english.toString(*start, QStringLiteral("dd MMM"));
    // The date needs just the start, but a range needs both ends, so a missing end leaves the date
    // in place and the time empty. 14:05 to 15:00 reads "2:05 PM - 3:00 PM".
    if (start && end)
        info.timeText = english.toString(*start, QStringLiteral("h:mm AP")) + QStringLiteral(" - ")
                        + english.toString(*end, QStringLiteral("h:mm AP"));
    info.showFrame = !meeting.frameProvided;
    info.owner = meeting.owner.value_or(QString());
    info.attendees = meeting.attendees.value_or(QStringList());
    return info;
}

QVariantList participantSheetRows(const QStringList &participants)
{
    QVariantList rows;
    // Order, duplicates and blank entries are kept, so there is one row per entry; "text" carries
    // the untouched string beside the derived name.
    for (const QString &p : participants)
        rows << QVariantMap{{QStringLiteral("initial"), participantSheetInitial(p)},
                            {QStringLiteral("name"), participantDisplayName(p)},
                            {QStringLiteral("text"), p}};
    return rows;
}

QCoro::Task<> showMeetingParticipantsSheet(engine::Engine &engine, QStringList participants)
{
    // The list is taken by value, so the coroutine does not depend on the caller's copy. The
    // content is a local of the coroutine and lives until the sheet closes.
    const OverlayContent content = participantsSheet(participants);
    co_await showBottomSheetOverlay(engine, content);
}

} // namespace mirel

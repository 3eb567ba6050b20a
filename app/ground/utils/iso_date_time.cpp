/*
 * Parses a strict subset of ISO-8601 by hand and writes date-times back in a form the parser
 * accepts. A cursor walks the text once from left to right, and a full parse must consume it to
 * the end. Texts with a zone become UTC instants and texts without one become local times; isoText
 * keeps the same distinction, so its output reads back as the same kind.
 */
#include "ground/utils/iso_date_time.h"

#include <QTimeZone>

namespace mirel {
namespace {

struct Cursor {
    QStringView s;
    qsizetype i = 0;
    bool atEnd() const { return i >= s.size(); }
    QChar peek() const { return atEnd() ? QChar() : s[i]; }
    // Moves only on a match, so alternatives can be tried one after another at the same position.
    bool take(QChar c) {
        if (!atEnd() && s[i] == c) { ++i; return true; }
        return false;
    }
    // Exactly n ASCII digits.
    bool digits(int n, int& out) {
        // A failed read may already have moved the cursor, so callers give up instead of trying
        // another form.
        out = 0;
        for (int k = 0; k < n; ++k) {
            if (atEnd()) return false;
            const QChar c = s[i];
            if (c < u'0' || c > u'9') return false;
            out = out * 10 + (c.unicode() - u'0');
            ++i;
        }
        return true;
    }
};

struct Parsed {
    QDate date;
    QTime time{0, 0};
    bool zoned = false;
    int offsetSeconds = 0;
};

// Accepts a date alone, which means midnight, or a date and time with optional seconds, fraction
// and zone. The date and time ranges are checked here, so hour 24 and second 60 are refused.
std::optional<Parsed> parse(QStringView text) {
    Cursor c{text};
    int y, mo, d;
    if (!c.digits(4, y) || !c.take(u'-') || !c.digits(2, mo) || !c.take(u'-') || !c.digits(2, d))
        return std::nullopt;
    Parsed p;
    p.date = QDate(y, mo, d);
    if (!p.date.isValid()) return std::nullopt;
    if (c.atEnd()) return p;
    if (!(c.take(u'T') || c.take(u't') || c.take(u' '))) return std::nullopt;
    int h, mi, sec = 0, ms = 0;
    if (!c.digits(2, h) || !c.take(u':') || !c.digits(2, mi)) return std::nullopt;
    if (c.take(u':')) {
        if (!c.digits(2, sec)) return std::nullopt;
        if (c.take(u'.') || c.take(u',')) {
            int count = 0;
            int frac = 0;
            while (!c.atEnd() && c.peek() >= u'0' && c.peek() <= u'9') {
                // Digits after the third are counted but ignored, so ".123456" gives 123 ms.
                if (count < 3) frac = frac * 10 + (c.peek().unicode() - u'0');
                ++count;
                ++c.i;
            }
            if (count < 1 || count > 9) return std::nullopt;
            // Pads short fractions to milliseconds: ".5" becomes 5, then 50, then 500.
            for (int k = count; k < 3; ++k) frac *= 10;
            ms = frac;
        }
    }
    if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    p.time = QTime(h, mi, sec, ms);
    if (c.atEnd()) return p;
    if (c.take(u'Z') || c.take(u'z')) {
        p.zoned = true;
    } else if (c.peek() == u'+' || c.peek() == u'-') {
        const int sign = c.peek() == u'-' ? -1 : 1;
        ++c.i;
        int oh, om = 0;
        if (!c.digits(2, oh)) return std::nullopt;
        // Allows "+02:00", "+0200" and "+02".
        if (c.take(u':')) {
            if (!c.digits(2, om)) return std::nullopt;
        } else if (!c.atEnd()) {
            if (!c.digits(2, om)) return std::nullopt;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        p.zoned = true;
        p.offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (!c.atEnd()) return std::nullopt;
    return p;
}

}  // namespace

std::optional<QDateTime> parseIsoDateTime(QStringView text) {
    const auto p = parse(text);
    if (!p) return std::nullopt;
    if (!p->zoned) {
        QDateTime local(p->date, p->time, Qt::LocalTime);
        if (!local.isValid()) return std::nullopt;
        return local;
    }
    QDateTime utc(p->date, p->time, Qt::UTC);
    // The offset is local minus UTC, so it is subtracted: 14:30 at +02:00 has 7200 seconds taken
    // off and becomes 12:30 UTC.
    utc = utc.addSecs(-p->offsetSeconds);
    if (!utc.isValid()) return std::nullopt;
    return utc;
}

bool hasIsoZoneDesignator(QStringView text) {
    const auto p = parse(text);
    if (p) return p->zoned;
    // Not a full ISO text: look at the shape of its end only.
    if (text.endsWith(u'Z') || text.endsWith(u'z')) return true;
    // Searching only after the T keeps the hyphens of the date from being taken for a negative
    // offset.
    const qsizetype t = text.indexOf(u'T');
    if (t < 0) return false;
    const QStringView timePart = text.mid(t + 1);
    return timePart.contains(u'+') || timePart.contains(u'-');
}

QString isoText(const QDateTime& value) {
    if (!value.isValid()) return QString();
    // Local values get no zone marker, because parseIsoDateTime reads unmarked text as local; any
    // other spec is converted to UTC and marked with Z.
    if (value.timeSpec() == Qt::LocalTime)
        return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    return value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

}  // namespace mirel

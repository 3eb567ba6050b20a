/*
 * Draws random ids and converts text to sentence case or to enum values, using the enums' name
 * tables with a fixed fallback.
 */
#include "ground/utils/text_utils.h"

#include <QRandomGenerator>

namespace mirel {

QString generateRandomId() {
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString id;
    id.reserve(12);
    auto* random = QRandomGenerator::system();
    // bounded(36) yields 0 to 35, exactly the alphabet's indexes.
    for (int i = 0; i < 12; ++i) id += alphabet[int(random->bounded(quint32(alphabet.size())))];
    return id;
}

QString toSentenceCase(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return text;
    // Everything after the first character is lowered, so " NASA Call" gives "Nasa call".
    return t.left(1).toUpper() + t.mid(1).toLower();
}

// Underscores are removed from the incoming text alone; a table name containing one could not
// match.
MomentumBarEnum toMomentumBar(const QString& text) {
    // The service sends snake case ("at_risk"): underscores are ignored as well as letter case.
    return wire::enumFromName<MomentumBarEnum>(QString(text).remove(u'_'), Qt::CaseInsensitive)
        .value_or(MomentumBarEnum::stable);
}

MeetingPlatform toMeetingPlatform(const QString& text) {
    return wire::enumFromName<MeetingPlatform>(text, Qt::CaseInsensitive).value_or(MeetingPlatform::unknown);
}

}  // namespace mirel

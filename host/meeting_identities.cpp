/*
 * Turns a JSON text into two lookup tables: the identifier each known identity is reported under,
 * and the identifiers to ignore. Parsing is all or nothing, and the table from the embedded
 * resource is built on first use and then shared for the life of the process.
 */
#include "host/meeting_identities.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mirel::host {

std::optional<MeetingIdentities> MeetingIdentities::fromJson(const QByteArray &json, QString *error)
{
    // Stores the reason if the caller wants it and returns none, so one bad entry discards all
    // those read before it.
    auto fail = [error](const QString &why) -> std::optional<MeetingIdentities> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(parse.errorString());
    if (!document.isObject())
        return fail(QStringLiteral("not an object"));
    const QJsonObject root = document.object();
    // A missing key reads as undefined, not as a list, so both keys are required, though either
    // list may be empty.
    if (!root.value(QStringLiteral("meetingApps")).isArray() || !root.value(QStringLiteral("ignore")).isArray())
        return fail(QStringLiteral("\"meetingApps\" and \"ignore\" must be lists"));

    MeetingIdentities identities;
    for (const QJsonValue &entry : root.value(QStringLiteral("meetingApps")).toArray()) {
        const QJsonValue reportAs = entry.toObject().value(QStringLiteral("reportAs"));
        const QJsonValue list = entry.toObject().value(QStringLiteral("identities"));
        if (!reportAs.isString() || reportAs.toString().isEmpty() || !list.isArray())
            return fail(QStringLiteral("a meeting app needs \"reportAs\" and \"identities\""));
        for (const QJsonValue &identity : list.toArray()) {
            if (!identity.isString() || identity.toString().isEmpty())
                return fail(QStringLiteral("identities are non-empty texts"));
            // QHash::insert would quietly replace the earlier entry, so a repeat is refused, even
            // under the same "reportAs".
            if (identities.m_reportAs.contains(identity.toString()))
                return fail(QStringLiteral("identity listed twice: ") + identity.toString());
            identities.m_reportAs.insert(identity.toString(), reportAs.toString());
        }
    }
    for (const QJsonValue &identity : root.value(QStringLiteral("ignore")).toArray()) {
        if (!identity.isString() || identity.toString().isEmpty())
            return fail(QStringLiteral("ignored identities are non-empty texts"));
        // Repeats are harmless here, since a set keeps one of each.
        identities.m_ignored.insert(identity.toString());
    }
    return identities;
}

const MeetingIdentities &MeetingIdentities::builtIn()
{
    // Runs once, on the first call; a failed read is kept too, so the empty table stays until the
    // process ends.
    static const MeetingIdentities table = [] {
        QFile file(QStringLiteral(":/mirel/meeting_apps.json"));
        QString error = file.errorString();
        if (file.open(QIODevice::ReadOnly)) {
            if (auto read = fromJson(file.readAll(), &error))
                return *read;
        }
        qWarning("meeting identities: the built-in file is not usable: %s", qPrintable(error));
        return MeetingIdentities();
    }();
    return table;
}

QString MeetingIdentities::reportedIdentifier(const QString &identity) const
{
    // The second argument is the default, which lets an unlisted identity through unchanged.
    return m_reportAs.value(identity, identity);
}

} // namespace mirel::host

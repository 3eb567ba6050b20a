#pragma once
// The Linux side of meeting detection's naming: which identifier each application is reported
// under and which applications are never reported, read from a data file (the built-in one is
// the resource ":/mirel/meeting_apps.json").

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace mirel::host {

class MeetingIdentities {
public:
    // The built-in file; empty tables (and a warning) when it cannot be read.
    static const MeetingIdentities &builtIn();
    // None when the text is not a valid file: a JSON object whose "meetingApps" is a list of
    // {"reportAs": text, "identities": [text]} and whose "ignore" is a list of texts.
    static std::optional<MeetingIdentities> fromJson(const QByteArray &json, QString *error = nullptr);

    // The identifier `identity` is reported under: the known meeting application's, else itself.
    QString reportedIdentifier(const QString &identity) const;
    // The file lists `identifier` among the applications never reported.
    bool ignores(const QString &identifier) const { return m_ignored.contains(identifier); }

private:
    QHash<QString, QString> m_reportAs;
    QSet<QString> m_ignored;
};

} // namespace mirel::host

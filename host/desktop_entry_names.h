#pragma once
// Display names of installed applications from their desktop entries (the freedesktop.org
// "applications" folders under XDG_DATA_HOME and XDG_DATA_DIRS).

#include <QString>
#include <QStringList>

namespace mirel::host {

class DesktopEntryNames {
public:
    // The folders searched, in order of precedence (the environment's when empty).
    explicit DesktopEntryNames(QStringList applicationDirs = {});

    // The Name of the entry whose desktop id is `identity`, else of the first entry whose Exec
    // runs `binary` (a base name); empty when there is none. Names are plain text.
    QString nameFor(const QString &identity, const QString &binary) const;

    static QStringList environmentDirs();

private:
    QStringList m_dirs;
};

} // namespace mirel::host

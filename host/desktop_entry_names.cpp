/*
 * Finds an application's display name by reading desktop entry files from disk on each call; only
 * the list of folders is kept between calls. A lookup first tries the file named after the
 * identity in each folder, then scans the folders' entries for one whose Exec runs the given
 * binary. Both passes follow the folder order, so a user's own entry wins over a system one with
 * the environment's list.
 */
#include "host/desktop_entry_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace mirel::host {

namespace {

struct Entry {
    QString name;
    QString exec;
};

// The [Desktop Entry] group's unlocalised Name and Exec.
Entry readEntry(const QString &path)
{
    Entry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Reading stops at the group after [Desktop Entry]: later groups, such as desktop actions,
        // can have a Name and Exec of their own.
        if (line.startsWith(QLatin1Char('['))) {
            if (inGroup)
                break;
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        // Splits at the first "=" only, so "Exec=env A=1 foo" keeps "env A=1 foo" as its value. A
        // localised key such as "Name[de]" does not match below.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (key == QLatin1String("Name") && entry.name.isEmpty())
            entry.name = line.mid(eq + 1).trimmed();
        else if (key == QLatin1String("Exec") && entry.exec.isEmpty())
            entry.exec = line.mid(eq + 1).trimmed();
    }
    return entry;
}

// The base name of the program an Exec line runs, past "env" and its assignments.
QString execProgram(const QString &exec)
{
    const QStringList words = QProcess::splitCommand(exec);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        // For "env A=1 /usr/bin/foo %U", "env" and "A=1" are passed over and "foo" is returned.
        // Without a leading env, the first word decides.
        if (i == 0 && QFileInfo(word).fileName() == QLatin1String("env"))
            continue;
        if (i > 0 && QFileInfo(words[0]).fileName() == QLatin1String("env") && word.contains(QLatin1Char('=')))
            continue;
        return QFileInfo(word).fileName();
    }
    return {};
}

} // namespace

DesktopEntryNames::DesktopEntryNames(QStringList applicationDirs)
    : m_dirs(applicationDirs.isEmpty() ? environmentDirs() : std::move(applicationDirs))
{
}

QStringList DesktopEntryNames::environmentDirs()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList dirs{home + QStringLiteral("/applications")};
    for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << dir + QStringLiteral("/applications");
    return dirs;
}

QString DesktopEntryNames::nameFor(const QString &identity, const QString &binary) const
{
    // The identity becomes part of a path, so one with a slash is not looked up and cannot name a
    // file outside the folders.
    if (!identity.isEmpty() && !identity.contains(QLatin1Char('/'))) {
        for (const QString &dir : m_dirs) {
            const QString path = dir + QLatin1Char('/') + identity + QStringLiteral(".desktop");
            if (QFileInfo::exists(path)) {
                const Entry entry = readEntry(path);
                // An entry without a Name does not end the search; a later folder or the binary
                // may still give one.
                if (!entry.name.isEmpty())
                    return entry.name;
            }
        }
    }
    // An entry without Exec yields an empty program name, which would otherwise match an empty
    // binary.
    if (binary.isEmpty())
        return {};
    for (const QString &dir : m_dirs) {
        const QStringList files = QDir(dir).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            const Entry entry = readEntry(dir + QLatin1Char('/') + file);
            if (!entry.name.isEmpty() && execProgram(entry.exec) == binary)
                return entry.name;
        }
    }
    return {};
}

} // namespace mirel::host

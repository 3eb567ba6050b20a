// The desktop entry that makes Mirel the handler of mirelapp: and mirel: links: the file in the
// tree and the one the install rules write pass desktop-file-validate, and
// scripts/register-links.sh registers the build's program for this user. The program carries the
// same icon.
#include "host/app_icon.h"

#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray output;
};

Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return {-1, p.readAll()};
    return {p.exitCode(), p.readAll()};
}

QString execLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    return {};
}

// Errors and warnings fail; hints (two main categories) do not.
void checkValid(const QString &path)
{
    const Run validate = run(QStringLiteral("desktop-file-validate"), {path});
    QVERIFY2(validate.exitCode == 0, validate.output.constData());
    QVERIFY2(!validate.output.contains("error:") && !validate.output.contains("warning:"), validate.output.constData());
}

} // namespace

class DesktopEntryTest : public QObject {
    Q_OBJECT
private slots:
    void entryInTheTreeIsValid()
    {
        const QString path = qEnvironmentVariable("MIREL_DESKTOP_ENTRY");
        checkValid(path);
        QCOMPARE(execLine(path), QStringLiteral("Mirel %u"));
    }

    // The "desktop" install component under a prefix chosen at install time.
    void installedEntryNamesTheInstalledProgram()
    {
        QTemporaryDir prefix;
        const Run install = run(qEnvironmentVariable("MIREL_CMAKE"),
                                {"--install", qEnvironmentVariable("MIREL_BUILD_ROOT"), "--prefix", prefix.path(),
                                 "--component", "desktop"});
        QVERIFY2(install.exitCode == 0, install.output.constData());
        const QString entry = prefix.filePath("share/applications/mirel.desktop");
        checkValid(entry);
        QCOMPARE(execLine(entry), prefix.filePath("bin/Mirel") + " %u");
        QVERIFY(QFile::exists(prefix.filePath("share/icons/hicolor/scalable/apps/mirel.svg")));
    }

    void registerLinksForTheBuild()
    {
        QTemporaryDir home;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP",
                                 "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DISPLAY"})
            env.remove(name);
        env.insert("MIREL_BUILD_DIR", qEnvironmentVariable("MIREL_BUILD_ROOT"));

        const Run registered = run(qEnvironmentVariable("MIREL_REGISTER_SCRIPT"), {}, env);
        QVERIFY2(registered.exitCode == 0, registered.output.constData());

        const QString entry = home.filePath(".local/share/applications/mirel-dev.desktop");
        checkValid(entry);
        QCOMPARE(execLine(entry), QFileInfo(qEnvironmentVariable("MIREL_BINARY")).canonicalFilePath() + " %u");
        QVERIFY(QFile::exists(home.filePath(".local/share/icons/hicolor/scalable/apps/mirel.svg")));
        QFile cache(home.filePath(".local/share/applications/mimeinfo.cache"));
        QVERIFY(cache.open(QIODevice::ReadOnly));
        const QByteArray mimeCache = cache.readAll();
        QVERIFY2(mimeCache.contains("x-scheme-handler/mirelapp=mirel-dev.desktop;"), mimeCache.constData());

        for (const QString scheme : {"mirelapp", "mirel"}) {
            const Run query = run(QStringLiteral("xdg-mime"), {"query", "default", "x-scheme-handler/" + scheme}, env);
            QCOMPARE(query.output.trimmed(), QByteArray("mirel-dev.desktop"));
        }
    }

    // The icon is built into the program and draws: the dark square left of the "M".
    void programCarriesTheIcon()
    {
        const QImage image = mirel::host::applicationIcon().pixmap(64, 64).toImage();
        QCOMPARE(image.size(), QSize(64, 64));
        QCOMPARE(image.pixelColor(6, 32), QColor(0x15, 0x27, 0x2D));
    }
};

QTEST_MAIN(DesktopEntryTest)
#include "test_desktop_entry.moc"

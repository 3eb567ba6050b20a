// Every picture, icon and font that the views and the logic ask for by name is one the app has.
//
// The sources of app/ and host/ are read as text: each string literal outside comments that names
// an asset is resolved the way the app resolves it (a resource path, an icon of the kit in any of
// its forms, a glyph code point, a font family through the kit's alias table). Names built from
// tables are taken from the tables themselves. The test prints every name it looked at, with
// where it was found and what it resolved to.

#include "presentation/onboarding/onboarding_option_data.h"
#include "presentation/spaces/space_more_sheet.h"
#include "presentation/today/today_details.h"
#include "presentation/today/today_rules.h"
#include "presentation/ui_kit/icons.h"
#include "presentation/ui_kit/kit_fonts.h"
#include "presentation/ui_kit/widget_rules.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QtTest>

using namespace mirel;

namespace {

// One string literal of a source file.
struct Literal {
    QString text;
    int line = 0;
    QString before; // the text of its line before it
    QString after;  // the text of its line after it
};

// The string literals of C++, QML or JavaScript source, comments left out. Escapes are kept as
// written (no asset name has one); C++ raw strings and JavaScript template strings count too.
QList<Literal> literalsOf(const QString &src)
{
    QList<Literal> out;
    int line = 1;
    qsizetype lineStart = 0;
    const qsizetype n = src.size();
    auto restOfLine = [&](qsizetype from) {
        const qsizetype end = src.indexOf(u'\n', from);
        return src.mid(from, (end < 0 ? n : end) - from);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = src[i];
        if (c == u'\n') {
            ++line;
            lineStart = i + 1;
        } else if (c == u'/' && i + 1 < n && src[i + 1] == u'/') {
            while (i < n && src[i] != u'\n')
                ++i;
            --i;
        } else if (c == u'/' && i + 1 < n && src[i + 1] == u'*') {
            const qsizetype end = src.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            line += int(src.mid(i, stop - i).count(u'\n'));
            if (const qsizetype nl = src.lastIndexOf(u'\n', stop - 1); nl >= i)
                lineStart = nl + 1;
            i = stop - 1;
        } else if (c == u'R' && i + 2 < n && src[i + 1] == u'"'
                   && (i == 0 || !(src[i - 1].isLetterOrNumber() || src[i - 1] == u'_'))) {
            const qsizetype open = src.indexOf(u'(', i + 2);
            if (open < 0)
                break;
            const QString close = u')' + src.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = src.indexOf(close, open);
            const qsizetype stop = end < 0 ? n : end + close.size();
            out.append({src.mid(open + 1, (end < 0 ? n : end) - open - 1), line, src.mid(lineStart, i - lineStart),
                        restOfLine(stop)});
            line += int(src.mid(i, stop - i).count(u'\n'));
            if (const qsizetype nl = src.lastIndexOf(u'\n', stop - 1); nl >= i)
                lineStart = nl + 1;
            i = stop - 1;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            qsizetype j = i + 1;
            while (j < n && src[j] != c && (c == u'`' || src[j] != u'\n')) {
                if (src[j] == u'\\')
                    ++j;
                ++j;
            }
            const qsizetype stop = qMin(j + 1, n);
            if (c != u'\'' || j - i > 2) // a C++ character is no name
                out.append({src.mid(i + 1, j - i - 1), line, src.mid(lineStart, i - lineStart), restOfLine(stop)});
            line += int(src.mid(i, stop - i).count(u'\n'));
            i = stop - 1;
        }
    }
    return out;
}

// Names that look like file names but are no asset of the app, each with why.
const QHash<QString, QString> &notAssets()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("profile.jpg"), QStringLiteral("the file name a picture is uploaded under")},
        {QStringLiteral("icon_url"), QStringLiteral("a key of the service's JSON")},
        // A momentum card's symbols as the service sends them, drawn through momentumIconAsset
        // (see the tables below).
        {QStringLiteral("warning"), QStringLiteral("a momentum symbol")},
        {QStringLiteral("trending_down"), QStringLiteral("a momentum symbol")},
        {QStringLiteral("trending_flat"), QStringLiteral("a momentum symbol")},
        {QStringLiteral("trending_up"), QStringLiteral("a momentum symbol")},
        {QStringLiteral("rocket_launch"), QStringLiteral("a momentum symbol")},
    };
    return names;
}

// What one asset name resolves to; empty when it resolves to nothing.
QString resolveFile(const QString &name)
{
    if (name.startsWith(QLatin1String("qrc:/")) || name.startsWith(QLatin1String(":/"))) {
        const QString path = name.startsWith(u'q') ? name.mid(3) : name;
        return QFile::exists(path) ? path : QString();
    }
    if (name.startsWith(QLatin1String("assets/")) && !name.startsWith(QLatin1String("assets/images/"))) {
        const QString path = QStringLiteral(":/Mirel/") + name;
        return QFile::exists(path) ? path : QString();
    }
    const QUrl url = iconResourceUrl(name);
    return url.isEmpty() ? QString() : url.toString();
}

QString resolveGlyph(const QString &text)
{
    const QString icon = materialIconName(text.mid(2).toUInt(nullptr, 16));
    return icon.isEmpty() ? QString() : iconResourceUrl(icon).toString();
}

// The family actually drawn for a family a view names; empty when neither the kit's table nor the
// machine's fonts have it.
QString resolveFont(const QString &family)
{
    const QStringList installed = QFontDatabase::families();
    for (const auto &alias : ui_kit::fontAliases)
        if (family == QLatin1String(alias.name.data(), qsizetype(alias.name.size()))) {
            const QString drawn = QString::fromLatin1(alias.family.data(), qsizetype(alias.family.size()));
            return installed.contains(drawn) ? drawn : QString();
        }
    return installed.contains(family) ? family : QString();
}

const QRegularExpression kFileName(QStringLiteral(
    R"(^((qrc:|:)/[Mm]irel/[A-Za-z0-9_./-]*[^/]|assets/[A-Za-z0-9_./-]*[^/]|[A-Za-z0-9_.-]+\.(svg|webp|png|jpe?g|gif|wav|ttf|otf))$)"),
    QRegularExpression::CaseInsensitiveOption);
const QRegularExpression kGlyph(QStringLiteral("^0[xX][0-9A-Fa-f]{4,5}$"));
const QRegularExpression kBareName(QStringLiteral("^[a-z][a-z0-9_-]*$"));
// Names of the kit's icon families, wherever they are written.
const QRegularExpression kIconFamily(QStringLiteral("^(ic|icon|md|onboarding_icon|pill)_"));
// A literal handed straight to something that takes an icon: a QML binding or JavaScript key named
// name/icon/asset/svg, or in C++ an initializer, assignment or call of such a name.
const QRegularExpression kQmlIconBinding(
    QStringLiteral(R"((^|[\s{,;])(name|\w*[Ii]con|\w*[Aa]sset|\w*[Ii]conPath|\w*[Ii]conName|svg)\s*:[^:]*$)"));
const QRegularExpression kCppIconSink(QStringLiteral(
    R"((\w*[Ii]con|svg|\w*[Aa]sset)\s*(\{|\(|=(?!=))\s*(QStringLiteral\s*\(|QLatin1String\s*\(|u8?)?\s*$)"));
// A literal compared with something is a value, not a name to draw.
const QRegularExpression kCompared(QStringLiteral(R"((===?|!==?)\s*(QLatin1String\s*\(|u)?\s*$)"));
const QRegularExpression kComparedAfter(QStringLiteral(R"(^\s*\)?\s*(===?|!==?))"));
const QRegularExpression kFontBinding(
    QStringLiteral(R"(((family|fontFamily)\s*[:=(,]|TextStyles\.font\(|kitFont\()\s*(QStringLiteral\s*\()?\s*$)"));

} // namespace

class AssetNamesTest : public QObject {
    Q_OBJECT

    struct Reference {
        QString where;
        QString kind;
        QString name;
        QString resolved;
    };
    QList<Reference> m_seen;

    void see(const QString &where, const QString &kind, const QString &name, const QString &resolved)
    {
        m_seen.append({where, kind, name, resolved});
    }

    QStringList missing() const
    {
        QStringList out;
        for (const auto &r : m_seen)
            if (r.resolved.isEmpty())
                out << r.where + QStringLiteral(": ") + r.kind + QStringLiteral(" \"") + r.name + u'"';
        return out;
    }

    void printSeen(const QString &title) const
    {
        qInfo().noquote() << title << "(" << m_seen.size() << "names )";
        for (const auto &r : m_seen)
            qInfo().noquote() << "  " << r.where << r.kind << r.name << "->"
                              << (r.resolved.isEmpty() ? QStringLiteral("MISSING") : r.resolved);
    }

private slots:
    void init() { m_seen.clear(); }

    // The literal names of the QML and C++ sources.
    void sourcesNameOnlyAssetsTheAppHas()
    {
        const QDir root(QStringLiteral(MIREL_TEST_DATA_DIR "/.."));
        int files = 0;
        for (const QString folder : {QStringLiteral("app"), QStringLiteral("host")}) {
            QDirIterator it(root.filePath(folder), {QStringLiteral("*.qml"), QStringLiteral("*.js"), QStringLiteral("*.h"),
                                                    QStringLiteral("*.cpp")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                ++files;
                const bool qml = path.endsWith(QLatin1String(".qml")) || path.endsWith(QLatin1String(".js"));
                const QString rel = root.relativeFilePath(path);
                for (const Literal &lit : literalsOf(QString::fromUtf8(file.readAll()))) {
                    const QString where = rel + u':' + QString::number(lit.line);
                    if (notAssets().contains(lit.text))
                        continue;
                    if (kFileName.match(lit.text).hasMatch()) {
                        see(where, QStringLiteral("file"), lit.text, resolveFile(lit.text));
                    } else if (qml && kGlyph.match(lit.text).hasMatch()) {
                        see(where, QStringLiteral("glyph"), lit.text, resolveGlyph(lit.text));
                    } else if (kBareName.match(lit.text).hasMatch()) {
                        const bool compared = kCompared.match(lit.before).hasMatch()
                            || kComparedAfter.match(lit.after).hasMatch();
                        const bool sink = qml ? kQmlIconBinding.match(lit.before).hasMatch()
                                              : kCppIconSink.match(lit.before).hasMatch();
                        if (kIconFamily.match(lit.text).hasMatch() || (sink && !compared))
                            see(where, QStringLiteral("icon"), lit.text, resolveFile(lit.text));
                    }
                    if (kFontBinding.match(lit.before).hasMatch() && !lit.text.isEmpty())
                        see(where, QStringLiteral("font"), lit.text, resolveFont(lit.text));
                }
            }
        }
        printSeen(QStringLiteral("Asset names in %1 source files").arg(files));
        QVERIFY2(files > 100, "the sources were not found");
        QVERIFY2(missing().isEmpty(), qPrintable(missing().join(u'\n')));
    }

    // Names the views take from tables of the logic.
    void tablesNameOnlyAssetsTheAppHas()
    {
        for (const MaterialGlyph &g : materialGlyphs())
            see(QStringLiteral("glyph table"), QStringLiteral("icon"), QString::fromLatin1(g.icon),
                resolveFile(QString::fromLatin1(g.icon)));
        for (const OnBoardingOptions &o : OnboardingOptionData::defaultPreferences())
            see(QStringLiteral("onboarding banners"), QStringLiteral("icon"), o.icon, resolveFile(o.icon));
        for (const auto platform : {MeetingPlatform::googleMeet, MeetingPlatform::zoom, MeetingPlatform::teams})
            for (const bool compact : {false, true}) {
                const QString icon = ui::platformIcon(platform, compact).asset;
                see(QStringLiteral("platform icons"), QStringLiteral("icon"), icon, resolveFile(icon));
            }
        for (const QString symbol : {QStringLiteral("warning"), QStringLiteral("trending_down"),
                                     QStringLiteral("trending_flat"), QStringLiteral("trending_up"),
                                     QStringLiteral("rocket_launch"), QString()}) {
            const QString icon = momentumIconAsset(symbol);
            see(QStringLiteral("momentum icons"), QStringLiteral("icon"), icon, resolveFile(icon));
        }
        for (const auto type : {TodayItemType::red_flag, TodayItemType::action, TodayItemType::decision,
                                TodayItemType::time_sensitive, TodayItemType::insight, TodayItemType::theme}) {
            const QString icon = typePill(type).icon;
            see(QStringLiteral("today type pills"), QStringLiteral("icon"), icon, resolveFile(icon));
        }
        for (const auto level : {TodayItemConfidence::high, TodayItemConfidence::medium, TodayItemConfidence::low}) {
            const QString icon = confidenceStyle(level).icon;
            see(QStringLiteral("today confidence pills"), QStringLiteral("icon"), icon, resolveFile(icon));
        }
        for (const MoreItem &item : spaceMoreItems())
            see(QStringLiteral("space menu"), QStringLiteral("icon"), item.icon, resolveFile(item.icon));
        for (const auto &alias : ui_kit::fontAliases) {
            const QString name = QString::fromLatin1(alias.name.data(), qsizetype(alias.name.size()));
            see(QStringLiteral("kit fonts"), QStringLiteral("font"), name, resolveFont(name));
        }
        printSeen(QStringLiteral("Asset names from tables"));
        QVERIFY2(missing().isEmpty(), qPrintable(missing().join(u'\n')));
    }

    // The reader itself: names in comments are not asked for; names in every kind of literal are.
    void readerFindsLiteralsOutsideComments()
    {
        const QString src = QStringLiteral(
            "// \"ic_commented\"\n"
            "/* \"ic_block\"\n \"ic_block2\" */ x = \"ic_one\";\n"
            "auto r = R\"(ic_raw)\"; char c = 'x';\n"
            "name: ok ? 'ic_two' : `ic_three`\n"
            "url = \"https://example.com//x\"; y = \"ic_four\"\n");
        QStringList texts;
        QList<int> lines;
        for (const Literal &l : literalsOf(src)) {
            texts << l.text;
            lines << l.line;
        }
        QCOMPARE(texts, (QStringList{"ic_one", "ic_raw", "ic_two", "ic_three", "https://example.com//x", "ic_four"}));
        QCOMPARE(lines, (QList<int>{3, 4, 5, 5, 6, 6}));
    }

    void resolverTellsMissingNamesApart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("bare icon") << "ic_check" << true;
        QTest::newRow("asset path, webp") << "assets/images/icon_search.webp" << true;
        QTest::newRow("svg file name") << "mirel_circle.svg" << true;
        QTest::newRow("hyphen for underscore") << "mirel-circle.svg" << false;
        QTest::newRow("unknown icon") << "check_circle_broken_white" << false;
        QTest::newRow("resource") << "qrc:/Mirel/assets/sound.wav" << true;
        QTest::newRow("desktop asset") << ":/Mirel/assets/desktop/tray_icon.png" << true;
        QTest::newRow("the host's") << ":/mirel/icons/mirel.svg" << true;
        QTest::newRow("missing resource") << "qrc:/Mirel/assets/none.png" << false;
    }
    void resolverTellsMissingNamesApart()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QCOMPARE(!resolveFile(name).isEmpty(), found);
    }
};

QTEST_MAIN(AssetNamesTest)
#include "test_asset_names.moc"

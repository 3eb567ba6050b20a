// The kit's icons: the glyph table and the asset names screens write resolve to built-in SVGs
// that draw; tints recolour every drawn pixel and nothing else; a drawn icon holds its pixels and
// not what drew them; the provider refuses names that try to leave the icon folder; SvgIcon shows
// icons in a real view without a QML warning.
#include "engine/engine.h"
#include "presentation/ui_kit/icons.h"
#include "support/heap_in_use.h"

#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace mirel;

Q_DECLARE_METATYPE(QColor)

namespace {

// Any pixel with alpha above zero counts, so a faint antialiased edge weighs as much as a solid
// one. A null image has no rows to walk and gives 0, which makes a failed drawing fail the "more
// than 4" checks below.
int opaquePixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

// Gives null when the engine has no provider under this id, or when the one it has is of another
// kind. providerPerEngine() relies on that null to tell that nothing was installed.
QQuickImageProvider *providerOf(QQmlEngine &engine)
{
    return dynamic_cast<QQuickImageProvider *>(engine.imageProvider(kIconProviderId));
}

// Calls the provider directly, so the id reaches it exactly as written in the test, percent signs
// included. The engine must already have been through installIconProvider(), because the provider
// is dereferenced unchecked.
QImage request(QQmlEngine &engine, const QString &id, QSize requested = {24, 24})
{
    QSize size;
    return providerOf(engine)->requestImage(id, &size, requested);
}

} // namespace

// QtTest pairs each slot with the one of the same name ending in _data and runs it once per row
// added there. providerPerEngine() has no rows and runs once.
class TestIcons : public QObject {
    Q_OBJECT
private slots:
    void glyphTable_data();
    void glyphTable();
    void assetNames_data();
    void assetNames();
    void hostileNames_data();
    void hostileNames();
    void tint_data();
    void tint();
    void sizes_data();
    void sizes();
    void providerPerEngine();
    void renderedIconsHoldOnlyTheirPixels_data();
    void renderedIconsHoldOnlyTheirPixels();
    void svgIconInView_data();
    void svgIconInView();
};

void TestIcons::glyphTable_data()
{
    QTest::addColumn<uint>("codePoint");
    // The glyphs the views draw from the icon font.
    const std::array<uint, 7> required{0xE093, 0xE402, 0xE15F, 0xE238, 0xE163, 0xF01DC, 0xE16A};
    // These rows are written out by hand because a walk over the table alone could not notice an
    // entry that was deleted from it. A code point in both lists is simply tested twice, under two
    // row names.
    for (uint cp : required)
        QTest::addRow("required 0x%X", cp) << cp;
    for (const auto &g : materialGlyphs())
        QTest::addRow("0x%X %s", uint(g.codePoint), g.meaning) << uint(g.codePoint);
}

void TestIcons::glyphTable()
{
    QFETCH(uint, codePoint);
    const QString name = materialIconName(codePoint);
    QVERIFY2(!name.isEmpty(), "code point missing from the table");
    // Base 16 without padding gives lower-case digits, so 0xE093 is written as "0xe093". The
    // upper-case form has its own row in assetNames_data().
    const QString written = QStringLiteral("0x%1").arg(codePoint, 0, 16);
    QCOMPARE(iconNameForAsset(written), name);
    // The URL starts with "qrc:/". Dropping its first three characters leaves ":/...", the form in
    // which QFile opens a built-in resource.
    QVERIFY(QFile::exists(iconResourceUrl(written).toString().mid(3)));
    const QImage image = renderIcon(written, {24, 24});
    QCOMPARE(image.size(), QSize(24, 24));
    // The image has 576 pixels. The bar is low so that thin glyphs pass, yet an SVG that loads and
    // draws nothing still fails.
    QVERIFY(opaquePixels(image) > 4);
}

void TestIcons::assetNames_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("icon");
    // Forms and extensions.
    QTest::newRow("webp path") << "assets/images/icon_search.webp" << "icon_search";
    QTest::newRow("png path") << "assets/images/icon_close.png" << "icon_close";
    QTest::newRow("svg path") << "assets/images/ic_calendar.svg" << "ic_calendar";
    // The extension a screen writes does not choose the file: this row and the one before it
    // differ only in extension and must give the same icon.
    QTest::newRow("webp and svg share a file") << "assets/images/ic_calendar.webp" << "ic_calendar";
    QTest::newRow("bare name") << "ic_check" << "ic_check";
    QTest::newRow("bare name with extension") << "ic_check.svg" << "ic_check";
    QTest::newRow("upper-case code point") << "0XE093" << "md_arrow_back";
    // Every asset the screens name.
    const char *assets[] = {
        "icon_search.webp", "ic_mirel_big.svg", "trash-01.svg", "icon_google_meet.webp",
        "icon_attachments.webp", "ic_wave.webp", "ic_upload.svg", "ic_microphone.svg",
        "users-02.svg", "tag.svg", "pen-tool-02.svg", "lightbulb.svg", "icon_zoom.webp",
        "icon_space_delete.webp", "icon_check_selected.webp", "icon_check.webp",
        "ic_paste_link.svg", "ic_edit.webp", "ic_calendar.webp", "flag.svg",
        "file-question-02.svg", "check_heart.svg", "check_done.svg", "chat_icon.svg",
        "alarm_clock.svg", "add_spaces_logo.webp", "wifi-off.svg", "share-06.svg", "outlook.webp",
        "no_agenda_set_icon.webp", "icon_space_edit.webp", "icon_pin.webp", "icon_close.png",
        "icon_arrow_up_black.webp", "ic_whatsapp.svg", "ic_slack.svg", "ic_record_plus.svg",
        "ic_microsoft.png", "ic_message_chat_circle.svg", "ic_jira.svg", "ic_google.png",
        "ic_ballon.webp", "file-07.svg", "copy-01.png", "chat_bg_logo.svg",
        "ai_chat_send_icon.svg"};
    for (const char *a : assets) {
        const QString written = QStringLiteral("assets/images/") + QLatin1String(a);
        // The expected icon is the text before the first dot, so "trash-01.svg" expects
        // "trash-01". A listed asset with another dot in its name would get a wrong expectation
        // here.
        QTest::newRow(a) << written << QString(QLatin1String(a)).section(u'.', 0, 0);
    }
    // Every icon the screens name for svgIcon.
    const char *svgIcons[] = {
        "ic_gmeet_small", "ic_zoom_small", "icon_microsoft_teams", "ic_voice_note_small",
        "ic_check", "ic_circle_green", "ic_circle_purple", "ic_square_amber", "ic_delete",
        "ic_paste_link", "ic_stop_chat", "ic_close", "ic_arrow_down", "ic_attach_file",
        "ic_attach_svg", "ic_back", "ic_chats", "ic_check_blue", "ic_check_placeholder_circle",
        "ic_dot", "ic_dropping", "ic_edit_svg", "ic_more_svg", "ic_plus_square", "ic_rising",
        "ic_risk", "ic_spaces", "ic_stable", "ic_surge", "ic_you", "icon_chats_history_spaces",
        "icon_top_notifications"};
    // Bare names must come back unchanged, so the same string is both the input and the expected
    // icon.
    for (const char *n : svgIcons)
        QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(n);
}

void TestIcons::assetNames()
{
    QFETCH(QString, written);
    QFETCH(QString, icon);
    QCOMPARE(iconNameForAsset(written), icon);
    const QUrl url = iconResourceUrl(written);
    QCOMPARE(url, QUrl(QStringLiteral("qrc:/Mirel/assets/images/%1.svg").arg(icon)));
    // url.path() has no scheme and begins with a slash, so a leading colon turns it into a
    // resource path QFile can look up.
    QVERIFY(QFile::exists(u':' + url.path()));
    QVERIFY(iconNames().contains(icon));
    QVERIFY(opaquePixels(renderIcon(written, {32, 32})) > 4);
}

// The ids are in the form the provider receives, so some are still percent-encoded. Every row must
// give a null image, whether its icon name or its colour is at fault.
void TestIcons::hostileNames_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("parent") << "../x";
    QTest::newRow("encoded parent") << "%2e%2e/x";
    // Once decoded this is "../images/ic_check", which leads back to an icon that exists. It has
    // to be refused for its form, since a test for a missing file would let it through.
    QTest::newRow("encoded parent to a real icon") << "%2E%2E%2Fimages%2Fic_check";
    QTest::newRow("parent inside the asset prefix") << "assets/images/../images/ic_check.svg";
    QTest::newRow("folder") << "images/ic_check";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("encoded absolute") << "%2Fetc%2Fpasswd";
    QTest::newRow("resource path") << ":/Mirel/assets/images/ic_check.svg";
    QTest::newRow("qrc url") << "qrc:/Mirel/assets/images/ic_check.svg";
    QTest::newRow("file url") << "file:///etc/passwd";
    QTest::newRow("backslash") << "..\\ic_check";
    // %00 decodes to a NUL inside the name. Code that treated the name as a C string would stop
    // there and see the good name "ic_check".
    QTest::newRow("nul") << "ic_check%00.svg";
    QTest::newRow("other extension") << "ic_check.qml";
    QTest::newRow("double extension") << "ic_check.svg.png";
    QTest::newRow("unknown") << "no_such_icon";
    QTest::newRow("unknown code point") << "0xE000";
    QTest::newRow("empty") << "";
    // From here on the icon is a real one and only the colour is wrong. The whole request must
    // fail; falling back to the untinted icon would not give the null image the test wants. %23 is
    // an encoded "#".
    QTest::newRow("good name, bad colour word") << "ic_check?color=red";
    QTest::newRow("good name, short colour") << "ic_check?color=%2312345";
    QTest::newRow("good name, not hex") << "ic_check?color=%23GGHHII";
    // QColor itself reads nine hex digits, as three per channel, and also reads names such as
    // "red". These rows therefore pin a stricter rule than QColor's own parser.
    QTest::newRow("good name, nine digits") << "ic_check?color=%23FF0000FF0";
    QTest::newRow("good name, empty colour") << "ic_check?color=";
}

void TestIcons::hostileNames()
{
    QFETCH(QString, id);
    QQmlEngine engine;
    installIconProvider(engine);
    QVERIFY(request(engine, id).isNull());
    // The helpers below take a plain name, so they are given the decoded text: "%2e%2e/x" becomes
    // "../x".
    const QString name = QUrl::fromPercentEncoding(id.toUtf8());
    // Rows with a query test the colour and carry a good icon name, so only the other rows say
    // anything about how the helpers treat names.
    if (!name.contains(u'?')) {
        QVERIFY(iconNameForAsset(name).isEmpty());
        QVERIFY(iconResourceUrl(name).isEmpty());
    }
}

void TestIcons::tint_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("tint");
    QTest::newRow("line icon, opaque") << "ic_paste_link" << QColor(0xFF, 0x1F, 0x1F);
    QTest::newRow("two-colour icon, opaque") << "icon_check_selected" << QColor(0x14, 0xCA, 0x6F);
    // With a tint alpha of 0x80, a fully covered pixel must come out at 255 * 128 / 255 = 128.
    QTest::newRow("platform tile, half alpha") << "ic_zoom_small" << QColor(0x6F, 0x5B, 0xF0, 0x80);
    QTest::newRow("glyph, white") << "0xE093" << QColor(Qt::white);
}

void TestIcons::tint()
{
    QFETCH(QString, icon);
    QFETCH(QColor, tint);
    QQmlEngine engine;
    installIconProvider(engine);
    // Both images are turned into ARGB32, which is not premultiplied, so the colour channels can
    // be compared with the tint directly, whatever the pixel's alpha.
    const QImage plain = renderIcon(icon, {48, 48}).convertToFormat(QImage::Format_ARGB32);
    const QImage tinted = request(engine, iconProviderUrl(icon, tint).toString().section(u'/', 3), {48, 48})
                              .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(tinted.size(), plain.size());
    int full = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb p = plain.pixel(x, y);
            const QRgb t = tinted.pixel(x, y);
            // Coverage is kept (scaled by the tint's alpha); transparent stays transparent.
            QVERIFY2(qAbs(qAlpha(t) - qAlpha(p) * tint.alpha() / 255) <= 1,
                     qPrintable(QStringLiteral("alpha at %1,%2").arg(x).arg(y)));
            // A pixel with no alpha has no colour to compare, and the division below would be by
            // zero.
            if (qAlpha(t) == 0)
                continue;
            // Colour is the tint's; faint edge pixels lose precision when unpremultiplied.
            const int slack = 255 / qAlpha(t) + 1;
            QVERIFY2(qAbs(qRed(t) - tint.red()) <= slack && qAbs(qGreen(t) - tint.green()) <= slack
                         && qAbs(qBlue(t) - tint.blue()) <= slack,
                     qPrintable(QStringLiteral("colour at %1,%2: %3").arg(x).arg(y).arg(t, 8, 16)));
            full += qAlpha(p) == 255;
        }
    }
    // Faint pixels prove little under that slack, so the icon must also have had solid pixels,
    // where the colour check is tight. This also stops a blank drawing from passing.
    QVERIFY(full > 10);
}

void TestIcons::sizes_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    // A default QSize is invalid (-1 by -1) and asks for the icon's own size.
    QTest::newRow("natural") << "ic_check" << QSize() << QSize(12, 8);
    // A zero side means it was not given and is worked out from the other one and the icon's
    // proportions.
    QTest::newRow("width only keeps the ratio") << "ic_back" << QSize(19, 0) << QSize(19, 32);
    QTest::newRow("height only keeps the ratio") << "ic_gmeet_small" << QSize(0, 33) << QSize(27, 33);
    QTest::newRow("both as asked") << "ic_zoom_small" << QSize(14, 16) << QSize(14, 16);
    // Each side is held to 1024. At four bytes a pixel, the size asked for would need about 40 GB.
    QTest::newRow("huge is bounded") << "ic_check" << QSize(100000, 100000) << QSize(1024, 1024);
}

void TestIcons::sizes()
{
    QFETCH(QString, icon);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    QQmlEngine engine;
    installIconProvider(engine);
    QSize size;
    const QImage image = providerOf(engine)->requestImage(icon, &size, requested);
    QCOMPARE(image.size(), expected);
    // The size handed back through the pointer must agree with the image, since Qt Quick uses it
    // for an item that sets no size of its own.
    QCOMPARE(size, expected);
}

void TestIcons::providerPerEngine()
{
    QQmlEngine a;
    QQmlEngine b;
    installIconProvider(a);
    auto *first = providerOf(a);
    installIconProvider(a);
    // A second install on the same engine must leave the first provider in place, not swap in a
    // new one.
    QCOMPARE(providerOf(a), first);
    QVERIFY(!providerOf(b));
    installIconProvider(b);
    QVERIFY(providerOf(b) && providerOf(b) != first);
}

void TestIcons::svgIconInView_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<QColor>("seen");
    QTest::newRow("bare name, tinted") << "ic_paste_link" << QColor(0xFF, 0x1F, 0x1F) << QColor(0xFF, 0x1F, 0x1F);
    // A fully transparent tint stands for no tint, so the colour looked for is the icon's own
    // green.
    QTest::newRow("asset path, own colours") << "assets/images/ic_circle_green.webp" << QColor(Qt::transparent)
                                             << QColor(0x14, 0xCA, 0x6F);
    QTest::newRow("code point, tinted") << "0xF01DC" << QColor(0x6F, 0x5B, 0xF0) << QColor(0x6F, 0x5B, 0xF0);
}

void TestIcons::svgIconInView()
{
    QFETCH(QString, name);
    QFETCH(QColor, tint);
    QFETCH(QColor, seen);
    // Declaration order matters: the view is destroyed first, while the QML engine it was built on
    // still exists.
    engine::EntryTable entries;
    engine::Engine engine(QStringLiteral("icons"), QStringLiteral("none"), entries);
    // The provider has to be there before attachRoot(), because creating the root item can already
    // start the icon's request.
    installIconProvider(*engine.qmlEngine());
    QQuickView view(engine.qmlEngine(), nullptr);
    view.setColor(Qt::white);
    engine.setView(&view);
    QVERIFY(engine.attachRoot(QUrl(QStringLiteral("qrc:/Mirel/qml/ui_kit/SvgIcon.qml")),
                              {{"name", name}, {"size", 40}, {"color", tint}}));
    view.show();
    auto *root = qobject_cast<QQuickItem *>(view.rootObject());
    QVERIFY(root);
    QCOMPARE(root->width(), 40.0);
    QTRY_COMPARE(root->property("status").toInt(), 1 /* Image.Ready */);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage frame = view.grabWindow().convertToFormat(QImage::Format_RGB32);
    int matching = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            matching += QColor(frame.pixel(x, y)) == QColor(seen.rgb());
    QVERIFY2(matching > 10, qPrintable(QString::number(matching)));
    QVERIFY2(engine.qmlWarnings().isEmpty(), qPrintable(engine.qmlWarnings().value(0).toString()));
}

// A view keeps every icon it shows for as long as the icon is shown (and Qt's image cache a while
// longer): an icon must hold its pixels and not what drew them.
void TestIcons::renderedIconsHoldOnlyTheirPixels_data()
{
    QTest::addColumn<QColor>("tint");
    // An invalid colour is passed on as the tint and leaves the icon in its own colours.
    QTest::newRow("as drawn") << QColor();
    QTest::newRow("tinted") << QColor(QStringLiteral("#FF3B30"));
}

void TestIcons::renderedIconsHoldOnlyTheirPixels()
{
    QFETCH(QColor, tint);
    const QStringList names = iconNames();
    QVERIFY(names.size() >= 20);
    // A first drawing of each loads what later drawings share (the SVG module, Qt's caches).
    for (const QString &name : names)
        (void)renderIcon(name, {24, 24}, tint);
    QList<QImage> kept;
    // Measured after the warm-up loop, so memory that is loaded once and then shared is not
    // charged to the icons.
    const qint64 before = test::heapInUse();
    qint64 pixels = 0;
    for (const QString &name : names) {
        // Keeping every image alive until the second measurement makes anything an image drags
        // along show up as growth.
        kept << renderIcon(name, {24, 24}, tint);
        pixels += kept.last().sizeInBytes();
    }
    const qint64 held = test::heapInUse() - before;
    // Each image's pixels and its header, and the list; far less than a drawing engine per icon.
    QVERIFY2(held < pixels + 512 * names.size(),
             qPrintable(QStringLiteral("%1 icons hold %2 bytes, %3 of them pixels")
                            .arg(names.size()).arg(held).arg(pixels)));
}

QTEST_MAIN(TestIcons)
#include "test_icons.moc"

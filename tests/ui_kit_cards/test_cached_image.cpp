// Network pictures through the disk cache, against the loopback fake service: shown twice with
// one download, shared by engines through the folder, fetched again after emptyCache, and the
// fallback for a failed download, bytes that are no picture, and empty or non-http addresses.
#include "tools/fake_service/demo_routes.h"
#include "tools/fake_service/fake_service.h"
#include "presentation/ui_kit/circular_image.h"
#include "presentation/ui_kit/image_cache.h"
#include "support/kit_harness.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using test::KitEngine;

namespace {

using test::findItem;

const QByteArray kImage = "CircularCachedImage { size: 40; fallback: Component { Rectangle { objectName: 'fallbackBox'; width: 10; height: 10 } } }";

enum class Shown { loading, picture, fallback };

Shown shownBy(QQuickItem *image)
{
    const bool picture = findItem(image, "circularImagePicture")->isVisible();
    const bool spinner = findItem(image, "circularImageSpinner")->isVisible();
    const bool fallback = findItem(image, "fallbackBox") != nullptr;
    if (picture + spinner + fallback != 1)
        return Shown(-1);
    return picture ? Shown::picture : spinner ? Shown::loading : Shown::fallback;
}

// An engine whose image cache is over `dir`.
void useCache(KitEngine &kit, const QString &dir)
{
    kit.engine().objects().put(std::make_unique<ImageCache>(dir, [] { return QDateTime::currentDateTime(); }));
}

} // namespace

class CachedImageTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_service = std::make_unique<fake::FakeService>();
        QVERIFY(m_service->start());
        fake::Answer picture = fake::Answer::json(fake::demoPicture());
        picture.contentType = "image/png";
        m_service->on("GET", "/pic.png", picture);
        m_service->on("GET", "/missing.png", fake::Answer::failure(404));
        m_service->on("GET", "/text", fake::Answer::json(R"({"not":"a picture"})"));
        m_dir = std::make_unique<QTemporaryDir>();
        m_cacheDir = m_dir->filePath("cache/images");
    }

    void oneDownloadForTwoShowings()
    {
        KitEngine kit(QStringLiteral("cachedA"));
        useCache(kit, m_cacheDir);
        const QString url = address("/pic.png");

        // Two at once share the download; one made later reads the disk.
        QQuickItem *first = kit.create(kImage, {{"imageUrl", url}});
        QQuickItem *second = kit.create(kImage, {{"imageUrl", url}});
        QVERIFY2(first && second, qPrintable(kit.warnings()));
        QCOMPARE(shownBy(first), Shown::loading);
        QTRY_COMPARE(shownBy(first), Shown::picture);
        QTRY_COMPARE(shownBy(second), Shown::picture);
        delete first;
        delete second;
        QQuickItem *third = kit.create(kImage, {{"imageUrl", url}});
        QTRY_COMPARE(shownBy(third), Shown::picture);
        QCOMPARE(m_service->requestsTo("/pic.png").size(), 1);

        // The folder and its files are the owner's only.
        const auto dirPermissions = QFileInfo(m_cacheDir).permissions();
        QCOMPARE(dirPermissions & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());
        const QFileInfoList files = QDir(m_cacheDir).entryInfoList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // Another engine over the same folder shows it without a download.
        KitEngine other(QStringLiteral("cachedB"));
        useCache(other, m_cacheDir);
        QQuickItem *elsewhere = other.create(kImage, {{"imageUrl", url}});
        QTRY_COMPARE(shownBy(elsewhere), Shown::picture);
        QCOMPARE(m_service->requestsTo("/pic.png").size(), 1);

        // Emptied, the next showing downloads again.
        ImageCache::of(other.engine()).emptyCache();
        QVERIFY(QDir(m_cacheDir).entryInfoList(QDir::Files).isEmpty());
        QQuickItem *again = kit.create(kImage, {{"imageUrl", url}});
        QTRY_COMPARE(shownBy(again), Shown::picture);
        QCOMPARE(m_service->requestsTo("/pic.png").size(), 2);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void fallback_data()
    {
        QTest::addColumn<QString>("url"); // "{base}" is the fake service's address
        QTest::addColumn<QString>("requested"); // the path asked for, empty when nothing is asked
        QTest::newRow("not found") << "{base}/missing.png" << "/missing.png";
        QTest::newRow("not a picture") << "{base}/text" << "/text";
        QTest::newRow("empty address") << "" << "";
        QTest::newRow("file address") << "file:///etc/hostname" << "";
        QTest::newRow("no host") << "http:///pic.png" << "";
    }
    void fallback()
    {
        QFETCH(QString, url);
        QFETCH(QString, requested);
        KitEngine kit(QStringLiteral("fallback"));
        useCache(kit, m_cacheDir);
        QQuickItem *image = kit.create(kImage, {{"imageUrl", url.replace("{base}", m_service->baseUrl().toString())}});
        QVERIFY2(image, qPrintable(kit.warnings()));
        QTRY_COMPARE(shownBy(image), Shown::fallback);
        QCOMPARE(m_service->requests().size(), requested.isEmpty() ? 0 : 1);
        QVERIFY(QDir(m_cacheDir).entryInfoList(QDir::Files).isEmpty());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    // The demo service's user points at a picture it serves without a token.
    void demoUserPicture()
    {
        fake::FakeService demo;
        QVERIFY(demo.start());
        fake::installDemoRoutes(demo);
        KitEngine kit(QStringLiteral("demoPicture"));
        useCache(kit, m_cacheDir);
        QQuickItem *image = kit.create(kImage, {{"imageUrl", demo.baseUrl().toString() + fake::kDemoPicturePath}});
        QTRY_COMPARE(shownBy(image), Shown::picture);
    }

    // A picture just chosen on this machine shows at once, without the cache or the network;
    // `cover` fills the circle with a picture smaller than it, without it the picture keeps its
    // size in the middle. A local file that is no picture gives the fallback.
    void localPicture_data()
    {
        QTest::addColumn<bool>("cover");
        QTest::newRow("cover") << true;
        QTest::newRow("natural size") << false;
    }
    void localPicture()
    {
        QFETCH(bool, cover);
        QImage small(20, 20, QImage::Format_ARGB32);
        small.fill(Qt::red);
        const QString file = m_dir->filePath("small.png");
        QVERIFY(small.save(file));
        KitEngine kit(QStringLiteral("local"));
        useCache(kit, m_cacheDir);
        QQuickItem *image = kit.create(
            "CircularCachedImage { size: 140; fallback: Component { Rectangle { objectName: 'fallbackBox'; width: 10; height: 10 } } }",
            {{"localFile", QUrl::fromLocalFile(file).toString()}, {"cover", cover}});
        QVERIFY2(image, qPrintable(kit.warnings()));
        QCOMPARE(shownBy(image), Shown::picture); // at once
        QVERIFY(m_service->requests().isEmpty());

        auto *picture = qobject_cast<CircularImage *>(findItem(image, "circularImagePicture"));
        QVERIFY(picture);
        QImage drawn(140, 140, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        picture->paint(&painter);
        painter.end();
        QCOMPARE(drawn.pixelColor(70, 70), QColor(Qt::red));
        QCOMPARE(qAlpha(drawn.pixel(4, 70)) > 0, cover); // the circle's left edge
        QCOMPARE(qAlpha(drawn.pixel(2, 2)), 0);            // outside the circle

        QFile junk(m_dir->filePath("junk.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("not a picture") > 0);
        junk.close();
        image->setProperty("localFile", QUrl::fromLocalFile(junk.fileName()).toString());
        QTRY_COMPARE(shownBy(image), Shown::fallback);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

private:
    QString address(const QString &path) const { return m_service->baseUrl().toString() + path; }
    std::unique_ptr<fake::FakeService> m_service;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_cacheDir;
};

QTEST_MAIN(CachedImageTest)
#include "test_cached_image.moc"

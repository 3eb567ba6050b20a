// The response file cache: the day rule, the entry limit, owner-only files, survival across
// instances.
#include "ground/cache/app_cache_manager.h"
#include "support/manual_clock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace mirel;
using namespace std::chrono_literals;

// Exercises AppCacheManager in a temporary folder with a clock moved by hand, so a day passes
// without waiting. Entries are put, aged by advancing the clock and looked up again, with get()
// counting as a use. Folder and clock are declared before the cache, so they outlive it.
class AppCacheTest : public QObject {
    Q_OBJECT
private slots:
    void dayRuleCountsFromLastUse()
    {
        QTemporaryDir dir;
        test::ManualClock clock;
        AppCacheManager cache(dir.filePath("ApiResponsesCache"), clock);
        QVERIFY(cache.put("k", "v"));
        clock.advance(23h);
        QCOMPARE(cache.get("k").value(), QByteArray("v")); // use renews it
        clock.advance(23h);
        // This is 46 hours after the put but 23 after the last get, so the entry survives just
        // because age counts from use.
        QVERIFY(cache.get("k").has_value());
        clock.advance(24h + 1s);
        QVERIFY(!cache.get("k").has_value());
    }

    void keepsAtMostHundredDroppingLeastRecentlyUsed()
    {
        QTemporaryDir dir;
        test::ManualClock clock;
        AppCacheManager cache(dir.filePath("ApiResponsesCache"), clock);
        // The one-second steps give the entries distinct times, which makes 0 the oldest until the
        // get below renews it.
        for (int i = 0; i < 100; ++i) {
            QVERIFY(cache.put(QString::number(i), "x"));
            clock.advance(1s);
        }
        QVERIFY(cache.get("0").has_value()); // 0 is now the most recent
        QVERIFY(cache.put("new", "y"));
        // The 101st entry pushes one out: with 0 renewed, the oldest is 1.
        QCOMPARE(cache.size(), 100);
        QVERIFY(cache.contains("0"));
        QVERIFY(!cache.contains("1"));
    }

    void ownerOnlyAndPersistent()
    {
        QTemporaryDir dir;
        test::ManualClock clock;
        const QString path = dir.filePath("ApiResponsesCache");
        {
            // This instance ends with the block, so what `again` finds later must come from disk.
            AppCacheManager cache(path, clock);
            QVERIFY(cache.put("https://h/a?x=1", "body"));
        }
        const auto files = QDir(path).entryInfoList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QFileInfo &f : files)
            QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup), QFile::Permissions());
        AppCacheManager again(path, clock);
        QCOMPARE(again.get("https://h/a?x=1").value(), QByteArray("body"));
        again.emptyCache();
        QVERIFY(!again.get("https://h/a?x=1").has_value());
        // Emptying removes the body files but leaves the index in place.
        QCOMPARE(QDir(path).entryList(QDir::Files), QStringList{"index.json"});
    }
};

QTEST_GUILESS_MAIN(AppCacheTest)
#include "test_app_cache.moc"

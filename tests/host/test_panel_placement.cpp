// Where the tray popover, the recording pill and the meeting panel open, as tables of screens,
// items, stored positions and the docked column.
#include "host/panel_placement.h"
#include "host/pill_position_store.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <QtTest>

using namespace mirel::host;

// Passes made-up rectangles and points to the placement functions and compares the corner they
// return, so no window or real screen is involved. The metatype declarations let optional values
// travel through the test tables, where an empty optional means that the place is unknown. Each
// slot ending in _data fills the table for the slot of the same name, which runs once per row. The
// last pair instead writes a settings file through PillPositionStore, edits it directly and reads
// it back.
Q_DECLARE_METATYPE(std::optional<QRect>)
Q_DECLARE_METATYPE(std::optional<QPoint>)
Q_DECLARE_METATYPE(std::optional<QPointF>)

class TestPanelPlacement : public QObject {
    Q_OBJECT

private slots:
    void popover_data()
    {
        QTest::addColumn<std::optional<QRect>>("item");
        QTest::addColumn<std::optional<QPoint>>("pointer");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1920, 1080);
        const QRect avail(0, 28, 1920, 1052);
        const QSize panel(340, 480);
        using R = std::optional<QRect>;
        using P = std::optional<QPoint>;
        // The item ends at x = 1500 + 24 = 1524 and y = 2 + 24 = 26, so the panel starts 340 left
        // of the one and 4 below the other.
        QTest::newRow("right edges line up, 4 below")
            << R(QRect(1500, 2, 24, 24)) << P() << screen << avail << panel << QPoint(1524 - 340, 30);
        // Lining up the right edges would give x = 1580 and touch the screen's edge; the 8 margin
        // pulls it back to 1572.
        QTest::newRow("near the right edge: 8 inside")
            << R(QRect(1900, 2, 20, 24)) << P() << screen << avail << panel << QPoint(1920 - 340 - 8, 30);
        // The right margin asks for 300 - 340 - 8 = -48, so the two limits conflict and the left
        // one wins.
        QTest::newRow("wider than the screen: left edge 8")
            << R(QRect(100, 2, 20, 24)) << P() << QRect(0, 0, 300, 600) << QRect(0, 0, 300, 600) << panel
            << QPoint(8, 30);
        QTest::newRow("near the left: never left of 8")
            << R(QRect(0, 2, 20, 24)) << P() << screen << avail << panel << QPoint(8, 30);
        QTest::newRow("second screen on the right")
            << R(QRect(3000, 2, 24, 24)) << P() << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1280, 1024) << panel
            << QPoint(3024 - 340, 30);
        // Below the item the panel would start at 1078 and run off the screen's bottom at 1080, so
        // it goes above, to y = 566.
        QTest::newRow("bottom tray: above the item")
            << R(QRect(1500, 1050, 24, 24)) << P() << screen << avail << panel << QPoint(1184, 1050 - 4 - 480);
        // The pointer acts as an item without size. The result y = 14 lies above the available
        // area's top at 28, so the panel is not pushed down into that area.
        QTest::newRow("no icon place: the pointer")
            << R() << P(QPoint(1700, 10)) << screen << avail << panel << QPoint(1700 - 340, 14);
        // The optional holds a value here, but an empty rectangle; having a value is not enough to
        // use the item.
        QTest::newRow("invalid icon place: the pointer")
            << R(QRect()) << P(QPoint(1700, 10)) << screen << avail << panel << QPoint(1360, 14);
        QTest::newRow("neither: top right of the available area")
            << R() << P() << screen << avail << panel << QPoint(1920 - 340 - 8, 28 + 4);
    }
    void popover()
    {
        QFETCH(std::optional<QRect>, item);
        QFETCH(std::optional<QPoint>, pointer);
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QSize, panel);
        QFETCH(QPoint, expected);
        QCOMPARE(popoverTopLeft({item, pointer, screen, available, panel}), expected);
    }

    void pill_data()
    {
        QTest::addColumn<std::optional<QPointF>>("stored");
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<bool>("hasPrimary");
        QTest::addColumn<QPoint>("expected");
        const QRect mac(0, 0, 1440, 875);
        using S = std::optional<QPointF>;
        // From the area's far edges: x = 1440 - 24 - 440 = 976 and y = 875 - 120 - 64 = 691.
        QTest::newRow("fallback: 24 in, 120 up") << S() << QList<QRect>{mac} << true << QPoint(976, 691);
        // Stored fractions are rounded to the nearest pixel, not cut off: 200.6 becomes 201.
        QTest::newRow("stored on a screen") << S(QPointF(300.4, 200.6)) << QList<QRect>{mac} << true << QPoint(300, 201);
        // The pill would span x from 1400 to 1840 on an area that ends at 1440; a partial overlap
        // is enough to keep the stored place.
        QTest::newRow("stored partly on a screen") << S(QPointF(1400, 850)) << QList<QRect>{mac} << true << QPoint(1400, 850);
        QTest::newRow("stored off every screen") << S(QPointF(3000, 200)) << QList<QRect>{mac} << true << QPoint(976, 691);
        QTest::newRow("stored on a second screen") << S(QPointF(1500, 100)) << QList<QRect>{mac, QRect(1440, 0, 1280, 1024)}
                                                   << true << QPoint(1500, 100);
        QTest::newRow("not a number") << S(QPointF(qQNaN(), 10)) << QList<QRect>{mac} << true << QPoint(976, 691);
        QTest::newRow("no screen") << S() << QList<QRect>{} << false << QPoint(100, 100);
        // Without a screen there is nothing to check the stored place against, so the fixed point
        // is used instead.
        QTest::newRow("stored, no screen") << S(QPointF(10, 10)) << QList<QRect>{} << false << QPoint(100, 100);
    }
    void pill()
    {
        QFETCH(std::optional<QPointF>, stored);
        QFETCH(QList<QRect>, areas);
        QFETCH(bool, hasPrimary);
        QFETCH(QPoint, expected);
        PillPlacementInput input{stored, areas, hasPrimary ? std::optional<QRect>(areas.value(0)) : std::nullopt, QSize(440, 64)};
        QCOMPARE(pillTopLeft(input), expected);
    }

    // The panels that open by themselves keep clear of the docked main window's column: the pill
    // 24 left of it, the meeting panel 16 left of it, never left of the available area.
    void besideTheColumn_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("column");
        QTest::addColumn<QPoint>("pill");
        QTest::addColumn<QPoint>("meetingPanel");
        const QRect hd(0, 0, 1920, 1080);
        QTest::newRow("no column: the area's right edge")
            << hd << QRect() << QPoint(1920 - 24 - 440, 1080 - 120 - 64) << QPoint(1920 - 16 - 380, 16);
        QTest::newRow("column at the right edge")
            << hd << QRect(1440, 0, 480, 1080) << QPoint(1440 - 24 - 440, 896) << QPoint(1440 - 16 - 380, 16);
        QTest::newRow("framed column under a top panel")
            << QRect(0, 28, 1920, 1052) << QRect(1438, 28, 482, 1052) << QPoint(1438 - 24 - 440, 28 + 1052 - 120 - 64)
            << QPoint(1438 - 16 - 380, 44);
        // The column starts at x = 3360, outside this area that ends at 1920, so it must not shift
        // the panels.
        QTest::newRow("column on another screen: the area's edge")
            << hd << QRect(3360, 0, 480, 1080) << QPoint(1920 - 24 - 440, 896) << QPoint(1920 - 16 - 380, 16);
        // Beside the column the pill would be at 320 - 24 - 440 = -144 and the meeting panel at
        // -76; both stop at 0, even though they then cover the column.
        QTest::newRow("too narrow for both: inside the area's left edge")
            << QRect(0, 0, 800, 600) << QRect(320, 0, 480, 600) << QPoint(0, 600 - 120 - 64) << QPoint(0, 16);
    }
    void besideTheColumn()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, column);
        QFETCH(QPoint, pill);
        QFETCH(QPoint, meetingPanel);
        PillPlacementInput input{std::nullopt, {available}, available, QSize(440, 64), column};
        QCOMPARE(pillTopLeft(input), pill);
        QCOMPARE(meetingPanelTopLeft(available, column, QSize(380, 157)), meetingPanel);
        // The narrow row is left out because its panels have to overlap: 800 is less than 480 +
        // 440 + 24 = 944. With no column the rectangle is null and intersects nothing.
        if (available.width() >= column.width() + 440 + 24) {
            QVERIFY(!QRect(pill, QSize(440, 64)).intersects(column));
            QVERIFY(!QRect(meetingPanel, QSize(380, 220)).intersects(column));
        }
    }

    // The pill's place survives a restart in its own owner-only file; anything but two numbers
    // reads as no stored place.
    void storedPosition_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two numbers") << "976.5" << "691" << true;
        QTest::newRow("one key missing") << "976" << QString() << false;
        QTest::newRow("not a number") << "left" << "691" << false;
        // Qt parses "inf" as a valid double, so a successful conversion alone does not make a
        // usable coordinate.
        QTest::newRow("infinite") << "inf" << "691" << false;
    }
    void storedPosition()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(bool, valid);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Mirel/host.ini"));
        PillPositionStore(path).write(QPointF(1, 2));
        // Masks out the owner's bits and requires that neither the group nor others can read or
        // write the file.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        {
            // QSettings writes its changes to disk when it is destroyed at the end of this block,
            // before the file is read again.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(PillPositionStore::kOriginX, x);
            if (y.isNull())
                settings.remove(PillPositionStore::kOriginY);
            else
                settings.setValue(PillPositionStore::kOriginY, y);
        }
        // A new store object has only the file to go by, as after a restart.
        const auto read = PillPositionStore(path).read();
        QCOMPARE(read.has_value(), valid);
        if (valid)
            QCOMPARE(*read, QPointF(976.5, 691));
        QVERIFY(!PillPositionStore(dir.filePath(QStringLiteral("none.ini"))).read());
    }
};

QTEST_GUILESS_MAIN(TestPanelPlacement)
#include "test_panel_placement.moc"

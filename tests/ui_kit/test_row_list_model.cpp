// The rows model under a view: new rows become removals, moves, inserts and data changes, never
// a reset; a ListView scrolled down keeps its place and the delegates of untouched rows.
#include "presentation/ui_kit/row_list_model.h"
#include "support/kit_harness.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using namespace mirel;
using namespace mirel::test;

namespace {

// Rows from "a b c" or "a b:x c" (a key, with an optional content after the colon).
QVariantList rowsOf(const QString &spec)
{
    QVariantList rows;
    // Skipping empty parts makes an empty spec give no rows at all, not one row with an empty key.
    for (const QString &word : spec.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = word.section(u':', 0, 0);
        // "b:x" gives id "b" and title "bx", while plain "b" has the title "b". Adding content
        // therefore changes a row but keeps its identity, which is what the change rows in
        // diff_data() need.
        rows << QVariantMap{{"id", key}, {"title", key + word.section(u':', 1)}};
    }
    return rows;
}

// The end is not included: numbered(0, 40) makes ids 0 to 39.
QVariantList numbered(int from, int to, const QString &suffix = {})
{
    QVariantList rows;
    for (int i = from; i < to; ++i)
        rows << QVariantMap{{"id", QString::number(i)}, {"title", QStringLiteral("Meeting %1%2").arg(i).arg(suffix)}};
    return rows;
}

// What the model told its views, as text.
struct Changes {
    QStringList seen;
    // The lambdas hold a pointer to this object and stay connected as long as the model lives, so
    // it must not be copied, or destroyed while the model can still change.
    Changes(RowListModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { seen << "reset"; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex &, int a, int b) { seen << QStringLiteral("insert %1-%2").arg(a).arg(b); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex &, int a, int b) { seen << QStringLiteral("remove %1-%2").arg(a).arg(b); });
        // The target is given in row numbers from before the move: "move 2 to 0" puts row 2 in
        // front of row 0. Only the first moved row is noted.
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, [this](const QModelIndex &, int a, int, const QModelIndex &, int to) {
            seen << QStringLiteral("move %1 to %2").arg(a).arg(to);
        });
        // Only the top row of the changed range is noted.
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &a, const QModelIndex &) { seen << QStringLiteral("change %1").arg(a.row()); });
    }
};

} // namespace

// diff() checks the exact signals the model sends, and viewKeepsItsPlace() checks what a real
// ListView makes of them.
class RowListModelTest : public QObject {
    Q_OBJECT
private slots:
    void diff_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("same rows again") << "a b c" << "a b c" << QStringList{};
        QTest::newRow("a page appended") << "a b" << "a b c d e" << QStringList{"insert 2-4"};
        QTest::newRow("first rows") << "" << "a b" << QStringList{"insert 0-1"};
        QTest::newRow("one removed") << "a b c d" << "a c d" << QStringList{"remove 1-1"};
        QTest::newRow("a run removed") << "a b c d e" << "a e" << QStringList{"remove 1-3"};
        QTest::newRow("all removed") << "a b" << "" << QStringList{"remove 0-1"};
        QTest::newRow("one selected") << "a b c" << "a b:selected c" << QStringList{"change 1"};
        QTest::newRow("moved up") << "a b c" << "c a b" << QStringList{"move 2 to 0"};
        QTest::newRow("inserted between") << "a c" << "a b c" << QStringList{"insert 1-1"};
        // With no key in common, the old rows go before the new ones come, so the model is empty
        // in between.
        QTest::newRow("replaced") << "a b" << "c d" << QStringList{"remove 0-1", "insert 0-1"};
        // Each step counts rows as the one before left them: removing b gives a c d, moving row 2
        // to 0 gives d a c, row 0 then takes its new title, and x goes in at 2 for d a x c.
        QTest::newRow("mixed") << "a b c d" << "d:new a x c" << QStringList{"remove 1-1", "move 2 to 0", "change 0", "insert 2-2"};
        // Equal keys are matched one for one: two of the three a's are the old rows, and the third
        // is inserted after them at 2.
        QTest::newRow("same keys twice") << "a a b" << "a a a b" << QStringList{"insert 2-2"};
    }
    void diff()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, changes);
        RowListModel model;
        model.setRows(rowsOf(before));
        // Attached after the first setRows(), so the filling of the model is not recorded.
        Changes told(model);
        QSignalSpy counted(&model, &RowListModel::countChanged);
        model.setRows(rowsOf(after));
        QCOMPARE(told.seen, changes);
        QCOMPARE(model.rows(), rowsOf(after));
        for (int i = 0; i < model.count(); ++i)
            QCOMPARE(model.data(model.index(i), model.roleNames().key("modelData")), rowsOf(after).at(i));
        // One signal per setRows() that ends with another number of rows, however many steps it
        // took. "replaced" goes from 2 rows through 0 back to 2 and must send none.
        QCOMPARE(counted.size(), rowsOf(before).size() == rowsOf(after).size() ? 0 : 1);
    }

    // A ListView scrolled down: a page appended, a row removed below, a row selected and the same
    // rows again leave the first visible row, the content position and the delegates of the
    // untouched rows as they were.
    void viewKeepsItsPlace()
    {
        KitEngine kit(QStringLiteral("rows"), QSize(400, 600));
        RowListModel model;
        model.setRows(numbered(0, 40));
        QQuickItem *list = kit.create(
            "ListView { anchors.fill: parent; property QtObject rows; model: rows\n"
            "  delegate: Text { required property var modelData; required property int index\n"
            "    width: ListView.view.width; height: 50; text: modelData.title } }",
            {{"rows", QVariantMap()}});
        QVERIFY2(list, qPrintable(kit.warnings()));
        list->setProperty("rows", QVariant::fromValue<QObject *>(&model));
        QTRY_COMPARE(list->property("count").toInt(), 40);
        // At 50 pixels a row, 1000 puts row 20 at the top, and the 600-pixel view shows rows 20 to
        // 31.
        list->setProperty("contentY", 1000.0);
        QTRY_COMPARE(list->property("contentY").toDouble(), 1000.0);
        const auto delegateAt = [list](int i) {
            QQuickItem *item = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
            return item;
        };
        const auto firstVisible = [list] {
            int i = -1;
            // The point is in content coordinates, one pixel below the top edge so that it lies
            // clearly inside a row and not on the border of two.
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, i), Q_ARG(qreal, 10),
                                      Q_ARG(qreal, list->property("contentY").toDouble() + 1));
            return i;
        };
        QCOMPARE(firstVisible(), 20);
        // Row 21 is on screen and never edited, so its delegate must be the very same object at
        // the end. A reset would have built a new one.
        QQuickItem *shown = delegateAt(21);
        QVERIFY(shown);

        QVariantList rows = numbered(0, 60); // page 3 arrives
        model.setRows(rows);
        // Row 35 lies outside the visible 20 to 31, and rows above it keep their numbers, so index
        // 22 is still meeting 22 below.
        rows.removeAt(35); // a row below the view is deleted
        model.setRows(rows);
        QVariantMap selected = rows.at(22).toMap(); // a row on screen is selected
        // The id stays the same, so the model should report a change to the row and not a removal
        // and an insert.
        selected["title"] = QStringLiteral("Meeting 22 (selected)");
        rows[22] = selected;
        model.setRows(rows);
        model.setRows(rows); // the same rows again
        // Gives the view time for any delayed layout, so a late jump would show in the checks
        // below.
        QTest::qWait(50);

        // 60 rows less the one removed.
        QCOMPARE(list->property("count").toInt(), 59);
        QCOMPARE(list->property("contentY").toDouble(), 1000.0);
        QCOMPARE(firstVisible(), 20);
        QCOMPARE(delegateAt(21), shown);
        // The edited row must show its new title, which proves that the view was told and did not
        // merely stay still.
        QCOMPARE(delegateAt(22)->property("text").toString(), QStringLiteral("Meeting 22 (selected)"));
        QCOMPARE(kit.warnings(), QString());
    }
};

QTEST_MAIN(RowListModelTest)
#include "test_row_list_model.moc"

// The pages' loading skeletons and loaders, drawn in a real engine offscreen: each animates while
// it shows in a shown window and stands still while its window is hidden (the main window closed
// to the tray during a recording) or while it is hidden itself.
#include "support/kit_harness.h"

#include <QQuickView>
#include <QtTest>

using namespace mirel;
using test::KitEngine;

namespace {

// What an animation of these views moves: each item's opacity and scale, and the shimmer's band
// (`phase`) or the loader's lit dot (`lit`) where an item has them.
QVariantList moving(QQuickItem *item)
{
    QVariantList values{item->opacity(), item->scale(), item->property("phase"), item->property("lit")};
    for (QQuickItem *child : item->childItems())
        values += moving(child);
    return values;
}

} // namespace

class PageSkeletonsTest : public QObject {
    Q_OBJECT
private slots:
    void skeletonsRunOnlyWhileShown_data()
    {
        QTest::addColumn<QByteArray>("component");
        QTest::newRow("meeting card") << QByteArray("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                                    "MeetingCardShimmer { width: 360 }");
        QTest::newRow("meeting list") << QByteArray("import \"qrc:/Mirel/qml/pages/meetings\"\n"
                                                    "MeetingListShimmerLoading { width: 400; rowCount: 2 }");
        QTest::newRow("space card") << QByteArray("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                                  "SpacesCardShimmer { width: 360 }");
        QTest::newRow("space list") << QByteArray("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                                  "SpacesListShimmerLoading { width: 400; rowCount: 2 }");
        QTest::newRow("calendar sync") << QByteArray("import \"qrc:/Mirel/qml/pages/profile\"\n"
                                                     "SyncCalendarShimmer { width: 400 }");
        QTest::newRow("insights") << QByteArray("import \"qrc:/Mirel/qml/pages/meeting_insights\"\n"
                                                "MeetingInsightsShimmerLoading { width: 400; height: 700 }");
        QTest::newRow("transcript") << QByteArray("import \"qrc:/Mirel/qml/pages/recording\"\n"
                                                  "VoiceNoteTranscriptPage { width: 400; height: 800 }");
        QTest::newRow("file upload dots") << QByteArray("import \"qrc:/Mirel/qml/pages/spaces\"\n"
                                                        "HexagonDotsLoader {}");
        QTest::newRow("voice setup pulse") << QByteArray("import \"qrc:/Mirel/qml/pages/profile\"\n"
                                                         "RecordVoiceImage { status: \"recording\" }");
    }
    void skeletonsRunOnlyWhileShown()
    {
        QFETCH(QByteArray, component);
        KitEngine kit(QStringLiteral("skeletons"));
        QQuickItem *root = kit.create(component);
        QVERIFY2(root, qPrintable(kit.warnings()));
        QVERIFY(QTest::qWaitForWindowExposed(kit.view()));
        const auto moves = [&] {
            const QVariantList before = moving(root);
            QTest::qWait(150);
            return moving(root) != before;
        };
        QVERIFY(moves());
        kit.view()->hide();
        QTRY_VERIFY(!moves());
        kit.view()->show();
        QTRY_VERIFY(moves());
        root->setVisible(false);
        QTRY_VERIFY(!moves());
        root->setVisible(true);
        QTRY_VERIFY(moves());
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(PageSkeletonsTest)
#include "test_page_skeletons.moc"

// Screen view models on BaseState: lifecycle hooks from a hand-driven source, route callbacks
// through the router for the page they stand in, nothing after destruction; pages kept alive by
// the kit's page view; the loader line's fixed height.
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/navigator_observer.h"
#include "presentation/ui_kit/base_state.h"
#include "support/kit_harness.h"

#include <QQuickView>
#include <QtTest>

using namespace mirel;
using test::KitEngine;
using S = AppLifecycleState;

// Drives screens by hand and reads back what they were told. A Screen is given a lifecycle source
// and, optionally, a route observer and a page id; the test then changes the source's state or
// moves the router, and the overridden hooks write into a Heard. The other cases load kit
// components in a KitEngine and check which pages live on and how high a line is. The list type is
// declared to the meta-type system so that it can be a test column, and this has to stand outside
// any namespace.
Q_DECLARE_METATYPE(QList<mirel::AppLifecycleState>)

namespace {

// What a screen heard, kept outside it so that it can be read after the screen is gone.
struct Heard {
    int resumed = 0;
    int killed = 0;
    QStringList routes;
};

// Records each hook and does nothing else, so a missing, doubled or misordered callback shows
// directly in the Heard.
class Screen final : public BaseState {
public:
    Screen(AppLifecycleSource &source, std::shared_ptr<RouteObserver> routes, std::optional<quint64> page, Heard &heard)
        : BaseState(source, std::move(routes), page), m_heard(heard)
    {
    }
    void onAppResumedFromBackground() override { ++m_heard.resumed; }
    void onAppKilled() override { ++m_heard.killed; }
    void didPush() override { m_heard.routes << "push"; }
    void didPop() override { m_heard.routes << "pop"; }
    void didPushNext() override { m_heard.routes << "pushNext"; }
    void didPopNext() override { m_heard.routes << "popNext"; }

private:
    // Only a reference, so the Heard must outlive the screen; the tests declare it first.
    Heard &m_heard;
};

using test::findItem;

// Takes the task by value, so the coroutine's own frame keeps it until it finishes. The caller can
// go on to pop the page without waiting for the push's result.
QCoro::Task<> discard(QCoro::Task<QVariant> task) { co_await std::move(task); }

} // namespace

class BaseStateTest : public QObject {
    Q_OBJECT
private slots:
    void lifecycle_data()
    {
        QTest::addColumn<QList<S>>("states");
        QTest::addColumn<int>("resumed");
        QTest::addColumn<int>("killed");
        // Six states but one return: passing through hidden and inactive on the way back does not
        // count, only reaching resumed does.
        QTest::newRow("back from the background") << QList<S>{S::inactive, S::hidden, S::paused, S::hidden, S::inactive, S::resumed} << 1 << 0;
        // The first return comes from inactive alone, so a screen need not have been paused to be
        // told.
        QTest::newRow("two returns") << QList<S>{S::inactive, S::resumed, S::paused, S::resumed} << 2 << 0;
        QTest::newRow("pausing alone") << QList<S>{S::inactive, S::hidden, S::paused} << 0 << 0;
        // Expects 0 although resumed is set twice, because the app had not left that state before.
        QTest::newRow("resumed while active") << QList<S>{S::resumed, S::resumed} << 0 << 0;
        QTest::newRow("quit") << QList<S>{S::inactive, S::detached} << 0 << 1;
    }
    void lifecycle()
    {
        QFETCH(QList<S>, states);
        QFETCH(int, resumed);
        QFETCH(int, killed);
        ManualAppLifecycleSource source;
        Heard heard;
        Screen screen(source, nullptr, std::nullopt, heard);
        // With neither an observer nor a page there is nothing to subscribe to, and the lifecycle
        // hooks must work all the same.
        QVERIFY(!screen.subscribedToRoutes());
        for (S state : states)
            source.set(state);
        QCOMPARE(heard.resumed, resumed);
        QCOMPARE(heard.killed, killed);
    }

    void routesThroughTheRouter()
    {
        NavigatorKey key;
        AppRouter router(key, [] { return std::optional<QString>("dana@demo.mirel.example"); });
        auto observer = std::make_shared<RouteObserver>();
        // Hands the router the same observer the screens below subscribe to; with another one they
        // would hear nothing.
        router.setObserverBuilder([observer] { return std::vector<std::shared_ptr<NavigatorObserver>>{observer}; });
        router.attachView();
        router.go(QStringLiteral("/meetings"));
        // Read after go(), when the meetings page is on top of the stack.
        const quint64 meetingsPage = router.stack().last().id;

        ManualAppLifecycleSource source;
        Heard onPage, inSheet, gone;
        Screen screen(source, observer, meetingsPage, onPage);
        Screen sheetScreen(source, observer, std::nullopt, inSheet);
        auto destroyed = std::make_unique<Screen>(source, observer, meetingsPage, gone);
        // Destroyed before anything happens, so an entry left in the source or the observer would
        // be called on a dead object in the steps below.
        destroyed.reset();

        discard(router.push(QStringLiteral("/search")));
        QVERIFY(router.pop());
        source.set(S::paused);
        source.set(S::resumed);

        // The comparison is exact: no "push" is reported, since the page already stood there when
        // the screen subscribed.
        QCOMPARE(onPage.routes, QStringList({"pushNext", "popNext"}));
        QCOMPARE(onPage.resumed, 1);
        // Without a page id the screen gets no route callbacks, but it still hears the lifecycle.
        QVERIFY(inSheet.routes.isEmpty());
        QCOMPARE(inSheet.resumed, 1);
        QVERIFY(gone.routes.isEmpty());
        QCOMPARE(gone.resumed, 0);
    }

    // A page whose view model asks to be kept stays when scrolled far away; the others go.
    void keptPagesStay()
    {
        KitEngine kit(QStringLiteral("pages"));
        QQuickItem *view = kit.create(
            "KitPageView {\n"
            "  width: 300; height: 200\n"
            "  pages: [kept, plain, plain, plain]\n"
            "  property Component kept: Component { Item { objectName: 'keptPage'; property bool keepAlive: true } }\n"
            "  property Component plain: Component { Item { objectName: 'plainPage' } }\n"
            "}");
        QVERIFY2(view, qPrintable(kit.warnings()));
        const auto pageAt = [view](int index) {
            QVariant page;
            QMetaObject::invokeMethod(view, "pageAt", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, index));
            // A QPointer turns null when its page is deleted, which is how the checks below see a
            // page go.
            return QPointer<QObject>(page.value<QObject *>());
        };
        QPointer<QObject> kept = pageAt(0);
        QPointer<QObject> second = pageAt(1);
        QVERIFY(kept && second);
        // Pages are built only near the current one, so the last does not exist yet.
        QVERIFY(!pageAt(3));
        QCOMPARE(kept->objectName(), QStringLiteral("keptPage"));

        // The `false` makes the jump immediate, so the next line can expect 3 × 300 = 900 without
        // waiting.
        QMetaObject::invokeMethod(view, "setCurrentIndex", Q_ARG(QVariant, 3), Q_ARG(QVariant, false));
        QCOMPARE(view->property("contentX").toReal(), 900.0);
        QTRY_VERIFY(!second);
        // Checked once the plain page is gone, so the clean-up that could have taken this one has
        // already run.
        QVERIFY(kept);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }

    void loaderLineKeepsItsHeight()
    {
        KitEngine kit(QStringLiteral("loaderLine"));
        QQuickItem *column = kit.create(
            "Column { width: 300\n"
            "  LoaderLine { objectName: 'shown'; show: true }\n"
            "  LoaderLine { objectName: 'hidden'; show: false }\n"
            "  Item { objectName: 'below'; width: 10; height: 10 } }");
        QVERIFY2(column, qPrintable(kit.warnings()));
        QQuickItem *shown = findItem(column, "shown");
        QQuickItem *hidden = findItem(column, "hidden");
        QCOMPARE(shown->size(), QSizeF(300, 1));
        QCOMPARE(hidden->size(), QSizeF(300, 1));
        // Two lines of height 1 lie above it, the hidden one included.
        QCOMPARE(findItem(column, "below")->y(), 2.0);
        QVERIFY(findItem(shown, "loaderLine")->isVisible());
        QVERIFY(findItem(hidden, "linePlaceHolder")->isVisible());
        QCOMPARE(findItem(hidden, "linePlaceHolder")->property("color").value<QColor>(), QColor(0xEE, 0xED, 0xED));
        // The gradient as the line modulates it: brand times #EEEDED, channel by channel.
        QCOMPARE(findItem(shown, "loaderLine")->property("color").value<QColor>(), QColor(0x68, 0x55, 0xDF));
        // Switching the line off at run time must not shift what stands below it.
        shown->setProperty("show", false);
        QCOMPARE(findItem(column, "below")->y(), 2.0);
        QVERIFY2(kit.warnings().isEmpty(), qPrintable(kit.warnings()));
    }
};

QTEST_MAIN(BaseStateTest)
#include "test_base_state.moc"

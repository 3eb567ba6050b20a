#pragma once
// The main window's router: the table of 26 named routes, the page stack, and the navigation
// operations screens call (go, push, pop; plain pages; the modal bottom sheet).
//
//   auto &router = AppRouter::of(engine);
//   router.go("/meetings/" + encodedId);             // replaces the stack with what the path matches
//   QVariant value = co_await router.push("/search"); // completes with the value the page is popped with
//
// Locations are paths with an optional query. Path parameters are percent-decoded, a trailing "/"
// is tolerated, query values are decoded ("+" reads as a space). A location that matches no
// route shows the not-found page. The view (a StackView in QML) follows the stack through
// pagesChanged(keep): the first `keep` pages are unchanged, the rest are new.
//
// Stack changes are printed under the logging category "mirel.router" (off by default), with the
// values of sensitive query parameters (a reset token) redacted.

#include "presentation/navigation/navigator_observer.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QVariant>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcMirelRouter)

namespace mirel {

namespace engine {
class Engine;
}

class NavigatorKey;

struct RouteDefinition {
    QString name;
    QString pattern;
};

// A location matched against the route table.
struct RouteMatch {
    int index = -1; // into AppRouter::routes()
    QString name;
    QString location;
    QVariantMap pathParameters;              // decoded
    QList<std::pair<QString, QString>> query; // decoded, in order
    std::optional<QString> queryParameter(const QString &key) const;
};

// One page of the stack (or the sheet above it).
struct Page {
    enum class Kind { route, plain, sheet };
    quint64 id = 0;
    Kind kind = Kind::route;
    QString routeName;     // empty for plain pages and sheets
    QString location;      // routes: the location navigated to
    QString screen;        // the screen it shows, e.g. "DashboardScreen"; "NotFoundScreen", "EmptyPage"
    QString key;           // the screen's key, when it has one
    QVariantMap arguments; // what the screen is built with (plain values, for the view)
    std::any payload;      // a record the screen is built with (a meeting for MeetingDetailsScreen)
    bool refusesBack = false;

    RouteInfo info() const;
};

class AppRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList pages READ pagesForView NOTIFY pagesChanged)
    Q_PROPERTY(QVariantMap sheet READ sheetForView NOTIFY sheetChanged)
public:
    // Answers the signed-in user's e-mail address when a user and a token are stored (the e-mail
    // may be empty), nothing otherwise.
    using SignedInCheck = std::function<std::optional<QString>()>;
    using ObserverBuilder = std::function<std::vector<std::shared_ptr<NavigatorObserver>>()>;

    AppRouter(NavigatorKey &navigatorKey, SignedInCheck signedIn, QObject *parent = nullptr);
    ~AppRouter() override;

    // The engine's router (appRouter), made on first use over the engine's AppModel and
    // GlobalMembers.
    static AppRouter &of(engine::Engine &engine);

    static const QList<RouteDefinition> &routes();
    static std::optional<RouteMatch> match(const QString &location);

    // The observers of the root navigator, asked for when the view attaches.
    void setObserverBuilder(ObserverBuilder builder) { m_observerBuilder = std::move(builder); }
    // The view shows the stack from now on: the navigator has a context. Builds the initial
    // location ("/") when the stack is empty.
    Q_INVOKABLE void attachView();
    Q_INVOKABLE void detachView();

    // go: "/" pops to the root first; anything else replaces the stack with what it matches.
    Q_INVOKABLE void go(const QString &location);
    // push: the page of `location` on top; completes with the value it is popped with (null
    // when it leaves the stack otherwise).
    QCoro::Task<QVariant> push(const QString &location);
    Q_INVOKABLE void pushLocation(const QString &location);
    // pop: the sheet when one is open, else the top page, unless it refuses back navigation.
    // The last page is never popped: when it is not the root (a deep link, a page opened with
    // go), back leads to the root instead, so that no back control is a dead end; the root
    // itself answers false. Answers whether the stack changed.
    Q_INVOKABLE bool pop(const QVariant &value = {});
    // Replaces the top page with what `location` matches.
    Q_INVOKABLE void replaceTop(const QString &location);
    // A plain page (no route name, no location) on top; completes when it is popped.
    QCoro::Task<QVariant> pushPage(const QString &screen, QVariantMap arguments = {}, std::any payload = {});
    Q_INVOKABLE void pushPlainPage(const QString &screen, const QVariantMap &arguments = {});
    // The current route replaced by a plain page: an open sheet closes (completing with null) and
    // the page goes on top; without a sheet the page takes the top page's place, unless the top
    // is the root, which stays under the page.
    void replaceCurrentWithPage(const QString &screen, const QVariantMap &arguments = {});

    struct SheetOptions {
        bool scrollControlled = true;
        bool dismissible = false; // by a tap outside it
        bool draggable = false;
        bool transparentBackground = true;
    };
    // A modal bottom sheet over the stack; completes when it closes.
    QCoro::Task<QVariant> showModalBottomSheet(const QString &screen, QVariantMap arguments, SheetOptions options);
    std::optional<SheetOptions> sheetOptions() const { return m_sheetOptions; }

    const QList<Page> &stack() const { return m_stack; }
    const std::optional<Page> &openSheet() const { return m_sheet; }
    QStringList locations() const; // of the stack, for tests and logs
    QVariantList pagesForView() const;
    QVariantMap sheetForView() const;

    // Decoded parameters of a page as one map (path parameters, then query).
    static QVariantMap parametersOf(const RouteMatch &match);

signals:
    void pagesChanged(int keep);
    void sheetChanged();

private:
    struct Completion;
    Page buildPage(const QString &location);
    void setStack(QList<Page> pages, int keep, const QString &operation);
    std::shared_ptr<Completion> track(quint64 pageId);
    static QCoro::Task<QVariant> waitFor(std::shared_ptr<Completion> completion);
    void popTop(const QVariant &value);
    void complete(quint64 pageId, const QVariant &value);
    void notifyObservers(const std::function<void(NavigatorObserver &)> &call);
    void log(const QString &operation, const Page &page) const;

    NavigatorKey &m_navigatorKey;
    SignedInCheck m_signedIn;
    ObserverBuilder m_observerBuilder;
    std::vector<std::shared_ptr<NavigatorObserver>> m_observers;
    QList<Page> m_stack;
    std::optional<Page> m_sheet;
    std::optional<SheetOptions> m_sheetOptions;
    std::map<quint64, std::shared_ptr<Completion>> m_completions;
    quint64 m_nextId = 1;
};

// The root navigator's key: whether the navigator has a context (the view shows the router).
class NavigatorKey : public QObject {
    Q_OBJECT
public:
    bool hasContext() const { return m_hasContext; }
    void setHasContext(bool has)
    {
        if (m_hasContext == has)
            return;
        m_hasContext = has;
        emit contextChanged(has);
    }

signals:
    void contextChanged(bool hasContext);

private:
    bool m_hasContext = false;
};

} // namespace mirel

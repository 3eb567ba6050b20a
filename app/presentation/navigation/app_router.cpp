/*
 * Resolves location strings to pages and keeps the navigation state: the stack, one optional sheet
 * above it and the coroutines waiting for pages to close. A location passes through match() and
 * its route's builder in buildPage(), and the finished page enters through setStack() or takes the
 * top place directly. Each change updates the state first, then tells the observers and the view.
 * Completions are found by page id: an awaitable page is tracked before it is shown, and finishing
 * it only queues the waiter, which resumes from the event loop rather than inside the navigation
 * call.
 */
#include "presentation/navigation/app_router.h"

#include "data/datasource/local/app_model.h"
#include "engine/async.h"
#include "engine/engine.h"
#include "ground/utils/network_log.h"
#include "presentation/navigation/global_members.h"

#include <QDebug>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <coroutine>

Q_LOGGING_CATEGORY(lcMirelRouter, "mirel.router", QtWarningMsg)

namespace mirel {

namespace {

const QString kRootLocation = QStringLiteral("/");

// The "+" replacement comes before percent-decoding so that an encoded plus survives: with query
// set, "a+b%2Bc" becomes "a b+c". In a path the plus is an ordinary character and stays.
QString decodeComponent(QString text, bool query)
{
    if (query)
        text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The segments of an absolute path; one trailing "/" is tolerated, empty segments stay (and match
// no parameter).
QStringList segmentsOf(QString path)
{
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return {};
    return path.mid(1).split(QLatin1Char('/'));
}

// The builder of each route: fills in the page's screen and arguments from the match.
using Builder = std::function<void(Page &, const RouteMatch &)>;

Builder screen(const char *name)
{
    return [name](Page &page, const RouteMatch &) { page.screen = QString::fromLatin1(name); };
}

// The parameter is both the placeholder name in the pattern and the argument key the screen
// receives. The closure keeps the two pointers, so they must outlive the static table, as string
// literals do.
Builder screenWithPath(const char *name, const char *parameter)
{
    return [name, parameter](Page &page, const RouteMatch &match) {
        page.screen = QString::fromLatin1(name);
        page.arguments.insert(QString::fromLatin1(parameter), match.pathParameters.value(QString::fromLatin1(parameter)));
    };
}

const QStringList kMoreItems{QStringLiteral("chat"), QStringLiteral("file"), QStringLiteral("meeting"),
                             QStringLiteral("edit"), QStringLiteral("delete")};

struct RouteRow {
    RouteDefinition definition;
    Builder build; // empty for the root route, which AppRouter builds itself
};

// Row order matters: match() takes the first row that fits, and RouteMatch::index points into this
// list as well as into AppRouter::routes(), which copies it row by row.
const QList<RouteRow> &routeRows()
{
    static const QList<RouteRow> rows{
        {{"root", "/"}, {}},
        {{"auth-landing", "/auth"},
         [](Page &page, const RouteMatch &) {
             page.screen = QStringLiteral("AuthLandingScreen");
             // Makes pop() answer false for this page while no sheet is open; push() clears the
             // flag again.
             page.refusesBack = true;
         }},
        {{"login", "/login"}, screen("LoginScreen")},
        {{"register", "/register"}, screen("RegistrationScreen")},
        {{"verify-otp", "/verify-otp"},
         [](Page &page, const RouteMatch &match) {
             page.screen = QStringLiteral("OtpVerificationScreen");
             if (auto email = match.queryParameter(QStringLiteral("email")))
                 page.arguments.insert(QStringLiteral("email"), *email);
             // A missing or unknown purpose counts as registration, because an empty optional does
             // not equal the text.
             const bool forgot = match.queryParameter(QStringLiteral("purpose")) == QStringLiteral("forgotPassword");
             page.arguments.insert(QStringLiteral("purpose"),
                                   forgot ? QStringLiteral("forgotPassword") : QStringLiteral("registration"));
         }},
        {{"forgot-password", "/forgot-password"}, screen("ForgotPasswordScreen")},
        {{"reset-password", "/reset-password"},
         [](Page &page, const RouteMatch &match) {
             page.screen = QStringLiteral("ResetPasswordScreen");
             if (auto token = match.queryParameter(QStringLiteral("token")))
                 page.arguments.insert(QStringLiteral("token"), *token);
         }},
        {{"meetings", "/meetings"}, screen("MoreMeetingsScreen")},
        {{"onboarding", "/onboarding"}, screen("LoginScreen")},
        {{"onboarding-preferences", "/onboarding/preferences"}, screen("UserPreferenceSelectionScreen")},
        {{"onboarding-voice-intro", "/onboarding/voice-intro"}, screen("SetUpVoiceIntroScreen")},
        {{"onboarding-voice-setup", "/onboarding/voice-setup"}, screen("SetUpVoiceScreen")},
        {{"meeting-detail", "/meetings/:meetingId"}, screenWithPath("MobileMeetingInsightsScreen", "meetingId")},
        {{"meeting-files", "/meetings/:meetingId/files"}, screenWithPath("MeetingFilesPage", "meetingId")},
        {{"profile", "/profile"},
         [](Page &page, const RouteMatch &match) {
             page.screen = QStringLiteral("ProfileScreen");
             const auto section = match.queryParameter(QStringLiteral("section"));
             if (section && !section->isEmpty())
                 page.arguments.insert(QStringLiteral("section"), *section);
         }},
        {{"spaces", "/spaces"}, screen("SpacesScreen")},
        {{"space-detail", "/spaces/space-detail/:spaceId/:more/"},
         [](Page &page, const RouteMatch &match) {
             page.screen = QStringLiteral("SpaceDetails");
             page.arguments.insert(QStringLiteral("spaceId"), match.pathParameters.value(QStringLiteral("spaceId")));
             const QString more = match.pathParameters.value(QStringLiteral("more")).toString();
             // An unknown item still opens the space, just without moreItem:
             // "/spaces/space-detail/12/chat" passes "chat" on, while
             // "/spaces/space-detail/12/none" passes only the spaceId.
             if (kMoreItems.contains(more))
                 page.arguments.insert(QStringLiteral("moreItem"), more);
         }},
        {{"space-add-meetings", "/spaces/space-add-meetings/:spaceId"}, screenWithPath("SpaceAddMeetings", "spaceId")},
        {{"notifications", "/notifications"}, screen("NotificationScreen")},
        {{"search", "/search"}, screen("SearchScreen")},
        {{"chat", "/chat/:chatId"}, screenWithPath("ChatScreen", "chatId")},
        {{"dev-network", "/dev/network"}, screen("NetworkInspectorScreen")},
        {{"new-voice-recorder", "/new-voice-recorder/:token"}, screen("VoiceNoteScreen")},
        {{"today", "/today"}, screen("TodayScreen")},
        {{"all-meetings", "/all-meetings"}, screen("WebMeetingsScreen")},
        {{"all-upcoming-meetings", "/all-upcoming-meetings"}, screen("AllUpcomingMeetingsScreen")},
    };
    return rows;
}

// The location with the values of sensitive query parameters replaced, for the log.
QString locationForLog(const QString &location)
{
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    if (q < 0)
        return location;
    QStringList parts;
    for (const QString &pair : location.mid(q + 1).split(QLatin1Char('&'))) {
        // The key is decoded for the check only, so an escaped spelling such as "%74oken" is
        // tested as "token", while the log shows the key as it was written.
        const QString key = decodeComponent(pair.section(QLatin1Char('='), 0, 0), true);
        parts << (isSensitiveKey(key.toStdString()) ? pair.section(QLatin1Char('='), 0, 0) + QStringLiteral("=<redacted>") : pair);
    }
    return location.left(q + 1) + parts.join(QLatin1Char('&'));
}

QVariantMap argumentsForLog(const QVariantMap &arguments)
{
    QVariantMap out = arguments;
    for (auto it = out.begin(); it != out.end(); ++it)
        if (isSensitiveKey(it.key().toStdString()))
            it.value() = QStringLiteral("<redacted>");
    return out;
}

QString classNameOf(Page::Kind kind)
{
    switch (kind) {
    case Page::Kind::route:
        return QStringLiteral("RoutePage");
    case Page::Kind::plain:
        return QStringLiteral("PageRoute");
    case Page::Kind::sheet:
        return QStringLiteral("ModalBottomSheetRoute");
    }
    return {};
}

QVariantMap pageForView(const Page &page)
{
    return {{QStringLiteral("id"), page.id},
            {QStringLiteral("routeName"), page.routeName},
            {QStringLiteral("location"), page.location},
            {QStringLiteral("screen"), page.screen},
            {QStringLiteral("key"), page.key},
            {QStringLiteral("arguments"), page.arguments},
            {QStringLiteral("plain"), page.kind != Page::Kind::route}};
}

} // namespace

// Duplicate keys give the first value: "?a=1&a=2" answers "1". A key written without "=" is
// present with an empty string, which differs from nullopt.
std::optional<QString> RouteMatch::queryParameter(const QString &key) const
{
    for (const auto &[k, v] : query)
        if (k == key)
            return v;
    return std::nullopt;
}

RouteInfo Page::info() const { return {id, routeName, classNameOf(kind)}; }

// A page's completion: the value it was popped with, and the coroutine waiting for it.
struct AppRouter::Completion {
    // Unset means the page is still open; a null QVariant inside means it closed without a result.
    std::optional<QVariant> value;
    std::coroutine_handle<> waiter;

    void finish(const QVariant &result)
    {
        if (value)
            return;
        value = result;
        // Clearing waiter first means the handle is scheduled once. The zero timer moves the
        // resumption out of the running pop or replace, so the waiting code can navigate in its
        // turn without landing in the middle of a change.
        if (auto handle = std::exchange(waiter, {}))
            QTimer::singleShot(0, [handle] { handle.resume(); });
    }

    struct Awaiter {
        std::shared_ptr<Completion> completion;
        // True when the page closed before it was awaited, for example when a pagesChanged
        // listener popped it during push(); the coroutine then goes on without suspending.
        bool await_ready() const { return completion->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { completion->waiter = handle; }
        QVariant await_resume() const { return *completion->value; }
    };
};

AppRouter::AppRouter(NavigatorKey &navigatorKey, SignedInCheck signedIn, QObject *parent)
    : QObject(parent)
    , m_navigatorKey(navigatorKey)
    , m_signedIn(std::move(signedIn))
{
}

AppRouter::~AppRouter()
{
    // Keeps waiters from staying suspended on a router that is gone: each gets null through a
    // queued resumption, and the shared Completion outlives the map.
    for (auto &[id, completion] : m_completions)
        completion->finish({});
    m_navigatorKey.setHasContext(false);
}

AppRouter &AppRouter::of(engine::Engine &engine)
{
    return *engine.objects().getOrCreate<AppRouter>([&engine] {
        auto &globals = GlobalMembers::of(engine);
        engine::ObjectRegistry *objects = &engine.objects(); // outlives the router, which it holds
        // The check runs on each call rather than once, so a sign-in or logout after the router
        // was made is seen the next time the root is built. No AppModel, no user or no token all
        // count as signed out.
        return std::make_unique<AppRouter>(globals.navigatorKey(), [objects]() -> std::optional<QString> {
            const AppModel *model = objects->find<AppModel>();
            if (!model)
                return std::nullopt;
            const auto user = model->getUser();
            if (!user || !model->getAppToken())
                return std::nullopt;
            return user->email.value_or(QString());
        });
    });
}

const QList<RouteDefinition> &AppRouter::routes()
{
    static const QList<RouteDefinition> definitions = [] {
        QList<RouteDefinition> out;
        for (const auto &row : routeRows())
            out << row.definition;
        return out;
    }();
    return definitions;
}

// Splitting comes before decoding, so "/meetings/a%2Fb" keeps two segments and yields the
// meetingId "a/b". A row fits when it has the same number of segments and its literal ones are
// equal, including case.
std::optional<RouteMatch> AppRouter::match(const QString &location)
{
    QString path = location;
    QString queryText;
    // The fragment is cut first, so that "/search?q=a#b" gives the query "q=a" and not "q=a#b".
    if (const qsizetype hash = path.indexOf(QLatin1Char('#')); hash >= 0)
        path.truncate(hash);
    if (const qsizetype q = path.indexOf(QLatin1Char('?')); q >= 0) {
        queryText = path.mid(q + 1);
        path.truncate(q);
    }
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QStringList segments = segmentsOf(path);
    const auto &rows = routeRows();
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList pattern = segmentsOf(rows[i].definition.pattern);
        if (pattern.size() != segments.size())
            continue;
        // Fresh for each row, so parameters gathered from a row that fails at a later segment do
        // not leak into the next.
        RouteMatch m;
        bool ok = true;
        for (int s = 0; s < pattern.size() && ok; ++s) {
            const QString value = decodeComponent(segments[s], false);
            if (pattern[s].startsWith(QLatin1Char(':')))
                ok = !value.isEmpty() && (m.pathParameters.insert(pattern[s].mid(1), value), true);
            else
                ok = value == pattern[s];
        }
        if (!ok)
            continue;
        m.index = i;
        m.name = rows[i].definition.name;
        m.location = location;
        if (!queryText.isEmpty()) {
            for (const QString &pair : queryText.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
                const qsizetype eq = pair.indexOf(QLatin1Char('='));
                m.query.append({decodeComponent(eq < 0 ? pair : pair.left(eq), true),
                                eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1), true)});
            }
        }
        return m;
    }
    return std::nullopt;
}

// Later inserts win, so a query key equal to a path parameter replaces it, and "?a=1&a=2" leaves
// "2", the reverse of queryParameter().
QVariantMap AppRouter::parametersOf(const RouteMatch &match)
{
    QVariantMap out = match.pathParameters;
    for (const auto &[k, v] : match.query)
        out.insert(k, v);
    return out;
}

Page AppRouter::buildPage(const QString &location)
{
    Page page;
    page.id = m_nextId++;
    page.location = location;
    const auto matched = match(location);
    if (!matched) {
        page.screen = QStringLiteral("NotFoundScreen");
        page.arguments.insert(QStringLiteral("location"), location);
        return page;
    }
    page.routeName = matched->name;
    const auto &build = routeRows()[matched->index].build;
    if (build) {
        build(page, *matched);
        return page;
    }
    // The root: the dashboard for a signed-in user, keyed by the e-mail address so that another
    // user gets a fresh one; else an empty page that hands over to "/auth" right after.
    if (const auto email = m_signedIn ? m_signedIn() : std::nullopt) {
        page.screen = QStringLiteral("DashboardScreen");
        page.key = QStringLiteral("dashboard_") + *email;
        return page;
    }
    page.screen = QStringLiteral("EmptyPage");
    const quint64 id = page.id;
    // Queued because the page is not in the stack yet while it is being built. By the time the
    // call runs another page may be on top, and comparing ids leaves that one alone. With the
    // router as context, the call is dropped if the router is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (!m_stack.isEmpty() && m_stack.last().id == id)
                replaceTop(QStringLiteral("/auth"));
        },
        Qt::QueuedConnection);
    return page;
}

void AppRouter::log(const QString &operation, const Page &page) const
{
    qCDebug(lcMirelRouter).noquote() << operation << (page.routeName.isEmpty() ? page.screen : page.routeName)
                                     << locationForLog(page.location) << argumentsForLog(page.arguments);
}

void AppRouter::notifyObservers(const std::function<void(NavigatorObserver &)> &call)
{
    for (const auto &observer : m_observers)
        call(*observer);
}

// The keep argument is the number of leading pages the caller left unchanged; those from that
// index on are logged and announced as pushed. Pushing onto two pages gives keep 2 and one
// didPush, for index 2. The new stack is in place before observers run, so they already see it
// through stack().
void AppRouter::setStack(QList<Page> pages, int keep, const QString &operation)
{
    // Pages that leave the stack complete with null.
    QSet<quint64> staying;
    for (const Page &p : pages)
        staying.insert(p.id);
    QList<Page> removed;
    for (const Page &p : m_stack)
        if (!staying.contains(p.id))
            removed << p;
    m_stack = std::move(pages);
    for (const Page &p : removed) {
        const Page *below = m_stack.isEmpty() ? nullptr : &m_stack.first();
        const RouteInfo info = p.info();
        const auto belowInfo = below ? std::optional(below->info()) : std::nullopt;
        notifyObservers([&](NavigatorObserver &o) { o.didRemove(info, belowInfo ? &*belowInfo : nullptr); });
        complete(p.id, {});
    }
    for (int i = keep; i < m_stack.size(); ++i) {
        log(operation, m_stack[i]);
        const RouteInfo info = m_stack[i].info();
        const auto previous = i > 0 ? std::optional(m_stack[i - 1].info()) : std::nullopt;
        notifyObservers([&](NavigatorObserver &o) { o.didPush(info, previous ? &*previous : nullptr); });
    }
    emit pagesChanged(keep);
}

// The order counts: observers exist before the initial push so that they are told of it, and the
// context is set last so that contextChanged listeners find a filled stack. A second call while
// attached does nothing, which keeps the observers from being built twice.
void AppRouter::attachView()
{
    if (m_navigatorKey.hasContext())
        return;
    if (m_observerBuilder)
        m_observers = m_observerBuilder();
    if (m_stack.isEmpty())
        setStack({buildPage(kRootLocation)}, 0, QStringLiteral("initial"));
    m_navigatorKey.setHasContext(true);
}

// The stack and an open sheet stay, so a later attachView() shows the same pages and asks the
// builder for observers again.
void AppRouter::detachView()
{
    m_observers.clear();
    m_navigatorKey.setHasContext(false);
}

void AppRouter::go(const QString &location)
{
    if (m_sheet)
        pop();
    if (location == kRootLocation) {
        // Back to the root first.
        while (m_stack.size() > 1)
            popTop({});
    }
    Page page = buildPage(location);
    // The page already at the bottom stays when the same screen would be built again.
    const bool same = !m_stack.isEmpty() && m_stack.first().location == page.location &&
                      m_stack.first().screen == page.screen && m_stack.first().key == page.key &&
                      page.screen != QLatin1String("EmptyPage");
    // Keeping the old page keeps its id and its waiter: going to "/meetings" from ["/meetings",
    // "/meetings/7"] removes only the second page, and the page just built is dropped. EmptyPage
    // is excluded because its queued hand-over looks for the id of the new page, which would not
    // be in the stack.
    if (same) {
        setStack({m_stack.first()}, 1, QStringLiteral("go"));
        return;
    }
    setStack({page}, 0, QStringLiteral("go"));
}

QCoro::Task<QVariant> AppRouter::waitFor(std::shared_ptr<Completion> completion)
{
    co_return co_await Completion::Awaiter{std::move(completion)};
}

// Must run before the page is shown: a listener may close the page at once, and complete() skips
// ids it does not know.
std::shared_ptr<AppRouter::Completion> AppRouter::track(quint64 pageId)
{
    auto completion = std::make_shared<Completion>();
    m_completions[pageId] = completion;
    return completion;
}

// Pages opened with go() or replaceTop() have no entry, so an unknown id is normal. The entry is
// erased before finish(), so one id completes once.
void AppRouter::complete(quint64 pageId, const QVariant &value)
{
    const auto it = m_completions.find(pageId);
    if (it == m_completions.end())
        return;
    auto completion = it->second;
    m_completions.erase(it);
    completion->finish(value);
}

QCoro::Task<QVariant> AppRouter::push(const QString &location)
{
    Page page = buildPage(location);
    // The landing refuses back where it replaced what was there (logout, the end of a sign-in
    // flow); pushed above a page (the developer links do so), back returns to that page.
    page.refusesBack = false;
    auto completion = track(page.id);
    QList<Page> pages = m_stack;
    pages << page;
    setStack(pages, int(m_stack.size()), QStringLiteral("push"));
    return waitFor(completion);
}

void AppRouter::pushLocation(const QString &location)
{
    // The task is a parameter of a captureless lambda, so it lives in that coroutine's frame until
    // the page closes. The result and any exception are dropped.
    spawn(
        [](QCoro::Task<QVariant> task) -> QCoro::Task<> { co_await std::move(task); }(push(location)),
        [](std::exception_ptr) {});
}

bool AppRouter::pop(const QVariant &value)
{
    if (m_sheet) {
        // Taken out of m_sheet before anyone is told, so a sheetChanged listener reads an empty
        // sheetForView(), and a nested pop() acts on the stack.
        const Page sheet = *std::exchange(m_sheet, std::nullopt);
        m_sheetOptions.reset();
        log(QStringLiteral("pop"), sheet);
        const auto below = m_stack.isEmpty() ? std::nullopt : std::optional(m_stack.last().info());
        notifyObservers([&](NavigatorObserver &o) { o.didPop(sheet.info(), below ? &*below : nullptr); });
        emit sheetChanged();
        complete(sheet.id, value);
        return true;
    }
    if (m_stack.isEmpty() || m_stack.last().refusesBack)
        return false;
    if (m_stack.size() == 1) {
        if (m_stack.first().location == kRootLocation)
            return false;
        // The page leaves through setStack() here, so it completes with null and the value is not
        // passed on. From ["/meetings/7"] the stack becomes just the root.
        go(kRootLocation);
        return true;
    }
    popTop(value);
    return true;
}

// Needs at least two pages, since last() is read after the top is taken; pop() and go() check
// this. Going from three pages to two emits pagesChanged(2), as both remaining pages are
// unchanged.
void AppRouter::popTop(const QVariant &value)
{
    const Page top = m_stack.takeLast();
    log(QStringLiteral("pop"), top);
    const RouteInfo below = m_stack.last().info();
    notifyObservers([&](NavigatorObserver &o) { o.didPop(top.info(), &below); });
    emit pagesChanged(int(m_stack.size()));
    complete(top.id, value);
}

// Observers get one didReplace instead of a remove and a push, and the old page's waiter gets
// null. With three pages it emits pagesChanged(2), so the view changes just the last.
void AppRouter::replaceTop(const QString &location)
{
    Page page = buildPage(location);
    if (m_stack.isEmpty()) {
        setStack({page}, 0, QStringLiteral("replace"));
        return;
    }
    const Page old = m_stack.takeLast();
    m_stack << page;
    log(QStringLiteral("replace"), page);
    const RouteInfo newInfo = page.info(), oldInfo = old.info();
    notifyObservers([&](NavigatorObserver &o) { o.didReplace(&newInfo, &oldInfo); });
    emit pagesChanged(int(m_stack.size()) - 1);
    complete(old.id, {});
}

QCoro::Task<QVariant> AppRouter::pushPage(const QString &screen, QVariantMap arguments, std::any payload)
{
    Page page;
    page.id = m_nextId++;
    page.kind = Page::Kind::plain;
    page.screen = screen;
    page.arguments = std::move(arguments);
    page.payload = std::move(payload);
    auto completion = track(page.id);
    QList<Page> pages = m_stack;
    pages << page;
    setStack(pages, int(m_stack.size()), QStringLiteral("push"));
    return waitFor(completion);
}

void AppRouter::pushPlainPage(const QString &screen, const QVariantMap &arguments)
{
    spawn([](QCoro::Task<QVariant> task) -> QCoro::Task<> { co_await std::move(task); }(pushPage(screen, arguments)),
          [](std::exception_ptr) {});
}

void AppRouter::replaceCurrentWithPage(const QString &screen, const QVariantMap &arguments)
{
    // The root is never replaced: the page goes above it (the page that was to be replaced has
    // already left, e.g. a recording ended from the tray after its page was closed).
    const bool atRoot = m_stack.size() == 1 && m_stack.first().location == kRootLocation;
    if (m_sheet || m_stack.isEmpty() || atRoot) {
        if (m_sheet)
            pop();
        pushPlainPage(screen, arguments);
        return;
    }
    // The new page is not tracked, since the caller gets nothing to await; a waiter of the old
    // page resumes with null.
    Page page;
    page.id = m_nextId++;
    page.kind = Page::Kind::plain;
    page.screen = screen;
    page.arguments = arguments;
    const Page old = m_stack.takeLast();
    m_stack << page;
    log(QStringLiteral("replace"), page);
    const RouteInfo newInfo = page.info(), oldInfo = old.info();
    notifyObservers([&](NavigatorObserver &o) { o.didReplace(&newInfo, &oldInfo); });
    emit pagesChanged(int(m_stack.size()) - 1);
    complete(old.id, {});
}

// The sheet lives outside m_stack, so opening one emits sheetChanged and not pagesChanged. There
// is room for one sheet, so one already open is popped first and its waiter gets null.
QCoro::Task<QVariant> AppRouter::showModalBottomSheet(const QString &screen, QVariantMap arguments,
                                                      SheetOptions options)
{
    if (m_sheet)
        pop();
    Page page;
    page.id = m_nextId++;
    page.kind = Page::Kind::sheet;
    page.screen = screen;
    page.arguments = std::move(arguments);
    auto completion = track(page.id);
    m_sheet = page;
    m_sheetOptions = options;
    log(QStringLiteral("sheet"), page);
    const auto below = m_stack.isEmpty() ? std::nullopt : std::optional(m_stack.last().info());
    notifyObservers([&](NavigatorObserver &o) { o.didPush(page.info(), below ? &*below : nullptr); });
    emit sheetChanged();
    return waitFor(completion);
}

// Plain pages have no location and appear by screen name in angle brackets, as in ["/",
// "<TodayScreen>"].
QStringList AppRouter::locations() const
{
    QStringList out;
    for (const Page &p : m_stack)
        out << (p.kind == Page::Kind::route ? p.location : QStringLiteral("<%1>").arg(p.screen));
    return out;
}

QVariantList AppRouter::pagesForView() const
{
    QVariantList out;
    for (const Page &p : m_stack)
        out << pageForView(p);
    return out;
}

QVariantMap AppRouter::sheetForView() const
{
    if (!m_sheet)
        return {};
    QVariantMap out = pageForView(*m_sheet);
    out.insert(QStringLiteral("transparentBackground"), m_sheetOptions && m_sheetOptions->transparentBackground);
    return out;
}

} // namespace mirel

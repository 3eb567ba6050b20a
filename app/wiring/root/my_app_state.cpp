/*
 * Turns links received by the application into page navigation. handleIncomingLink parses each
 * link: a share id goes through GlobalMembers to handlePendingSharedMeetingRedirect, which asks
 * the service for the meeting and opens its path, while another link gives a path that is opened
 * or parked as pending. build retries what is parked, and create connects it to sign-in and to the
 * navigator gaining a context. The coroutines run detached with m_deps.uncaught as their error
 * sink, and after a wait they check a life guard before touching members. Router calls are queued
 * on the event loop.
 */
#include "wiring/root/my_app_state.h"

#include "data/datasource/local/app_model.h"
#include "data/datasource/remote/api_support.h"
#include "data/datasource/remote/meeting_api.h"
#include "engine/engine.h"
#include "engine/facilities/link_facility.h"
#include "engine/facilities/window_facility.h"
#include "ground/analytics/app_analytics.h"
#include "ground/crash/crash_reporter.h"
#include "ground/uncaught_errors.h"
#include "ground/utils/network_log.h"
#include "presentation/navigation/app_router.h"
#include "presentation/navigation/deep_link_parsing.h"
#include "presentation/navigation/global_members.h"
#include "presentation/navigation/navigation.h"

#include <QDebug>

namespace mirel {

namespace {

// Without noquote, QDebug would put the text in quotation marks and escape characters in it.
void printLine(const QString &line) { qDebug().noquote() << QString::fromUtf8("[DeepLink] ") + line; }

// Exceptions carry no stack trace here; the line is kept so the log reads the same.
void printStackTrace() { printLine(QString::fromUtf8("Stack trace: <not available>")); }

} // namespace

MyAppState::MyAppState(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
{
}

MyAppState::~MyAppState() { dispose(); }

std::unique_ptr<MyAppState> MyAppState::create(engine::Engine &engine)
{
    // What is looked up here is kept as raw pointers, and the engine itself by reference, so all
    // of it must outlive the returned state.
    auto &objects = engine.objects();
    auto *facilities = objects.find<engine::PlatformFacilities>();
    AppModel *model = objects.find<AppModel>();
    Dependencies deps;
    deps.router = &AppRouter::of(engine);
    deps.globals = &GlobalMembers::of(engine);
    deps.analytics = objects.find<AppAnalytics>();
    deps.links = facilities ? facilities->links.get() : nullptr;
    // With no AppModel registered this answers false, so the state behaves as signed out.
    deps.isAuthenticated = [model] { return model && model->getUser() && model->getAppToken(); };
    deps.uncaught = uncaughtErrorSink(engine);
    // This lambda hands back the task and is no coroutine itself, so no suspended frame depends on
    // the closure. The engine reference is still needed when it is called.
    deps.accessSharedMeeting = [&engine](QString shareId) -> QCoro::Task<RestCallback> {
        return accessSharedMeeting(apiContextOf(engine), std::move(shareId));
    };
    // Taken before deps is moved into the state; the key is reached through the globals pointer,
    // so the move does not affect it.
    NavigatorKey &navigatorKey = deps.globals->navigatorKey();
    auto state = std::make_unique<MyAppState>(std::move(deps));
    MyAppState *raw = state.get();
    if (model) {
        // A completed sign-in runs the pending checks again.
        connect(model, &AppModel::credentialsChanged, raw, [raw] {
            // A credentials change that leaves no user or no token must not start the checks.
            if (raw->isAuthenticated())
                raw->build();
        });
    }
    // Passing raw as the receiver ends the connection with the state, so the captured pointer is
    // not used after destruction. Only gaining a context builds; losing one does nothing.
    connect(&navigatorKey, &NavigatorKey::contextChanged, raw, [raw](bool has) {
        if (has)
            raw->build();
    });
    return state;
}

void MyAppState::startDetached(QCoro::Task<> task) { spawn(std::move(task), m_deps.uncaught); }

void MyAppState::initState() { startDetached(initDeepLinks()); }

void MyAppState::dispose()
{
    // The destructor calls dispose again; by then the handle no longer tests as connected and the
    // second call does nothing.
    if (m_linkSubscription)
        disconnect(m_linkSubscription);
}

bool MyAppState::isAuthenticated() const { return m_deps.isAuthenticated && m_deps.isAuthenticated(); }

bool MyAppState::hasNavigationContext() const { return m_deps.globals->navigatorKey().hasContext(); }

void MyAppState::build()
{
    // The share redirect runs detached, so the path check below does not wait for the service to
    // answer.
    if (isAuthenticated() && m_deps.globals->pendingShareId)
        startDetached(handlePendingSharedMeetingRedirect());
    resumePendingPathIfNeeded();
}

QCoro::Task<> MyAppState::initDeepLinks()
{
    auto alive = lifeGuard(this);
    try {
        const std::optional<QString> initial = m_deps.links ? m_deps.links->initialLink() : std::nullopt;
        if (initial) {
            printLine(QString::fromUtf8("Initial link detected: ") + redactedLink(*initial));
            // Started without waiting, so that a slow share request for the first link does not
            // delay the subscription to later ones.
            startDetached(handleIncomingLink(*initial));
        }
    } catch (...) {
        printLine(QString::fromUtf8("Error getting initial link: ") + describeError(std::current_exception()));
        printStackTrace();
    }
    if (!alive || !m_deps.links)
        co_return;
    m_linkSubscription = connect(m_deps.links, &engine::LinkFacility::linkReceived, this, [this](const QString &link) {
        printLine(QString::fromUtf8("Stream link received: ") + redactedLink(link));
        startDetached(handleIncomingLink(link));
    });
}

// The link is taken by value because the coroutine may resume after the signal's reference has
// gone.
QCoro::Task<> MyAppState::handleIncomingLink(QString link)
{
    auto alive = lifeGuard(this);
    try {
        const deeplink::LinkParts parts = deeplink::parseLink(link);
        // Logged before the validity check, so links that are then rejected are counted too.
        if (m_deps.analytics)
            m_deps.analytics->logEvent(QString::fromUtf8("deep_link_received"),
                                       Json{{"deep_link_url", redactedLink(parts.path).toStdString()}, {"platform", AppAnalytics::kPlatform}});
        printLine(QString::fromUtf8("Processing incoming link: ") + redactedLink(link));
        // The throw leads to the handler below, which logs the link as failed; nothing has been
        // stored yet.
        if (!parts.valid)
            throw std::invalid_argument("the link is not a valid address");

        // A share id wins over everything else in the link: this branch returns before the id
        // parameter and the path are read.
        if (const auto shareId = deeplink::extractShareIdFromUri(parts)) {
            printLine(QString::fromUtf8("Detected share ID: <redacted>"));
            // Stored even when signed in, since the redirect reads the id from the globals and
            // takes no argument.
            m_deps.globals->pendingShareId = *shareId;
            if (isAuthenticated())
                co_await handlePendingSharedMeetingRedirect();
            else
                printLine(QString::fromUtf8("User not authenticated, share will be handled after login"));
            co_return;
        }

        // This only records the id and does not return: a link with id=42 stores 42 and then still
        // goes on to its target path.
        if (const auto legacyId = parts.queryParameter(QString::fromUtf8("id")); legacyId && !legacyId->isEmpty()) {
            printLine(QString::fromUtf8("Legacy meeting ID: ") + *legacyId);
            m_deps.globals->deepLinkMeetingId = *legacyId;
        }

        const auto target = deeplink::targetPathOf(parts);
        if (!target)
            co_return;
        printLine(QString::fromUtf8("Path-based navigation to: ") + redactedLink(*target));
        if (hasNavigationContext() && isAuthenticated()) {
            navigateToPathSafely(*target);
        } else {
            printLine(QString::fromUtf8("No context, storing pending path: ") + redactedLink(*target));
            // There is one slot, so a later link replaces a path still waiting.
            m_deps.globals->pendingDeepLinkPath = *target;
        }
    } catch (...) {
        if (!alive)
            co_return;
        printLine(QString::fromUtf8("Error handling incoming link: ") + describeError(std::current_exception()));
        printStackTrace();
    }
}

QCoro::Task<> MyAppState::handlePendingSharedMeetingRedirect()
{
    const auto shareId = m_deps.globals->pendingShareId;
    if (m_isHandlingSharedMeeting || !shareId || shareId->isEmpty())
        co_return;
    // Set before the first suspension, so a build that runs while the request is under way returns
    // at the check above.
    m_isHandlingSharedMeeting = true;
    auto alive = lifeGuard(this);
    GlobalMembers *globals = m_deps.globals;
    std::exception_ptr failure;
    try {
        const RestCallback answer = co_await m_deps.accessSharedMeeting(*shareId);
        if (!alive)
            co_return;
        if (!answer.success) {
            printLine(QString::fromUtf8("Failed to access shared meeting: <redacted>"));
            // Cleared on a refusal as well, otherwise each later build would send the same id
            // again.
            globals->pendingShareId.reset();
        } else if (const auto meetingId = deeplink::extractMeetingId(answer.data); !meetingId) {
            printLine(QString::fromUtf8("No meeting ID in response for share: <redacted>"));
            globals->pendingShareId.reset();
        } else {
            globals->pendingShareId.reset();
            const QString path = meetingDetailPath(*meetingId);
            if (hasNavigationContext()) {
                navigateToPathSafely(path);
                if (m_deps.analytics)
                    m_deps.analytics->logEvent(QString::fromUtf8("deep_link_resolved"),
                                               Json{{"share_id", "<redacted>"}});
            } else {
                printLine(QString::fromUtf8("No navigation context available for redirect"));
            }
        }
    } catch (...) {
        // Kept until after the block, so that the life check comes before any member is used for
        // reporting.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        const QString error = describeError(failure);
        printLine(QString::fromUtf8("Error accessing shared meeting: ") + redactedText(error));
        printStackTrace();
        if (m_deps.analytics)
            m_deps.analytics->logEvent(QString::fromUtf8("deep_link_failed"),
                                       Json{{"error_message", error.left(100).toStdString()}});
        globals->pendingShareId.reset();
    }
    // Success, refusal and exception all arrive here; the returns that skip it after the flag was
    // set are for a destroyed state.
    m_isHandlingSharedMeeting = false;
}

// Opens the path on a later turn of the event loop, after the caller has returned. If the router
// throws, the path becomes the pending one and a later build tries it again.
void MyAppState::navigateToPathSafely(const QString &path)
{
    QPointer<MyAppState> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, path] {
            if (!self)
                return;
            try {
                self->m_deps.router->go(path);
            } catch (...) {
                printLine(QString::fromUtf8("navigatePath failed, storing as pending: ") + describeError(std::current_exception()));
                self->m_deps.globals->pendingDeepLinkPath = path;
            }
        },
        Qt::QueuedConnection);
}

void MyAppState::resumePendingPathIfNeeded()
{
    const auto &pending = m_deps.globals->pendingDeepLinkPath;
    if (m_isResumingPendingPath || !isAuthenticated() || !pending || pending->isEmpty() || !hasNavigationContext())
        return;
    // Held while a resume is queued, so several builds in a row post a single navigation.
    m_isResumingPendingPath = true;
    QPointer<MyAppState> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->m_isResumingPendingPath = false;
            auto &globals = *self->m_deps.globals;
            // Checked again because the context or the path may have gone between posting and
            // running.
            if (!self->hasNavigationContext() || !globals.pendingDeepLinkPath || globals.pendingDeepLinkPath->isEmpty())
                return;
            // The slot is emptied before navigating, so a build caused by the navigation does not
            // open the path twice. A path that throws here is dropped, unlike in
            // navigateToPathSafely.
            const QString path = *std::exchange(globals.pendingDeepLinkPath, std::nullopt);
            try {
                self->m_deps.router->go(path);
            } catch (...) {
                printLine(QString::fromUtf8("Pending path navigation failed: ") + describeError(std::current_exception()));
            }
        },
        Qt::QueuedConnection);
}

} // namespace mirel

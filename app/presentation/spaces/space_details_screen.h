#pragma once
// The view model of a space's page: the top bar (back, the space's name once loaded, the more
// button), the description, the "Overview" / "Meetings" / "Files" tab bar over a swipeable page
// view, the offline view and the floating chat button. Every decision is here; the view
// (qml/pages/spaces/SpaceDetailsPage.qml) draws and reports.
//
// Tabs and pages follow each other both ways: a tab tap logs "space_detail_tab_changed", moves
// the tab bar with its animation and jumps the pages there without one; a page the user swipes
// to (the nearest page while the view moves) moves the tab bar. A page opened for an action of
// the more sheet shows its tab once the page view exists: after start and again after every
// loaded state (chat, file: Files; meeting: Meetings; edit and delete stay on Overview).
//
// Sheets, navigation and the snack bar go through SpaceDetailsPorts and the three tab models
// come from SpaceTabFactories, so tests run the page with recorded ports.

#include "engine/async.h"
#include "presentation/spaces/space_detail_bloc.h"
#include "presentation/spaces/space_more_sheet.h"
#include "presentation/ui_kit/tab_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}

class AnimatedChatFabState;
class AppAnalytics;
class AppRouter;
class ConnectivityCheck;
class NetworkObserver;
class SpacesRepository;

// The offline snack bar of the space screens: floating, plain text, for 3 seconds.
inline constexpr const char *kSpacesOfflineMessage = "No internet, mirels are on standby. Try again.";
void showSpacesOfflineSnack(engine::Engine &engine);

struct SpaceDetailsPorts {
    // The space actions sheet: the chosen action, nothing when dismissed.
    std::function<QCoro::Task<std::optional<MoreItemEnum>>()> showMoreSheet;
    // The create-or-edit space sheet for `space`: the space it reported (updated or deleted),
    // nothing when it closed without a result. Empty until that sheet exists: edit and delete
    // then do nothing.
    std::function<QCoro::Task<std::optional<Space>>(std::optional<Space> space)> showSpaceForm;
    // A new page of the space `spaceId` opened for `action`.
    std::function<void(const QString &spaceId, MoreItemEnum action)> openSpace;
    // The chat page with its arguments.
    std::function<void(const QVariantMap &arguments)> openChat;
    // Leaves the page with a value.
    std::function<void(const QVariant &value)> pop;
    // The offline snack bar with its message.
    std::function<void(const QString &message)> offlineSnack;

    // The main engine's: the more sheet, the space form sheet, the router, the messenger's snack bar.
    static SpaceDetailsPorts of(engine::Engine &engine, AppRouter &router);
};

// The makers of the three tab models, each given its parent; an empty maker leaves its tab slot
// empty.
struct SpaceTabFactories {
    using Factory = std::function<QObject *(QObject *parent)>;
    Factory overview;
    Factory meetings;
    Factory files;

    // The tab models of the space `spaceId` in the main engine.
    static SpaceTabFactories of(engine::Engine &engine, AppRouter &router, const QString &spaceId);
};

class SpaceDetailsScreen : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString spaceId READ spaceId CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString description READ description NOTIFY stateChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels CONSTANT)
    Q_PROPERTY(mirel::TabController *tabs READ tabs CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QObject *chatFab READ chatFab CONSTANT)
    Q_PROPERTY(QObject *overviewTab READ overviewTab CONSTANT)
    Q_PROPERTY(QObject *meetingsTab READ meetingsTab CONSTANT)
    Q_PROPERTY(QObject *filesTab READ filesTab CONSTANT)
public:
    static constexpr int kOverviewPage = 0;
    static constexpr int kMeetingsPage = 1;
    static constexpr int kFilesPage = 2;

    SpaceDetailsScreen(QString spaceId, std::optional<MoreItemEnum> more, SpacesRepository &repository,
                       AppAnalytics &analytics, NetworkObserver &network, SpaceDetailsPorts ports,
                       SpaceTabFactories tabs, ErrorSink errorSink, QObject *parent = nullptr);
    ~SpaceDetailsScreen() override;

    // The page's view model in the main engine, its fetch started. `more` is the route's action
    // name ("chat", "file", ...); anything else means none.
    static SpaceDetailsScreen *create(engine::Engine &engine, AppRouter &router, const QString &spaceId,
                                      const QString &more);

    // Asks for the space and, after this turn of the event loop, shows the action's tab.
    void start();

    SpaceDetailBloc &bloc() { return *m_bloc; }
    std::optional<MoreItemEnum> moreItem() const { return m_more; }
    QString spaceId() const { return m_spaceId; }
    bool loaded() const;
    bool loading() const;
    bool offline() const;
    QString title() const;
    QString description() const;
    static QStringList tabLabels();
    TabController *tabs() const { return m_tabs; }
    int currentPage() const { return m_page; }
    AnimatedChatFabState *chatFabState() const { return m_chatFab; }
    QObject *chatFab() const;
    QObject *overviewTab() const { return m_overviewTab; }
    QObject *meetingsTab() const { return m_meetingsTab; }
    QObject *filesTab() const { return m_filesTab; }

    // The view's actions.
    Q_INVOKABLE void goBack();
    // The more button: acts only while the space is loaded.
    Q_INVOKABLE void openMore();
    // "Retry" of the offline view: the snack bar while still offline, else the space again.
    Q_INVOKABLE void retry();
    // A tap on tab `index`.
    Q_INVOKABLE void selectTab(int index);
    // The overview's add-meeting action: the Meetings page.
    Q_INVOKABLE void showMeetings();
    // The page view appeared (true, placed at currentPage) or went away (false).
    Q_INVOKABLE void setPageViewAttached(bool attached);
    // The page view's position in pages (contentX / width), as it moves; `byUser` when the user
    // swipes it rather than a jump placing it.
    Q_INVOKABLE void pageMoved(qreal position, bool byUser);
    // The overview or meetings page scrolled to `offset`: passed to the chat button while the
    // page view shows one of those two pages.
    Q_INVOKABLE void onTabScroll(qreal offset);

    // Shows the tab of the action the page was opened for, when the page view is there.
    void handleMoreItem();
    // The more button's steps, awaitable for tests.
    QCoro::Task<> runMore();

signals:
    void stateChanged();
    void currentPageChanged();
    // The page view goes to `page` at once.
    void pageJumpRequested(int page);

private:
    void onBlocState();
    void jumpToPage(int page);
    void log(const char *name, Json parameters);
    void adopt(std::unique_ptr<SpacesRepository> repository, std::unique_ptr<ConnectivityCheck> connectivity,
               std::unique_ptr<NetworkObserver> network);

    QString m_spaceId;
    std::optional<MoreItemEnum> m_more;
    AppAnalytics &m_analytics;
    NetworkObserver &m_network;
    SpaceDetailsPorts m_ports;
    ErrorSink m_errorSink;
    SpaceDetailBloc *m_bloc = nullptr;
    TabController *m_tabs = nullptr;
    AnimatedChatFabState *m_chatFab = nullptr;
    QPointer<QObject> m_overviewTab;
    QPointer<QObject> m_meetingsTab;
    QPointer<QObject> m_filesTab;
    bool m_screenViewLogged = false;
    bool m_pageViewAttached = false;
    int m_page = kOverviewPage;
    qreal m_position = kOverviewPage;
    // What create() made for the page, destroyed after the bloc that uses it.
    std::unique_ptr<SpacesRepository> m_ownedRepository;
    std::unique_ptr<ConnectivityCheck> m_ownedConnectivity;
    std::unique_ptr<NetworkObserver> m_ownedNetwork;
};

} // namespace mirel

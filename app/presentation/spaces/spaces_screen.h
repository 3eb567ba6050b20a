#pragma once
// The spaces list page ("/spaces", SpacesScreen): its SpacesBloc, what the page body shows for
// each state, paging as the list nears its end, pull to refresh, the create flow, and the card
// actions (open the space, add meetings, the more sheet and its five actions).
//
//   SpacesScreenModel model(deps, ports);   // fetches the first page and logs the screen view
//   model.scrolled(offset, maxExtent);      // within 200 of the end: the next page
//   model.more(2);                          // the more sheet of the third card, then its action
//
// The body follows the bloc, except that the outcome of a delete keeps what was shown: a
// success shows "Space Delete Successfully" and fetches again, a failure only shows its message.
// Everything outside the page (sheets, snack bars, navigation, connectivity) goes through
// SpacesScreenPorts, so tests record it.

#include "ground/records/spaces.h"
#include "presentation/spaces/space_more_sheet.h"
#include "presentation/spaces/spaces_bloc.h"
#include "presentation/ui_kit/base_state.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}
class AppRouter;
class RouteObserver;
struct Page;

struct SpacesScreenPorts {
    std::function<bool()> isOffline;
    // "No internet, mirels are on standby. Try again.", floating, 3 s.
    std::function<void()> showOfflineSnack;
    // The plain snack bar.
    std::function<void(const QString &text)> showSnack;
    // The create-or-edit sheet; the space it reported, or nothing.
    std::function<QCoro::Task<std::optional<Space>>(std::optional<Space> space)> showForm;
    std::function<QCoro::Task<std::optional<MoreItemEnum>>()> showMoreSheet;
    // "Delete this Space?"; true only for "Yes, Delete".
    std::function<QCoro::Task<bool>()> confirmDelete;
    // The space page, starting on the action's tab when one is given.
    std::function<void(const QString &spaceId, std::optional<MoreItemEnum> action)> openSpace;
    // The add-meetings page; completes when it closes.
    std::function<QCoro::Task<>(const QString &spaceId)> openAddMeetings;
    // Pushes the chat page with its arguments (chatType, threadId, spaceId).
    std::function<void(const QVariantMap &arguments)> openChat;
    std::function<QString()> newThreadId;
    std::function<void()> goBack;

    // The main engine's: its router, sheets, snack bars and connectivity.
    static SpacesScreenPorts of(engine::Engine &engine, AppRouter &router);
};

// What the page runs on; owned elsewhere and outliving the model.
struct SpacesScreenDeps {
    SpacesRepository &repository;
    NetworkObserver &network;
    AppAnalytics &analytics;
    MeetingsManager &manager;
    AppLifecycleSource &lifecycle;
    std::shared_ptr<RouteObserver> routes; // with pageRoute: a return to the page fetches again
    std::optional<quint64> pageRoute;
    ErrorSink uncaught;
};

class SpacesScreenModel : public BaseState {
    Q_OBJECT
    Q_PROPERTY(QObject *bloc READ blocObject CONSTANT)
    // "shimmer", "offline", "error", "empty", "list" or "none".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // The card maps of presentSpaceCard with the space's id, in list order; announced only when
    // the list changed.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    // The same cards as a list model the list keeps its place in (a next page is an insert).
    Q_PROPERTY(QObject *cardModel READ cardModel CONSTANT)
    // The last row is the loading-more indicator.
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    // A pull to refresh waits for the list or an error.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    static constexpr int kShimmerRows = 5;
    static constexpr double kLoadMoreDistance = 200;
    static inline const QString kDeleted = QStringLiteral("Space Delete Successfully");

    SpacesScreenModel(SpacesScreenDeps deps, SpacesScreenPorts ports, QObject *parent = nullptr);
    ~SpacesScreenModel() override;
    static SpacesScreenModel *create(engine::Engine &engine, AppRouter &router, const Page &page);

    SpacesBloc &bloc() { return *m_bloc; }
    QObject *blocObject() { return m_bloc.get(); }
    QString body() const { return m_body; }
    QString errorMessage() const { return m_errorMessage; }
    QVariantList cards() const;
    QObject *cardModel() { return &m_cardModel; }
    const QList<SpacePtr> &spaces() const { return m_spaces; }
    bool loadingMore() const { return m_loadingMore; }
    bool refreshing() const { return m_refreshing; }

    // The top bar's button and the empty state's "Create space".
    Q_INVOKABLE void create();
    QCoro::Task<> runCreate();
    // The offline view's "Retry" (checks the connection) and "Go Back"; the error view's "Retry"
    // (fetches without a check).
    Q_INVOKABLE void retryOffline();
    Q_INVOKABLE void retryError();
    Q_INVOKABLE void goBack();
    // Pull to refresh: false when it ended at once (offline), else `refreshing` until the list or
    // an error arrives.
    Q_INVOKABLE bool refresh();
    // The list's scroll position: the next page within 200 of the end.
    Q_INVOKABLE void scrolled(double offset, double maxExtent);
    // Card actions, by index into the list.
    Q_INVOKABLE void tapCard(int index);
    Q_INVOKABLE void addMeeting(int index);
    Q_INVOKABLE void more(int index);
    QCoro::Task<> runMore(SpacePtr space);
    QCoro::Task<> runAction(MoreItemEnum action, SpacePtr space);

    // Shown again after another page closed above it.
    void didPopNext() override { fetch(); }

signals:
    void changed();
    void cardsChanged();
    void refreshingChanged();

private:
    void fetch();
    void onState();
    void setRefreshing(bool on);
    void logEvent(const QString &name, Json parameters = Json::object());
    SpacePtr spaceAt(int index) const;
    void run(QCoro::Task<> task);
    QCoro::Task<> addMeetingsThenFetch(QString spaceId);
    QCoro::Task<> editThenFetch(Space space);
    QCoro::Task<> confirmThenDelete(QString spaceId);

    std::unique_ptr<SpacesRepository> m_ownRepository; // create()'s
    std::unique_ptr<NetworkObserver> m_ownNetwork;      // likewise
    SpacesScreenDeps m_deps;
    SpacesScreenPorts m_ports;
    std::unique_ptr<SpacesBloc> m_bloc;
    QString m_body = QStringLiteral("shimmer");
    QString m_errorMessage;
    QList<SpacePtr> m_spaces;
    bool m_loadingMore = false;
    bool m_refreshing = false;
    RowListModel m_cardModel;
};

} // namespace mirel

#pragma once
// The meetings tab of a space page (SpaceMeetingsTab.qml): the count line and the space's
// meetings as cards, removal by swiping after the user confirms, the empty and offline views, and
// the add-meetings page, after which the list loads again.
//
//   auto *tab = SpaceMeetingsTabModel::create(engine, router, spaceId, parent);  // first fetch
//   tab->removeMeeting(0);   // "Delete this meeting?"; only a yes sends the removal, then reloads
//   tab->addMeeting();       // opens "/spaces/space-add-meetings/<id>", reloads when it closes
//
// What the tab shows follows its own SpaceMeetingsBloc. After a removal (done or refused) the
// list that was shown stays until the next answer; an error state shows nothing.

#include "engine/async.h"
#include "ground/records/meeting_lists.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace mirel {

namespace engine {
class Engine;
}

class AppAnalytics;
class AppRouter;
class NetworkObserver;
class SpaceMeetingsBloc;
class SpacesRepository;

// "1 MEETINGS IN THE SPACE": the answer's total, never the number of rows shown.
QString spaceMeetingsCountText(qint64 totalMeetings);
// The floating snack bar of the space screens while offline.
inline const QString kSpacesOfflineSnack = QStringLiteral("No internet, mirels are on standby. Try again.");

// The delete confirmation as the sheet shows it (icon "ic_delete", 40 x 36, black).
struct SpaceMeetingDeleteConfirmation {
    QString title;          // "Delete this meeting?"
    QString subtitle;       // "This will remove <title> from your space. You can't undo this."
    QString confirmText;    // "Delete"
    QString secondaryText;  // "No"
};
SpaceMeetingDeleteConfirmation spaceMeetingDeleteConfirmation(const std::optional<QString> &meetingTitle);

struct SpaceMeetingsTabPorts {
    // The confirmation sheet's answer: true for the confirm button, false for the other, nothing
    // when dismissed.
    std::function<QCoro::Task<std::optional<bool>>(SpaceMeetingDeleteConfirmation)> confirmDelete;
    // Pushes the add-meetings page of the space and completes when it is closed.
    std::function<QCoro::Task<QVariant>(QString spaceId)> openAddMeetings;
    std::function<void(const QString &meetingId)> openMeeting;  // "/meetings/<id>"
    std::function<void(const QString &message)> showSnack;      // floating, 3 s
    std::function<void()> goBack;
    std::function<QDateTime()> now;
    ErrorSink errors;  // what a started flow throws

    static SpaceMeetingsTabPorts of(engine::Engine &engine, AppRouter &router);
};

class SpaceMeetingsTabModel : public QObject {
    Q_OBJECT
    // "loading", "offline", "empty", "list" or "none".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // One SpaceMeetingsCard map per meeting (id, title, platformIcon, dateLine, attendees, tldr).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The same rows as a list model the list keeps its place in. While a new answer loads it keeps
    // the rows shown last (the list is hidden then), so a reload after a removal is one removal.
    Q_PROPERTY(QObject *rowModel READ rowModel CONSTANT)
    Q_PROPERTY(QString spaceId READ spaceId CONSTANT)
public:
    SpaceMeetingsTabModel(SpacesRepository &repository, NetworkObserver &network, AppAnalytics &analytics,
                          SpaceMeetingsTabPorts ports, QString spaceId, QObject *parent = nullptr);
    ~SpaceMeetingsTabModel() override;
    static SpaceMeetingsTabModel *create(engine::Engine &engine, AppRouter &router, const QString &spaceId,
                                         QObject *parent = nullptr);

    QString view() const { return m_view; }
    QString countText() const;
    QVariantList rows() const;
    QObject *rowModel() { return &m_rowModel; }
    QString spaceId() const { return m_spaceId; }
    SpaceMeetingsBloc &bloc() const { return *m_bloc; }

    // Pull to refresh; the pull completes at once.
    Q_INVOKABLE void refresh();
    // The offline view's "Retry": the snack bar while still offline, else a new fetch.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void goBack();
    // The "Add Meeting" pill (no offline check).
    Q_INVOKABLE void addMeeting();
    // The empty state's "Add meeting": the snack bar while offline.
    Q_INVOKABLE void addFirstMeeting();
    Q_INVOKABLE void openMeeting(int row);
    // A row swiped away: asks first; only a yes sends the removal.
    Q_INVOKABLE void removeMeeting(int row);

signals:
    void changed();

private:
    void follow();
    QCoro::Task<> confirmAndRemove(QString meetingId, std::optional<QString> title);
    QCoro::Task<> openAddMeetingsAndReload();

    std::unique_ptr<SpacesRepository> m_ownRepository;   // create() only
    std::unique_ptr<NetworkObserver> m_ownNetwork;       // create() only
    NetworkObserver *m_network;
    SpaceMeetingsTabPorts m_ports;
    QString m_spaceId;
    std::unique_ptr<SpaceMeetingsBloc> m_bloc;
    QString m_view = QStringLiteral("none");
    std::optional<MeetingsListResponse> m_shown;
    RowListModel m_rowModel;
};

} // namespace mirel

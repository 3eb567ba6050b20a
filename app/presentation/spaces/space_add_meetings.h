#pragma once
// The view model of the add-meetings page (SpaceAddMeetings, "/spaces/space-add-meetings/:spaceId"):
// the user's recent meetings page by page, the debounced search, the ticks and the add button.
// Its own SpaceMeetingsBloc and SpaceAddMeetingsDriver do the work; the page closes with true
// once the ticked meetings were added, and the page that opened it loads its list again.
//
//   auto *page = SpaceAddMeetingsModel::create(engine, router, spaceId);  // recent meetings
//   page->setSearchText(u"sync"_s);   // 400 ms later: the search, ticks kept
//   page->toggle(u"m1"_s);            // ticked; addLabel "Add 1 to meeting"
//   page->add();                      // added: the page closes with true
//
// The back button and search row stay while a list or search loads; only the list area below
// them shows the placeholder rows.

#include "engine/async.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}

class AppAnalytics;
class AppRouter;
class Clock;
class NetworkObserver;
class SpaceAddMeetingsDriver;
class SpaceMeetingsBloc;
class SpacesRepository;
struct UpcomingMeetingItem;

// "Add 2 to meeting" with ticks, else "Add meeting".
QString addMeetingsLabel(qsizetype ticked);

// The rows of the add list for the view, changed in place: a longer list that starts with the
// shown meetings only adds rows and a tick only changes its row, so the list keeps its place.
// Roles: meetingId, ticked, card (a SpaceMeetingsCard map).
class SpaceAddMeetingRows final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    struct Row {
        QString id;
        bool ticked = false;
        QVariantMap card;
    };
    void update(QList<Row> rows);
    const QList<Row> &all() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

struct SpaceAddMeetingsPorts {
    // Leaves the page with a value (true after an add; nothing on back).
    std::function<void(const QVariant &value)> close;
    std::function<QDateTime()> now;

    static SpaceAddMeetingsPorts of(engine::Engine &engine, AppRouter &router);
};

class SpaceAddMeetingsModel : public QObject {
    Q_OBJECT
    // "loading", "list" or "none".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QAbstractListModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(int tickedCount READ tickedCount NOTIFY changed)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
public:
    SpaceAddMeetingsModel(SpacesRepository &repository, NetworkObserver &network, AppAnalytics &analytics, Clock &clock,
                          SpaceAddMeetingsPorts ports, QString spaceId, QObject *parent = nullptr);
    ~SpaceAddMeetingsModel() override;
    static SpaceAddMeetingsModel *create(engine::Engine &engine, AppRouter &router, const QString &spaceId,
                                         QObject *parent = nullptr);

    QString view() const;
    SpaceAddMeetingRows *rows() const { return m_rows.get(); }
    bool loadingMore() const;
    int tickedCount() const;
    QString addLabel() const { return addMeetingsLabel(tickedCount()); }
    QString searchText() const;
    void setSearchText(const QString &text);
    SpaceMeetingsBloc &bloc() const { return *m_bloc; }

    Q_INVOKABLE void toggle(const QString &meetingId);
    // Adds the ticked meetings (nothing is sent without ticks).
    Q_INVOKABLE void add();
    // The search pill's clear button: the unfiltered list at once.
    Q_INVOKABLE void clearSearch();
    // The list's scroll offset and its largest offset.
    Q_INVOKABLE void listScrolled(double offset, double maxOffset);
    Q_INVOKABLE void goBack();

signals:
    void changed();
    void searchTextChanged();

private:
    void follow();
    const QList<UpcomingMeetingItem> *shownMeetings() const;

    std::unique_ptr<SpacesRepository> m_ownRepository;   // create() only
    std::unique_ptr<NetworkObserver> m_ownNetwork;       // create() only
    SpaceAddMeetingsPorts m_ports;
    QString m_spaceId;
    std::unique_ptr<SpaceMeetingsBloc> m_bloc;
    std::unique_ptr<SpaceAddMeetingsDriver> m_driver;
    std::unique_ptr<SpaceAddMeetingRows> m_rows = std::make_unique<SpaceAddMeetingRows>();
    bool m_closed = false;
};

} // namespace mirel

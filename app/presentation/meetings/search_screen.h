#pragma once
// The view model of the search page (SearchScreen): owns the search cubit and the result list's
// filter, shows the visible results as rows for the page, and opens a result's meeting. Outside
// effects go through SearchScreenPorts.

#include "presentation/meetings/search_cubit.h"
#include "presentation/navigation/app_router.h"
#include "presentation/ui_kit/row_list_model.h"

#include <QObject>
#include <QVariantList>
#include <memory>

namespace mirel {

namespace engine {
class Engine;
}

struct SearchScreenPorts {
    // Opens the meeting of a result ("/meetings/<id>").
    std::function<void(const QString &meetingId)> openMeeting;
    std::function<void(const QString &event)> logEvent; // with platform "unknown"
    std::function<void()> goBack;

    static SearchScreenPorts of(engine::Engine &engine, AppRouter &router);
};

class SearchScreenModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *cubit READ cubit CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // "results", "recent" or "empty".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QStringList recentSearches READ recentSearches NOTIFY changed)
    Q_PROPERTY(QStringList filters READ filters CONSTANT)
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    // {id, title, category, description, dateText, chipColor, showChip, index} per visible result.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The same rows as a list model the results list keeps its place in (keyed by meeting id).
    Q_PROPERTY(QObject *rowModel READ rowModel CONSTANT)
public:
    static inline const QString kEmptyText = QStringLiteral("Search your meetings by names or keywords.");

    SearchScreenModel(std::unique_ptr<MeetingsRepository> repository, SearchScreenPorts ports, QObject *parent = nullptr);
    // Over a repository owned elsewhere (tests).
    SearchScreenModel(MeetingsRepository &repository, SearchScreenPorts ports, QObject *parent = nullptr);
    ~SearchScreenModel() override;
    static SearchScreenModel *create(engine::Engine &engine, AppRouter &router);

    SearchCubit *cubit() const { return m_cubit.get(); }
    bool loading() const { return m_cubit->state().loading; }
    QString body() const;
    QStringList recentSearches() const { return m_cubit->state().recentSearches; }
    QStringList filters() const { return searchFilterNames(); }
    QString filter() const { return m_filter; }
    QVariantList rows() const;
    QObject *rowModel() { return &m_rowModel; }

    // The search bar's text as the user changed it, and its submission.
    Q_INVOKABLE void textEdited(const QString &text) { m_cubit->textChanged(text); }
    Q_INVOKABLE void submit(const QString &text) { m_cubit->submit(text); }
    Q_INVOKABLE void cancel() { m_cubit->clearSearch(); }
    Q_INVOKABLE void pickRecent(const QString &text) { m_cubit->pickRecent(text); }
    Q_INVOKABLE void chooseFilter(const QString &name);
    // A visible row tapped: opens its meeting when it has an id.
    Q_INVOKABLE void openResult(int row);
    Q_INVOKABLE void goBack();
    // Back from another tab: the search is cleared, recent searches stay.
    Q_INVOKABLE void onScreenResumeFromOtherTab() { m_cubit->clearSearch(); }

signals:
    void changed();

private:
    QList<Result> visible() const { return filterSearchResults(m_cubit->state().results, m_filter); }

    std::unique_ptr<MeetingsRepository> m_ownRepository;
    SearchScreenPorts m_ports;
    std::unique_ptr<SearchCubit> m_cubit;
    QString m_filter = QStringLiteral("All");
    RowListModel m_rowModel;
};

} // namespace mirel

#pragma once
// What each screen is in the view: its page component and the factory of its view model. One
// table for every route and plain page; a screen that is built replaces its row.
//
// Screens not built yet show the placeholder page with their name, route and parameters and the
// part of the application that will provide them.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

namespace mirel {

namespace engine {
class Engine;
}

struct Page;
class AppRouter;

class PageTable : public QObject {
    Q_OBJECT
public:
    // Makes the view model of a page (parented to the table); may answer nullptr.
    using ViewModelFactory = std::function<QObject *(const Page &)>;

    struct Entry {
        QUrl component;
        ViewModelFactory viewModel;
        QString providedBy; // for placeholders: what will build the screen
    };

    // The default table, for the pages of `router`.
    // With an engine, the built screens that need its objects get their rows too.
    explicit PageTable(AppRouter &router, engine::Engine *engine = nullptr, QObject *parent = nullptr);
    static PageTable &of(engine::Engine &engine);

    void setEntry(const QString &screen, Entry entry) { m_entries.insert(screen, std::move(entry)); }
    bool hasEntry(const QString &screen) const { return m_entries.contains(screen); }
    const Entry *entry(const QString &screen) const;
    QStringList screens() const { return m_entries.keys(); }

    // For the view.
    Q_INVOKABLE QUrl componentFor(const QString &screen) const;
    Q_INVOKABLE QString providedBy(const QString &screen) const;
    // The page's view model, made on first request; released when the page leaves the router.
    Q_INVOKABLE QObject *viewModelFor(qulonglong pageId);
    // Escape pressed on a page or the sheet (when the page itself did not take it): the page's
    // own back (its view model's `back()`), else for a page above another the router's pop. A
    // sheet leaves only by its own `back()`: one without it asks for its own buttons. Answers
    // whether anything took the key.
    Q_INVOKABLE bool escape(qulonglong pageId);

    static const QUrl kPlaceholder;

private:
    void releaseViewModels();
    AppRouter &m_router;
    QHash<QString, Entry> m_entries;
    QHash<quint64, QPointer<QObject>> m_viewModels;
};

} // namespace mirel

#pragma once
// The two detail pages of the Today tab: one item (why it was raised, where it was mentioned)
// and the week's momentum. Each view model loads when asked and exposes ready-made texts to its
// QML layer; `TodayDetailsPage` is the full page pushed above the dashboard that holds one.

#include "data/datasource/remote/api_support.h"
#include "ground/records/today_models.h"

#include <QObject>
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

class TodayItemDetailsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // {description, confidence {label, text, background, border, icon}, type {label, icon},
    // category, mentioned, meetings [{id, title}], reasons}
    Q_PROPERTY(QVariantMap content READ content NOTIFY changed)
public:
    static inline const QString kFailed = QStringLiteral("Failed to load item details");

    explicit TodayItemDetailsViewModel(ApiContext api, QObject *parent = nullptr);

    QCoro::Task<> loadDetails(QString itemUuid);
    Q_INVOKABLE void reload();

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorText() const { return m_errorMessage.value_or(QString()); }
    bool hasDetails() const { return m_details.has_value(); }
    const std::optional<TodayDashboardDetailsResponse> &details() const { return m_details; }
    QString title() const { return m_details ? m_details->title.value_or(QString()) : QString(); }
    QVariantMap content() const;

signals:
    void changed();

private:
    ApiContext m_api;
    std::optional<QString> m_uuid;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<TodayDashboardDetailsResponse> m_details;
};

class MomentumDetailsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
    // {headline, color, icon, hasBar, fill, summary, evidence, focus, topics}
    Q_PROPERTY(QVariantMap content READ content NOTIFY changed)
public:
    static inline const QString kFailed = QStringLiteral("Failed to load momentum details");

    // Starts the first load.
    explicit MomentumDetailsViewModel(ApiContext api, QObject *parent = nullptr);

    Q_INVOKABLE void reload();
    QCoro::Task<> loadData();
    void dispose() { m_disposed = true; }

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorText() const { return m_errorMessage.value_or(QString()); }
    bool hasData() const { return m_data.has_value(); }
    QVariantMap content() const;

signals:
    void changed();

private:
    ApiContext m_api;
    bool m_disposed = false;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    std::optional<MomentumDetailsResponse> m_data;
};

// A details page pushed above the dashboard, holding the item's or the momentum's view model.
// Back pops it; the item page's delete and "Mark as done" pop it with "delete" or "done", which
// the Today page acts on (its confirmation) once the page has gone.
class TodayDetailsPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *details READ details CONSTANT)
    // The engine's MarkdownModel (MarkdownView.qml) for the service's Markdown texts.
    Q_PROPERTY(QObject *markdown READ markdown CONSTANT)
public:
    static constexpr const char *kItemScreen = "TodayItemDetailsScreen";
    static constexpr const char *kMomentumScreen = "MomentumDetailsScreen";

    struct Ports {
        std::function<void(const QVariant &result)> close; // pops the page with `result`
        std::function<void(const QString &path)> openRoute;
        QObject *markdown = nullptr; // outlives the page
    };
    TodayDetailsPage(std::unique_ptr<TodayItemDetailsViewModel> item, Ports ports, QObject *parent = nullptr);
    TodayDetailsPage(std::unique_ptr<MomentumDetailsViewModel> momentum, Ports ports, QObject *parent = nullptr);
    ~TodayDetailsPage() override;
    // The item page for `itemUuid` (loading at once) and the momentum page, over the engine's
    // API and router.
    static TodayDetailsPage *createItem(engine::Engine &engine, AppRouter &router, const QString &itemUuid);
    static TodayDetailsPage *createMomentum(engine::Engine &engine, AppRouter &router);

    QObject *details() const;
    QObject *markdown() const { return m_ports.markdown; }
    Q_INVOKABLE void back();
    Q_INVOKABLE void deleteItem();
    Q_INVOKABLE void markDone();
    // A meeting of the item's list: its insights page, pushed.
    Q_INVOKABLE void openMeeting(const QString &meetingId);

private:
    std::unique_ptr<TodayItemDetailsViewModel> m_item;
    std::unique_ptr<MomentumDetailsViewModel> m_momentum;
    Ports m_ports;
};

// The confidence and type looks of an item as QML reads them.
QVariantMap confidenceStyleMap(const std::optional<QString> &confidence);
QVariantMap typePillMap(TodayItemType type);
// The image asset drawn for a momentum card's symbolic icon.
QString momentumIconAsset(const QString &icon);

} // namespace mirel

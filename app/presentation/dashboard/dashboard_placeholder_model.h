#pragma once
// The dashboard's stand-in until the dashboard is built: the signed-in user's key and one link to
// every route and page, so that each screen can be reached.

#include <QObject>
#include <QVariantList>

namespace mirel {

class AppRouter;

class DashboardPlaceholderModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList links READ links CONSTANT)
public:
    DashboardPlaceholderModel(AppRouter &router, QObject *parent = nullptr);

    // Each link: "label", "target" (the location, or the page for plain pages and the sheet).
    QVariantList links() const;
    Q_INVOKABLE void open(int index);

private:
    AppRouter &m_router;
};

} // namespace mirel

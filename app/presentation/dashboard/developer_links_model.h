#pragma once
// The developer's page of links (under the developer switch): the signed-in user's key and one link to
// every route and page, so that each screen can be reached.

#include <QObject>
#include <QVariantList>

namespace mirel {

class AppRouter;

class DeveloperLinksModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList links READ links CONSTANT)
public:
    DeveloperLinksModel(AppRouter &router, QObject *parent = nullptr);

    // Each link: "label", "target" (the location, or the page for plain pages and the sheet).
    QVariantList links() const;
    Q_INVOKABLE void open(int index);

private:
    AppRouter &m_router;
};

} // namespace mirel

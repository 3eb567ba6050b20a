#pragma once
// A URL facility that opens nothing and remembers every address it was asked to open.

#include "engine/facilities/url_facility.h"

#include <QList>

namespace mirel::test {

class FakeUrlFacility final : public engine::UrlFacility {
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return accept;
    }

    QList<QUrl> opened;
    bool accept = true;
};

} // namespace mirel::test

/*
 * Passes each URL unchanged to QDesktopServices and returns its answer as the result, keeping no
 * state between calls.
 */
#include "engine/facilities/url_facility.h"

#include <QDesktopServices>

namespace mirel::engine {

namespace {
class QtUrlFacility final : public UrlFacility {
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};
} // namespace

std::shared_ptr<UrlFacility> makeQtUrlFacility()
{
    return std::make_shared<QtUrlFacility>();
}

} // namespace mirel::engine

#pragma once
// The URL facility: hands an address to the desktop, which opens it in the user's application
// for it (a web address in the default browser, a mail address in the mail program). It checks
// nothing: whoever calls it decides which addresses may leave the application. Tests put a fake
// in its place.

#include <QUrl>
#include <memory>

namespace mirel::engine {

class UrlFacility {
public:
    virtual ~UrlFacility() = default;
    // Answers whether the desktop accepted the address.
    virtual bool openUrl(const QUrl &url) = 0;
};

// The Qt implementation, over QDesktopServices (xdg-open on Linux).
std::shared_ptr<UrlFacility> makeQtUrlFacility();

} // namespace mirel::engine

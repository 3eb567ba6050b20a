#pragma once
// The web page screen, in the form this desktop client has: there is no embedded web view, so
// "showing" a page hands its address to the system browser through the engine's URL facility
// and nothing is pushed on the navigator. Only web addresses (http, https, with a host) leave
// the application; anything else opens nothing.

#include <QString>

class QUrl;

namespace mirel {

namespace engine {
class Engine;
class UrlFacility;
} // namespace engine

class WebViewScreen {
public:
    WebViewScreen(QString address, QString title) : m_address(std::move(address)), m_title(std::move(title)) {}

    const QString &address() const { return m_address; }
    const QString &title() const { return m_title; }

    // Opens the page in the browser; answers whether the desktop took the address.
    bool open(engine::UrlFacility *urls) const;
    // The same through `engine`'s URL facility.
    bool open(engine::Engine &engine) const;

    // Whether `url` is a web address this screen may open.
    static bool isWebAddress(const QUrl &url);

private:
    QString m_address;
    QString m_title; // the browser shows the page's own title
};

} // namespace mirel

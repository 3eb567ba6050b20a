#pragma once
// Meeting links and other addresses that come from the service: they open in the external
// browser only when they are http or https addresses with a host.

#include <QString>
#include <QUrl>

#include <optional>

namespace mirel::engine {
class Engine;
}

namespace mirel {

// The address of `text` (trimmed) when it is an http(s) address with a host and no user info.
std::optional<QUrl> webLinkOf(const QString &text);

// Opens `text` in the external browser through the engine's URL facility. False when the text is
// not a web address or nothing could open it.
bool openWebLink(engine::Engine &engine, const QString &text);

} // namespace mirel

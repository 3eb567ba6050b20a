#pragma once
// Developer paths: plain pages (pages without a route) opened at start by
// MIREL_DEVELOPER=1 MIREL_DEV_ROUTE=dev:<name>/<argument>. One row per page.

#include <QString>
#include <functional>
#include <vector>

namespace mirel {

namespace engine {
class Engine;
}

class AppRouter;

struct DevPath {
    const char *name; // the path is "dev:" + name + "/" + argument
    // Opens the page for the argument (percent-decoded).
    std::function<void(engine::Engine &engine, AppRouter &router, const QString &argument)> open;
};

const std::vector<DevPath> &devPaths();

// Opens the page of a "dev:" path; answers false for any other text or an unknown name.
bool openDevPath(engine::Engine &engine, AppRouter &router, const QString &path);

} // namespace mirel

#pragma once
// The kit's pure helpers by the names the kit gives them, for `mirel-kit-gallery --call`:
// arguments as a JSON array, the answer as JSON.

#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirel::kit {

using Json = nlohmann::ordered_json;

QStringList helperNames();
// Throws std::invalid_argument for an unknown helper or arguments of the wrong shape.
Json callHelper(const QString &name, const Json &arguments);

} // namespace mirel::kit

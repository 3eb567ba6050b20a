#pragma once
// mirel-record's output: one JSON object per line on stdout, flushed at once so that a reader
// sees each line as soon as it is written (also just before the process is killed).

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace mirel::tools {

using Json = nlohmann::ordered_json;

inline void printJsonLine(const Json &value)
{
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace mirel::tools

#pragma once

#include "Json/Json.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrio::TestSupport {

// A round of the calls an agent makes to read the demo desktop's apps (searches, hierarchies, summaries,
// changes, details), on the pids the demo's calculator and settings app run under.
inline std::vector<std::pair<std::string, Json::Value>> treeReadingCalls(std::int64_t calculator,
                                                                         std::int64_t settings) {
    return {
        {"find_elements", {{"pid", settings}, {"role", "button"}}},
        {"control_app", {{"identity", "Text Editor"}}},
        {"app", {{"identity", "Calculator"}}},
        {"get_changes", {{"pid", settings}}},
        {"find_elements", {{"pid", calculator}, {"query", "7"}}},
        {"element_detail", {{"ref", "e3"}}},
    };
}

} // namespace kestrio::TestSupport

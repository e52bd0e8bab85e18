// Decoding activity settings from any text: never crashes, always answers a record within the limits,
// and what it answers survives writing and reading back.

#include "KestrioMCPCore/Activity/ActivityConfig.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace kestrio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ActivityConfig config = ActivityConfig::decoded(text);
    if (config != config.clamped() || ActivityConfig::decoded(config.jsonString()) != config) {
        std::abort();
    }
    if (const auto value = JSONText::objectFromText(text)) {
        if (const auto decoded = ActivityConfig::decode(*value);
            decoded && ActivityConfig::decode(decoded->encoded()) != decoded) {
            std::abort();
        }
    }
    return 0;
}

// The JSON reader against the value type's own parser: for any text without a NUL byte (which that
// parser takes for the end of its input), both accept the same objects and arrays within the depth
// limit and read them to the same values, node types and float bits included.

#include "Json/Json.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

using namespace kestrio;

namespace {

// The deepest nesting of arrays and objects in the value, counted without recursion.
std::size_t depthOf(const Json::Value& root) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Json::Value*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (value->is_structured()) {
            deepest = std::max(deepest, depth + 1);
            for (const Json::Value& item : *value) {
                pending.emplace_back(&item, depth + 1);
            }
        }
    }
    return deepest;
}

bool same(const Json::Value& left, const Json::Value& right) {
    if (left.type() != right.type()) {
        return false;
    }
    if (left.is_number_float()) {
        const double a = left.get<double>();
        const double b = right.get<double>();
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    if (left.is_object()) {
        if (left.size() != right.size()) {
            return false;
        }
        for (auto item = left.begin(), other = right.begin(); item != left.end(); ++item, ++other) {
            if (item.key() != other.key() || !same(item.value(), other.value())) {
                return false;
            }
        }
        return true;
    }
    if (left.is_array()) {
        if (left.size() != right.size()) {
            return false;
        }
        for (std::size_t index = 0; index < left.size(); ++index) {
            if (!same(left[index], right[index])) {
                return false;
            }
        }
        return true;
    }
    return left == right;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Json::Value> ours = Json::parseContainer(text);
    if (text.find('\0') != std::string_view::npos) {
        return 0;
    }
    const Json::Value theirs = Json::Value::parse(text, nullptr, false);
    const bool theirsAccepted = !theirs.is_discarded() && theirs.is_structured() &&
                                depthOf(theirs) <= static_cast<std::size_t>(Json::maxDepth);
    if (ours.has_value() != theirsAccepted || (ours && !same(*ours, theirs))) {
        std::abort();
    }
    return 0;
}

/*
 * Turns a diff into the JSON object that tools answer with, keeping each list in the diff's order.
 */
#include "KestrioMCPCore/Snapshot/ElementDiffJSON.h"

namespace kestrio::ElementDiffJSON {

Json::Value from(const ElementDiff& diff) {
    Json::Value changed = Json::Value::array();
    for (const ChangedField& field : diff.changed) {
        changed.push_back({{"ref", field.ref}, {"was", field.was}, {"now", field.now}});
    }
    Json::Value value = {{"added", diff.added}, {"removed", diff.removed}, {"changed", std::move(changed)}};
    // "hint" appears only when unreadBelow is non-empty, so a fully read diff carries just the
    // three lists.
    if (std::optional<std::string> hint = diff.unreadHint()) {
        value["hint"] = std::move(*hint);
    }
    return value;
}

} // namespace kestrio::ElementDiffJSON

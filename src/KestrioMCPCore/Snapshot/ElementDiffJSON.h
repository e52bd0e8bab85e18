#pragma once

#include "KestrioMCPCore/Snapshot/ElementDiff.h"
#include "Json/Json.h"

// The one JSON form of a diff, shared by every tool that answers with one.
namespace kestrio::ElementDiffJSON {

// {"added": [...], "removed": [...], "changed": [{"ref", "was", "now"}, ...]}, in the diff's order, with
// "hint" naming what went unread when something did (ElementDiff::unreadHint).
Json::Value from(const ElementDiff& diff);

} // namespace kestrio::ElementDiffJSON

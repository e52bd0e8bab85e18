/*
 * Builds a tool failure as a JSON object and keeps, beside it, the member names in the order they
 * were first added. text writes the object through JSONText, while compactText walks that name
 * list to write the fixed one-line answers.
 */
#include "KestrioMCPCore/ToolKit/ToolError.h"

#include "KestrioMCPCore/ToolKit/JSONText.h"

#include <algorithm>

namespace kestrio {

// The flag is added before "error" so that compactText writes it first; Flag::none adds no flag
// member at all.
ToolError::ToolError(std::string_view code, Flag flag) {
    switch (flag) {
    case Flag::ok:
        with("ok", false);
        break;
    case Flag::success:
        with("success", false);
        break;
    case Flag::none:
        break;
    }
    with("error", code);
}

ToolError& ToolError::with(std::string_view key, Json::Value value) {
    std::string name(key);
    // The linear search keeps order_ free of duplicates, so a replaced member keeps the place
    // where it was first added.
    if (std::find(order_.begin(), order_.end(), name) == order_.end()) {
        order_.push_back(name);
    }
    object_[std::move(name)] = std::move(value);
    return *this;
}

ToolError& ToolError::howToFix(std::string_view sentence) {
    return with("howToFix", sentence);
}

std::string ToolError::text() const {
    return JSONText::from(object_);
}

std::string ToolError::compactText() const {
    std::string text = "{";
    for (const std::string& key : order_) {
        if (text.size() > 1) {
            text.push_back(',');
        }
        Json::appendString(text, key);
        text.push_back(':');
        text += Json::compact(object_.at(key)).value_or("null");
    }
    text.push_back('}');
    return text;
}

} // namespace kestrio

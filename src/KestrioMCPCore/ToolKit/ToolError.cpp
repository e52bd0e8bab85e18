#include "KestrioMCPCore/ToolKit/ToolError.h"

#include "KestrioMCPCore/ToolKit/JSONText.h"

namespace kestrio {

ToolError::ToolError(std::string_view code, Flag flag) : object_({{"error", code}}) {
    switch (flag) {
    case Flag::ok:
        object_["ok"] = false;
        break;
    case Flag::success:
        object_["success"] = false;
        break;
    case Flag::none:
        break;
    }
}

ToolError& ToolError::with(std::string_view key, Json::Value value) {
    object_[std::string(key)] = std::move(value);
    return *this;
}

ToolError& ToolError::howToFix(std::string_view sentence) {
    return with("howToFix", sentence);
}

std::string ToolError::text() const {
    return JSONText::from(object_);
}

} // namespace kestrio

#include "KestrioMCPCore/Tools/ListAppsTool.h"

#include "KestrioMCPCore/Apps/RunningApps.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "Text/Text.h"

#include <algorithm>

namespace kestrio {

namespace {

constexpr const char* listAppsDescription =
    "List running GUI apps (regular activation policy): pid, name, bundleId, frontmost. Only apps macOS "
    "reports a usable process id for \u2014 an app with no pid cannot be driven by any other tool.";

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

Json::Value ListAppsTool::descriptor() const {
    static const Json::Value descriptor = ToolDescriptor::of(toolName, listAppsDescription);
    return descriptor;
}

std::string ListAppsTool::call(const Json::Value&) const {
    struct Entry {
        RunningApp app;
        std::string sortKey;
    };
    std::vector<Entry> regular;
    for (RunningApp& app : RunningApps::current(platform_)) {
        if (!app.isRegular) {
            continue;
        }
        // Names compare by their characters, canonically equivalent spellings alike; the UTF-8 bytes
        // of the composed form order exactly as the code points do.
        std::string key = isASCII(app.name) ? app.name : Text::nfc(app.name);
        regular.push_back(Entry{std::move(app), std::move(key)});
    }
    std::stable_sort(regular.begin(), regular.end(),
                     [](const Entry& a, const Entry& b) { return a.sortKey < b.sortKey; });

    Json::Value list = Json::Value::array();
    auto& items = list.get_ref<Json::Value::array_t&>();
    items.reserve(regular.size());
    for (Entry& entry : regular) {
        // Built member by member: the listing runs on every call and initializer lists copy each value.
        Json::Value::object_t object;
        object.emplace("pid", entry.app.pid);
        object.emplace("name", std::move(entry.app.name));
        object.emplace("bundleId", std::move(entry.app.bundleId));
        object.emplace("frontmost", entry.app.isFrontmost);
        items.emplace_back(std::move(object));
    }
    return JSONText::from(list);
}

} // namespace kestrio

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrio::Platform {

// The type under which plain text travels on the pasteboard.
inline constexpr std::string_view plainTextPasteboardType = "text/plain;charset=utf-8";

// One type an item offers, with its bytes. The bytes are absent when the item offers the type but
// yields no data for it (its owner promised data and never provided it).
struct PasteboardTypedData {
    std::string type;
    std::optional<std::string> data;
    bool operator==(const PasteboardTypedData&) const = default;
};

// One item as the pasteboard offers it: its types, in the pasteboard's order.
using PasteboardItem = std::vector<PasteboardTypedData>;

// One item to write: bytes per type. The order of the types within the item is not kept.
using PasteboardItemData = std::map<std::string, std::string>;

// The session's general pasteboard, shared with every other program. Shaped like the raw calls: what
// to save, write and put back is decided by the callers (SyntheticInput::paste).
//
// The change count advances with every clear and every successful write, whoever makes them, so a
// reader can tell that somebody wrote in between. Calls are synchronous and may come from any thread;
// nothing stops another program from writing between two calls.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    virtual std::int64_t changeCount() const = 0;

    // The items, in order; nothing when the pasteboard gives no item list.
    virtual std::optional<std::vector<PasteboardItem>> pasteboardItems() const = 0;

    // Empties the pasteboard and takes it over; answers the new change count.
    virtual std::int64_t clearContents() = 0;

    // Writes a text as one item of the given type. False when the write failed.
    virtual bool setString(std::string_view text, std::string_view type) = 0;

    // Writes the items, in order, after what is there. False when the write failed; what the failed
    // write left behind is then unknown (possibly nothing).
    virtual bool writeObjects(const std::vector<PasteboardItemData>& items) = 0;
};

} // namespace kestrio::Platform

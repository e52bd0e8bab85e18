#pragma once

#include "Platform/Pasteboard.h"

#include <vector>

namespace kestrio {

// The user's pasteboard content, saved before a paste to be put back after it: every item, in order,
// with the bytes of each of its types. Items without types are kept as empty items.
//
// A type offered without data is left out (its owner promised data it never provided), except the
// marker types that tell clipboard tools how to treat an item (transient, concealed, auto-generated):
// they carry their meaning without data and are saved with empty bytes.
class PasteboardSnapshot final {
public:
    static PasteboardSnapshot take(const Platform::Pasteboard& pasteboard);

    bool empty() const { return items_.empty(); }
    // A type other than a marker type was offered without data and left out.
    bool droppedPromisedTypes() const { return droppedPromisedTypes_; }
    const std::vector<Platform::PasteboardItemData>& items() const { return items_; }

    // Clears the pasteboard and writes the saved items back; the success of that write.
    bool writeBack(Platform::Pasteboard& pasteboard) const;

private:
    std::vector<Platform::PasteboardItemData> items_;
    bool droppedPromisedTypes_ = false;
};

} // namespace kestrio

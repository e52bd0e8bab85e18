#pragma once

#include "Platform/Pasteboard.h"

#include <mutex>

namespace kestrio::Platform {

// The general pasteboard of a simulated desktop, in memory: items of typed data, in order, and the
// change count, which every clear and every successful write advances, whoever makes them. Writes
// never fail. Its lock is held only for the length of one call and calls nothing, so it may be used
// under any of the desktop's locks.
class SimulatedPasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() const override;
    std::optional<std::vector<PasteboardItem>> pasteboardItems() const override;
    std::int64_t clearContents() override;
    bool setString(std::string_view text, std::string_view type) override;
    bool writeObjects(const std::vector<PasteboardItemData>& items) override;

    // The data of the first item that offers plain text; nothing when none does.
    std::optional<std::string> plainText() const;

private:
    mutable std::mutex mutex_;
    std::int64_t changeCount_ = 0;
    std::vector<PasteboardItem> items_;
};

} // namespace kestrio::Platform

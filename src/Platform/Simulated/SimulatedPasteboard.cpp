/*
 * Keeps the pasteboard's items and change count behind one mutex held for the whole of each call,
 * so a reader sees a write entirely or not at all. Clearing empties the items and advances the
 * count; writes append items and advance it once per call, so several objects written together
 * count as one change.
 */
#include "Platform/Simulated/SimulatedPasteboard.h"

namespace kestrio::Platform {

std::int64_t SimulatedPasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changeCount_;
}

std::optional<std::vector<PasteboardItem>> SimulatedPasteboard::pasteboardItems() const {
    std::lock_guard lock(mutex_);
    return items_;
}

std::int64_t SimulatedPasteboard::clearContents() {
    std::lock_guard lock(mutex_);
    items_.clear();
    // Returns the new count, for example 3 after 2.
    return ++changeCount_;
}

bool SimulatedPasteboard::setString(std::string_view text, std::string_view type) {
    std::lock_guard lock(mutex_);
    // Appends rather than replaces: a string set without a prior clearContents lands after the
    // items already there.
    items_.push_back({{std::string(type), std::string(text)}});
    ++changeCount_;
    return true;
}

bool SimulatedPasteboard::writeObjects(const std::vector<PasteboardItemData>& items) {
    std::lock_guard lock(mutex_);
    for (const PasteboardItemData& item : items) {
        PasteboardItem written;
        for (const auto& [type, data] : item) {
            written.push_back({type, data});
        }
        items_.push_back(std::move(written));
    }
    ++changeCount_;
    return true;
}

std::optional<std::string> SimulatedPasteboard::plainText() const {
    std::lock_guard lock(mutex_);
    for (const PasteboardItem& item : items_) {
        for (const PasteboardTypedData& offered : item) {
            // The type must match exactly; an offer with no data is skipped, and the first item in
            // order wins.
            if (offered.type == plainTextPasteboardType && offered.data) {
                return offered.data;
            }
        }
    }
    return std::nullopt;
}

} // namespace kestrio::Platform

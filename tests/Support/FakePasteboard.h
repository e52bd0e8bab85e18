#pragma once

#include "Platform/Pasteboard.h"
#include "Platform/Simulated/FakeClock.h"

#include <mutex>
#include <string>
#include <vector>

namespace kestrio::TestSupport {

// An in-memory pasteboard with the platform's change-count rules (every clear and every successful
// write advances it), writes that fail on request, another program's writes (now or at a moment of
// virtual time), and a log of the calls that change it.
class FakePasteboard final : public Platform::Pasteboard {
public:
    // Another program takes the pasteboard over and writes these items.
    void writeExternally(std::vector<Platform::PasteboardItem> items) {
        std::lock_guard lock(mutex_);
        items_ = std::move(items);
        changeCount_ += 2; // its clear and its write
        log_.push_back("external write");
    }
    // The same, `afterSeconds` from now on the clock (a poll at that very moment sees it).
    void scheduleExternalWrite(Platform::FakeClock& clock, double afterSeconds,
                               std::vector<Platform::PasteboardItem> items) {
        clock.scheduleAfter(afterSeconds, [this, items = std::move(items)] { writeExternally(items); });
    }

    // The next `count` calls of setString, or of writeObjects, fail (and leave the pasteboard empty).
    void failStringWrites(int count) {
        std::lock_guard lock(mutex_);
        failingStringWrites_ = count;
    }
    void failObjectWrites(int count) {
        std::lock_guard lock(mutex_);
        failingObjectWrites_ = count;
    }
    // The pasteboard answers no item list at all (as opposed to an empty one).
    void listNoItems() {
        std::lock_guard lock(mutex_);
        listsNoItems_ = true;
    }

    std::vector<Platform::PasteboardItem> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    // "clear", "setString <text>", "writeObjects <n>", "failed setString", "failed writeObjects",
    // "external write", in call order.
    std::vector<std::string> log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }

    std::int64_t changeCount() const override {
        std::lock_guard lock(mutex_);
        return changeCount_;
    }

    std::optional<std::vector<Platform::PasteboardItem>> pasteboardItems() const override {
        std::lock_guard lock(mutex_);
        if (listsNoItems_) {
            return std::nullopt;
        }
        return items_;
    }

    std::int64_t clearContents() override {
        std::lock_guard lock(mutex_);
        items_.clear();
        log_.push_back("clear");
        return ++changeCount_;
    }

    bool setString(std::string_view text, std::string_view type) override {
        std::lock_guard lock(mutex_);
        if (failingStringWrites_ > 0) {
            --failingStringWrites_;
            log_.push_back("failed setString");
            return false;
        }
        items_.push_back({{std::string(type), std::string(text)}});
        log_.push_back("setString " + std::string(text));
        ++changeCount_;
        return true;
    }

    bool writeObjects(const std::vector<Platform::PasteboardItemData>& items) override {
        std::lock_guard lock(mutex_);
        if (failingObjectWrites_ > 0) {
            --failingObjectWrites_;
            log_.push_back("failed writeObjects");
            return false;
        }
        for (const Platform::PasteboardItemData& item : items) {
            Platform::PasteboardItem written;
            for (const auto& [type, data] : item) {
                written.push_back({type, data});
            }
            items_.push_back(std::move(written));
        }
        log_.push_back("writeObjects " + std::to_string(items.size()));
        ++changeCount_;
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::int64_t changeCount_ = 100;
    std::vector<Platform::PasteboardItem> items_;
    int failingStringWrites_ = 0;
    int failingObjectWrites_ = 0;
    bool listsNoItems_ = false;
    std::vector<std::string> log_;
};

} // namespace kestrio::TestSupport

/*
 * Lends large blocks from a list of freed ones and otherwise takes them from the upstream
 * resource, recording each block on loan in `lent_` with its true size so that freeing it gives
 * back or keeps that size. Small requests and frees pass straight through without the lock. A
 * freed large block joins the end of `kept_`, the oldest kept blocks going back upstream until the
 * total fits `maxKeptBytes_`.
 */
#include "Platform/KeptLargeBlocks.h"

#include <cassert>

namespace kestrio::Platform {

KeptLargeBlocks::KeptLargeBlocks(std::size_t maxKeptBytes, std::pmr::memory_resource* upstream)
    : maxKeptBytes_(maxKeptBytes), upstream_(upstream) {
    // Every kept block is at least `largeBytes` and their total at most `maxKeptBytes_`, so this
    // many entries always suffice and the `push_back` in `do_deallocate` never allocates; with 40
    // MiB kept that is 160 + 1.
    kept_.reserve(maxKeptBytes_ / largeBytes + 1);
}

KeptLargeBlocks::~KeptLargeBlocks() {
    for (const Block& block : kept_) {
        giveBack(block);
    }
}

void KeptLargeBlocks::letGo() {
    std::vector<Block> blocks;
    blocks.reserve(maxKeptBytes_ / largeBytes + 1); // left to `kept_` by the swap
    {
        std::lock_guard lock(mutex_);
        blocks.swap(kept_);
        keptBytes_ = 0;
    }
    // Given back after the lock is released, so upstream frees do not hold up other callers.
    for (const Block& block : blocks) {
        giveBack(block);
    }
}

std::size_t KeptLargeBlocks::keptBytes() const {
    std::lock_guard lock(mutex_);
    return keptBytes_;
}

void* KeptLargeBlocks::do_allocate(std::size_t bytes, std::size_t alignment) {
    if (bytes < largeBytes) {
        return upstream_->allocate(bytes, alignment);
    }
    {
        std::lock_guard lock(mutex_);
        // The smallest that fits, so that a large block stays for a large picture.
        auto best = kept_.end();
        for (auto block = kept_.begin(); block != kept_.end(); ++block) {
            // A 3 MiB request may take a 4 MiB block, whose half of 2 MiB is no more than 3, but
            // not an 8 MiB one.
            const bool fits =
                block->bytes >= bytes && block->bytes / 2 <= bytes && block->alignment >= alignment;
            if (fits && (best == kept_.end() || block->bytes < best->bytes)) {
                best = block;
            }
        }
        if (best != kept_.end()) {
            const Block block = *best;
            lent_.emplace(block.address, block);
            kept_.erase(best);
            keptBytes_ -= block.bytes;
            return block.address;
        }
    }
    // Taken outside the lock; if recording it throws, the block goes back upstream before the
    // exception passes on.
    const Block block{upstream_->allocate(bytes, alignment), bytes, alignment};
    try {
        std::lock_guard lock(mutex_);
        lent_.emplace(block.address, block);
    } catch (...) {
        giveBack(block);
        throw;
    }
    return block.address;
}

void KeptLargeBlocks::do_deallocate(void* address, std::size_t bytes, std::size_t alignment) {
    if (bytes < largeBytes) {
        upstream_->deallocate(address, bytes, alignment);
        return;
    }
    // Nothing here allocates: containers free through this in their destructors.
    std::lock_guard lock(mutex_);
    const auto lent = lent_.find(address);
    assert(lent != lent_.end() && "a large block this memory did not lend");
    const Block block = lent->second;
    lent_.erase(lent);
    // A block larger than the whole allowance could never fit, so it is not kept.
    if (block.bytes > maxKeptBytes_) {
        giveBack(block);
        return;
    }
    std::size_t evicted = 0;
    // Oldest first; since the block fits the allowance, the loop ends before `evicted` passes the
    // end of `kept_`, and the evicted entries are erased together afterwards.
    while (keptBytes_ + block.bytes > maxKeptBytes_) {
        const Block& oldest = kept_[evicted++];
        keptBytes_ -= oldest.bytes;
        giveBack(oldest);
    }
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(evicted));
    kept_.push_back(block); // within the room reserved for the most that can be kept
    keptBytes_ += block.bytes;
}

void KeptLargeBlocks::giveBack(const Block& block) const {
    upstream_->deallocate(block.address, block.bytes, block.alignment);
}

bool KeptLargeBlocks::do_is_equal(const std::pmr::memory_resource& other) const noexcept {
    // Only this object knows the true sizes of the blocks it lent, so no other resource may free
    // them.
    return this == &other;
}

} // namespace kestrio::Platform

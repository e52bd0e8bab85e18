#pragma once

#include <cstddef>
#include <memory_resource>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kestrio::Platform {

// Memory for pictures, the planes made of them and the files written of them: keeps the large blocks
// freed into it and lends them again to the next allocation of a like size, until `letGo`. A capture or
// a recognition makes and drops blocks of many MiB every call; taken from here while calls keep coming they
// cost no fresh pages, and once the program is idle they go back at once. Blocks below `largeBytes` pass
// straight to and from the upstream resource, as do large ones beyond what it may keep.
//
// A kept block is lent for a request no larger than it and no smaller than half of it; at most
// `maxKeptBytes` are kept, the least recently freed going first.
//
// Threads: any; every call takes one lock, briefly. It must outlive every container that allocates
// from it.
class KeptLargeBlocks final : public std::pmr::memory_resource {
public:
    // From a quarter of a MiB: smaller blocks the heap keeps at hand itself, where a few larger ones
    // freed together make it give its free end back, or are mapped on their own.
    static constexpr std::size_t largeBytes = std::size_t{1} << 18;
    // What a serving program keeps: the main display's picture and file, a window's, and the planes of
    // a window's recognition.
    static constexpr std::size_t servingBytes = std::size_t{40} << 20;

    explicit KeptLargeBlocks(std::size_t maxKeptBytes,
                             std::pmr::memory_resource* upstream = std::pmr::new_delete_resource());
    ~KeptLargeBlocks() override;
    KeptLargeBlocks(const KeptLargeBlocks&) = delete;
    KeptLargeBlocks& operator=(const KeptLargeBlocks&) = delete;

    // Gives every kept block back to the upstream resource; blocks on loan come back as usual.
    void letGo();
    // The bytes kept for the next allocations.
    std::size_t keptBytes() const;

private:
    struct Block {
        void* address = nullptr;
        std::size_t bytes = 0;
        std::size_t alignment = 0;
    };

    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* address, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;
    // Returns a block to the upstream resource at the size and alignment it was taken with.
    void giveBack(const Block& block) const;

    const std::size_t maxKeptBytes_;
    std::pmr::memory_resource* const upstream_;
    mutable std::mutex mutex_;
    std::vector<Block> kept_; // least recently freed first
    std::size_t keptBytes_ = 0;
    // The size each large block on loan really has, which may exceed what its borrower asked for.
    std::unordered_map<void*, Block> lent_;
};

} // namespace kestrio::Platform
